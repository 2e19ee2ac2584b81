// The libraries are layered: each folder group includes only its own headers and those of the groups below it,
// as their CMake dependencies say. An include that reaches up would need a library cycle to link.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "tests/support/PlatformTest.h"

namespace fs = std::filesystem;

namespace {

// Each group's level; a group may include the groups of a lower level (and itself), never one of its own
// level or above. Groups of one level are independent of each other.
const std::map<std::string, int> kLevels = {
    {"platform/foundation", 0}, {"platform/store", 1},       {"platform/xml", 1},
    {"platform/net", 1},        {"platform/graphics", 1},    {"platform/ui", 2},
    {"platform/widgets", 3},    {"platform/services", 3},    {"platform/display", 3},
    {"sandbox/server", 1},      {"sandbox/operator", 2},     {"data", 4},
    {"framework/core", 4},      {"framework/store", 4},      {"framework/webservice", 5},
    {"framework/ui", 5},        {"framework/navigation", 6}, {"framework/feedback", 7},
    {"framework/support", 7},   {"framework/speedtest", 8},  {"app/look", 9},
    {"app/screenbase", 10},     {"app/overview", 11},        {"app/account", 12},
    {"app/shell", 13},
};

// The group of a path relative to the source tree ("app/overview/QuotaCell.h" -> "app/overview").
std::string groupOf(const std::string& path) {
    for (auto& [group, level] : kLevels)
        if (path.rfind(group + "/", 0) == 0) return group;
    return {};
}

class LibraryLayeringTest : public testsupport::PlatformTest {};

TEST_F(LibraryLayeringTest, EveryGroupIncludesOnlyTheGroupsBelowIt) {
    const fs::path root = sourceDir();
    const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<std::string> upward;
    int scanned = 0;
    for (const char* top : {"platform", "sandbox", "data", "framework", "app"}) {
        for (auto& entry : fs::recursive_directory_iterator(root / top)) {
            auto extension = entry.path().extension();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
            const std::string file = entry.path().lexically_relative(root).string();
            const std::string group = groupOf(file);
            if (group.empty()) continue;  // outside the libraries: the program's main
            ++scanned;
            std::ifstream in(entry.path());
            std::string line;
            while (std::getline(in, line)) {
                std::smatch match;
                if (!std::regex_search(line, match, include)) continue;
                const std::string target = groupOf(match[1].str());
                if (target.empty() || target == group) continue;
                if (kLevels.at(target) >= kLevels.at(group)) upward.push_back(file + " includes " + match[1].str());
            }
        }
    }
    EXPECT_GT(scanned, 300) << "the scan found the sources";
    EXPECT_TRUE(upward.empty()) << "includes that reach a group at the same level or above:\n"
                                << ::testing::PrintToString(upward);
}

}  // namespace
