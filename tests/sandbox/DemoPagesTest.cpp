#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>

#include "platform/foundation/Paths.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/html/HtmlDocument.h"
#include "tests/support/DrawnInk.h"
#include "tests/support/PlatformTest.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

constexpr const char* kDemoBase = "http://127.0.0.1:8642/";

// Every file address (a path with an extension) that the demo content, the demo configuration and the bundles'
// settings name at the sandbox's address; route addresses (no extension) are the back end's, not files.
std::set<std::string> namedFiles(const fs::path& root) {
    std::set<std::string> paths;
    const std::regex address(R"(http://127\.0\.0\.1:8642/([^"<'\s]+))");
    for (const auto& folder : {root / "sandbox/demo/files", root / "resources"}) {
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            const auto extension = entry.path().extension();
            if (!entry.is_regular_file() || (extension != ".xml" && extension != ".rss" && extension != ".plist"))
                continue;
            auto text = readFile(entry.path());
            if (!text) continue;
            for (std::sregex_iterator it(text->begin(), text->end(), address), end; it != end; ++it) {
                const std::string path = (*it)[1];
                if (fs::path(path.substr(0, path.find('?'))).has_extension()) paths.insert(path);
            }
        }
    }
    return paths;
}

using DemoPagesTest = testsupport::PlatformTest;

// Each page the demo names is served from the demo's files with real text (a heading and several paragraphs or
// a list), and each picture it shows is there and decodes; each picture the content names too. The pages are
// drawn at the phone's width into the test's folder (and $SELFSERVICE_SCREENSHOTS when set) to be looked at.
TEST_F(DemoPagesTest, EveryNamedPageHasRealTextAndEveryPictureItShowsExists) {
    const fs::path files = sourceDir() / "sandbox/demo/files";
    const auto named = namedFiles(sourceDir());
    ASSERT_GE(named.size(), 50u);
    int pages = 0;
    for (const auto& path : named) {
        SCOPED_TRACE(path);
        const fs::path file = files / path;
        ASSERT_TRUE(fs::is_regular_file(file));
        const auto extension = file.extension();
        if (extension == ".png") {
            EXPECT_TRUE(Image::fromFile(file));
            continue;
        }
        if (extension != ".html") continue;
        ++pages;
        auto html = readFile(file);
        ASSERT_TRUE(html);
        // Well within every limit of what a page may hold: a sixteenth of each at most.
        const auto scan = HtmlPageScan::scan(*html);
        const auto& limits = HtmlPageLimits::standard();
        EXPECT_LE(html->size() * 16, limits.bytes);
        EXPECT_LE(scan.elements * 16, limits.elements);
        EXPECT_LE(scan.words * 16, limits.words);
        EXPECT_LE(scan.depth * 16, limits.depth);
        EXPECT_LE(scan.attributes * 16, limits.attributes);
        EXPECT_LE(scan.cssRules * 16, limits.cssRules);
        EXPECT_LE(scan.images * 16, HtmlDocument::kMaxPictures);
        std::vector<std::string> pictures;
        auto page = HtmlDocument::create(*html, kDemoBase + path, Size{320, 568},
                                         [&](const std::string& url) { pictures.push_back(url); });
        EXPECT_FALSE(page->title().empty());
        for (const auto& url : pictures) {
            ASSERT_EQ(url.rfind(kDemoBase, 0), 0u) << url;
            auto picture = Image::fromFile(files / url.substr(std::string(kDemoBase).size()));
            ASSERT_TRUE(picture) << url;
            page->setImage(url, picture);
        }
        const Size size = page->layout(320);
        auto context = GraphicsContext::create(size, true, 1);
        context->setFillColor(Color::whiteColor());
        context->fillRect(Rect::make(0, 0, size.width, size.height));
        page->draw(*context, Point{0, 0}, Rect::make(0, 0, size.width, size.height));
        auto drawn = context->takeImage();
        // Text of a few paragraphs: well over a hundred rows of dark pixels at the phone's width.
        EXPECT_GE(testsupport::countInk(*drawn, Rect::make(0, 0, size.width, size.height)).rows, 150);
        std::string name = path;
        std::replace(name.begin(), name.end(), '/', '-');
        const fs::path written = home() / "pages" / (name + ".png");
        fs::create_directories(written.parent_path());
        EXPECT_TRUE(drawn->writePng(written));
        if (const char* folder = std::getenv("SELFSERVICE_SCREENSHOTS")) {
            fs::create_directories(folder);
            fs::copy_file(written, fs::path(folder) / written.filename(), fs::copy_options::overwrite_existing);
        }
    }
    EXPECT_GE(pages, 7 * 7 + 4);  // each brand's seven pages and the framework's four
}

}  // namespace
