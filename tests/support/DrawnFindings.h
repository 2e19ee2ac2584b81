#pragma once
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/ui/DrawnScreenCheck.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/View.h"

namespace testsupport {

// What the drawn-screen check finds on `root` as it is drawn now (at one pixel per point), limited to `rules`
// (all of them when empty), one finding per line; "" when it finds nothing. With $SELFSERVICE_SCREENSHOTS set,
// each picture checked is also written there (drawn-001.png, ...) for a person to look at.
inline std::string drawnFindings(platform::View& root, const std::set<platform::DrawnScreenFinding::Rule>& rules = {},
                                 const platform::DrawnScreenCheck::Options& options = {}) {
    root.layoutIfNeeded();
    auto picture = platform::Renderer::imageOfView(root, 1);
    if (!picture) return "no picture";
    if (const char* folder = std::getenv("SELFSERVICE_SCREENSHOTS")) {
        static int written = 0;
        char name[32];
        std::snprintf(name, sizeof name, "drawn-%03d.png", ++written);
        std::filesystem::create_directories(folder);
        platform::Renderer::writePng(root, std::filesystem::path(folder) / name, 1);
    }
    std::string found;
    for (const auto& finding : platform::DrawnScreenCheck::check(root, *picture, options))
        if (rules.empty() || rules.count(finding.rule)) found += finding.description() + "\n";
    return found;
}

}  // namespace testsupport
