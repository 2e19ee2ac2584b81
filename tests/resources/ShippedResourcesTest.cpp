// Every strings table and property list the application ships must read cleanly: a merge that leaves a
// conflict marker, a duplicated key or a broken list would otherwise only show as a wrong text on screen.
#include <map>
#include <regex>
#include <sstream>

#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/StringsTable.h"
#include "platform/graphics/Image.h"
#include "tests/support/PlatformTest.h"

namespace fs = std::filesystem;

class ShippedResourcesTest : public testsupport::PlatformTest {
protected:
    std::vector<fs::path> filesEndingIn(const std::string& extension) {
        std::vector<fs::path> found;
        for (auto& entry : fs::recursive_directory_iterator(sourceDir() / "resources"))
            if (entry.is_regular_file() && entry.path().extension() == extension) found.push_back(entry.path());
        return found;
    }
};

TEST_F(ShippedResourcesTest, StringsTablesParseAndNameEachKeyOnce) {
    auto tables = filesEndingIn(".strings");
    ASSERT_FALSE(tables.empty());
    const std::regex keyAtLineStart(R"re(^\s*"((?:[^"\\]|\\.)*)"\s*=)re");
    for (auto& path : tables) {
        SCOPED_TRACE(path.string());
        auto bytes = platform::readFile(path).value_or("");
        std::string error;
        EXPECT_TRUE(platform::StringsTable::parse(bytes, &error)) << error;
        auto text = platform::StringsTable::decodeText(bytes).value_or("");
        std::map<std::string, int> seen;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            std::smatch match;
            if (std::regex_search(line, match, keyAtLineStart)) ++seen[match[1]];
        }
        for (auto& [key, count] : seen) EXPECT_EQ(count, 1) << "key \"" << key << "\"";
    }
}

// A quota's category is its row's title key: every category the quota merging knows has a text beside the
// others' (the key itself would show only by chance of being a word).
TEST_F(ShippedResourcesTest, EveryQuotaCategoryHasATitle) {
    auto bytes = platform::readFile(sourceDir() / "resources" / "en.lproj" / "Localizable.strings").value_or("");
    auto table = platform::StringsTable::parse(bytes);
    ASSERT_TRUE(table);
    for (const char* category : {"DATA", "VOICE", "SMS", "MMS", "SMSMMS", "VOICEVIDEO", "ROAMING", "MONEY"}) {
        auto text = table->find(category);
        ASSERT_NE(text, table->end()) << category;
        EXPECT_FALSE(text->second.empty()) << category;
    }
}

TEST_F(ShippedResourcesTest, PropertyListsRead) {
    auto lists = filesEndingIn(".plist");
    ASSERT_FALSE(lists.empty());
    for (auto& path : lists) {
        SCOPED_TRACE(path.string());
        EXPECT_TRUE(platform::PropertyList::readFile(path).value.has_value());
    }
}

// The arrows of the top-up rows point the way the row goes when tapped: down on a collapsed row (it opens), up on
// an expanded one. An arrow's point is the narrowest span of its rows of ink.
TEST_F(ShippedResourcesTest, TopUpRowArrowsPointTheWayTheirRowOpens) {
    struct Arrow {
        const char* name;
        bool pointsDown;
    };
    for (const Arrow& arrow : {Arrow{"purple_arrow_down.png", true}, Arrow{"withe_arrow_up.png", false}}) {
        SCOPED_TRACE(arrow.name);
        auto image = platform::Image::fromFile(sourceDir() / "resources" / arrow.name);
        ASSERT_TRUE(image);
        int first = -1, last = -1, firstWidth = 0, lastWidth = 0;
        for (int y = 0; y < image->pixelHeight(); ++y) {
            int left = -1, right = -1;
            for (int x = 0; x < image->pixelWidth(); ++x)
                if (image->pixelAt(x, y).alpha > 0.5) right = x, left = left < 0 ? x : left;
            if (left < 0) continue;
            const int width = right - left + 1;
            if (first < 0) first = y, firstWidth = width;
            last = y, lastWidth = width;
        }
        ASSERT_LT(first, last);
        EXPECT_EQ(lastWidth < firstWidth, arrow.pointsDown)
            << "top row " << firstWidth << " wide, bottom row " << lastWidth;
    }
}
