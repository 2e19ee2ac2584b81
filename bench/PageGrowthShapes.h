#pragma once
// The in-app page's shapes for R6: a page grown in bytes (long paragraphs), in nesting, in elements and in
// pictures, each read, laid out at the phone's width and its first screen drawn. A page's memory goal is ten
// times the most a page may be plus its pictures' cap, whatever its own size (memoryAllowance), beyond what a
// program that has shown a page holds (growth_bench shows a small page before it measures).
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "bench/GrowthShapes.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/html/HtmlDocument.h"

namespace pagegrowth {

inline constexpr std::size_t kPageMemory =
    10 * platform::HtmlPageLimits{}.bytes + platform::HtmlDocument::kPictureBytes;

// Reads, lays out and draws `html`, handing in `picture` for each picture it asks for; answers whether it showed.
inline bool showPage(const std::string& html, const std::shared_ptr<platform::Image>& picture = nullptr) {
    std::vector<std::string> asked;
    auto page = platform::HtmlDocument::create(html, "http://127.0.0.1:8642/page.html", platform::Size{320, 568},
                                               [&](const std::string& url) { asked.push_back(url); });
    if (picture) {
        // Each one decoded from its bytes, as the web view does.
        const std::string bytes = picture->pngData();
        for (const auto& url : asked) page->setImage(url, platform::Image::fromData(bytes));
    }
    page->layout(320);
    auto context = platform::GraphicsContext::create(platform::Size{320, 568}, true, 1);
    page->draw(*context, platform::Point{0, 0}, platform::Rect::make(0, 0, 320, 568));
    return !page->failure();
}

inline std::vector<growthshapes::Shape> all() {
    using growthshapes::repeated;
    const platform::HtmlPageLimits limits;
    // A paragraph of long words: the page's bytes grow while its elements and words stay well within theirs.
    const std::string paragraph = "<p>" +
                                  repeated(
                                      1000, "", "", [](std::size_t) { return std::string(40, 'w'); }, " ") +
                                  "</p>\n";
    const std::string level = "<div style='margin-left:1px'>";
    const std::string element = "<span>x</span>";
    const std::string picture = "<img src='p0000000.png'>";
    auto picturesPage = [](std::size_t n) {
        return repeated(n, "", "", [](std::size_t i) { return "<img src='p" + growthshapes::numbered(i) + ".png'>"; });
    };
    // Each picture its share of the pictures' cap.
    const int side =
        int(std::sqrt(double(platform::HtmlDocument::kPictureBytes / platform::HtmlDocument::kMaxPictures) / 4));
    return {
        {"page: bytes (long paragraphs)", limits.bytes - 64,
         [paragraph](std::size_t n) {
             return repeated(n, "<body>", "</body>", [&](std::size_t) { return paragraph; });
         },
         [](const std::string& html) { return showPage(html); }, kPageMemory},
        {"page: nesting", limits.depth * (level.size() + 6) + 1,
         [level](std::size_t n) {
             const int depth = int(n / (level.size() + 6));
             return growthshapes::nested(depth, level, "x", "</div>");
         },
         [](const std::string& html) { return showPage(html); }, kPageMemory},
        {"page: elements", (limits.elements - 8) * element.size(),
         [element](std::size_t n) { return repeated(n, "", "", [&](std::size_t) { return element; }); },
         [](const std::string& html) { return showPage(html); }, kPageMemory},
        {"page: pictures", platform::HtmlDocument::kMaxPictures * picture.size(), picturesPage,
         [side](const std::string& html) {
             static auto made = platform::Image::create(side, side, 1, platform::Color::rgba(0.1, 0.5, 0.8, 1));
             return showPage(html, made);
         },
         kPageMemory},
    };
}

}  // namespace pagegrowth
