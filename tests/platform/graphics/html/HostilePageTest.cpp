#include <gtest/gtest.h>

#include <functional>

#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's count of the bytes allocated and not yet freed.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "platform/foundation/Log.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/html/HtmlDocument.h"
#include "tests/support/PlatformTest.h"

using namespace platform;

namespace {

std::string repeatedText(const std::string& part, size_t times) {
    std::string text;
    text.reserve(part.size() * times);
    for (size_t i = 0; i < times; ++i) text += part;
    return text;
}

size_t allocatedBytes() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// What one page may take: ten times the most a page may be, and its pictures.
constexpr size_t kPageMemoryBudget = 10 * (1u << 20) + HtmlDocument::kPictureBytes;

struct Shape {
    const char* name;
    std::function<std::string()> page;
};

// Pages that crashed, stalled or swelled the engine, at the sizes that did.
const std::vector<Shape>& refusedShapes() {
    static const std::vector<Shape> shapes = {
        {"100,000 unclosed spans", [] { return repeatedText("<span>", 100000); }},
        {"100,000 nested divs", [] { return repeatedText("<div>", 100000); }},
        {"10,000 nested divs", [] { return repeatedText("<div>x", 10000) + repeatedText("</div>", 10000); }},
        {"50,000 nested lists", [] { return repeatedText("<ul><li>", 50000); }},
        {"20,000 nested tables", [] { return repeatedText("<table><tr><td>", 20000); }},
        {"10,000 nested absolute boxes",
         [] { return repeatedText("<div style='position:absolute;left:1px'>x", 10000); }},
        {"300,000 attributes", [] { return "<div" + repeatedText(" a", 300000) + ">x</div>"; }},
        {"20,000 CSS rules over 20,000 elements",
         [] {
             std::string css;
             for (int i = 0; i < 20000; ++i) css += ".c" + std::to_string(i) + " p{color:red}";
             return "<style>" + css + "</style>" + repeatedText("<p class=c1>x</p>", 20000);
         }},
        {"100,000 floats", [] { return repeatedText("<div style='float:left'>x</div>", 100000); }},
        {"100,000 list items", [] { return "<ul>" + repeatedText("<li>x", 100000); }},
        {"a 10 kB table of huge colspans", [] { return "<table>" + repeatedText("<tr><td colspan=99999>x", 500); }},
        {"6 MB of words", [] { return repeatedText("word ", 1200000); }},
    };
    return shapes;
}

class HostilePageTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        Log::setCapture([this](const std::string& line) { log += line + "\n"; });
    }
    void TearDown() override {
        Log::setCapture(nullptr);
        PlatformTest::TearDown();
    }
    // The page read, laid out at the phone's width and its first screen drawn; the memory it holds then.
    size_t readLayOutAndDraw(const std::shared_ptr<HtmlDocument>& page) {
        page->layout(320);
        auto context = GraphicsContext::create(Size{320, 480}, true, 1);
        page->draw(*context, Point{0, 0}, Rect::make(0, 0, 320, 480));
        return allocatedBytes();
    }
    std::string log;
};

// Each shape is refused by the scan before the engine sees it: the page fails, saying which limit, and holds
// next to nothing.
TEST_F(HostilePageTest, EachShapeThatBrokeTheEngineIsRefusedBeforeItIsRead) {
    for (const auto& shape : refusedShapes()) {
        SCOPED_TRACE(shape.name);
        log.clear();
        const std::string html = shape.page();
        const size_t before = allocatedBytes();
        auto page = HtmlDocument::create(html, "http://host/page.html", Size{320, 480});
        ASSERT_TRUE(page->failure());
        EXPECT_NE(page->failure()->find("over the page limit on"), std::string::npos);
        EXPECT_NE(log.find("In-app page given up: over the page limit on"), std::string::npos) << log;
        EXPECT_EQ(page->layout(320).height, 0);
        EXPECT_LT(readLayOutAndDraw(page), before + (1u << 20));
    }
}

// Shapes within the limits that still cost the engine far more than their size (nested boxes it lays out twice
// at each level, selectors that try every chain of ancestors) are given up once their work is spent, or drawn;
// either way within the page's memory.
TEST_F(HostilePageTest, ShapesWithinTheLimitsAreDrawnOrGivenUpWithinTheirBudget) {
    const std::vector<Shape> shapes = {
        {"nested absolute boxes at the depth limit",
         [] { return repeatedText("<div style='position:absolute;left:1px'>x", 250); }},
        {"nested floats at the depth limit", [] { return repeatedText("<div style='float:left'>x", 250); }},
        {"nested tables at the depth limit", [] { return repeatedText("<table><tr><td>x", 60); }},
        {"a universal-descendant selector over deep nesting",
         [] {
             return "<style>span " + repeatedText("* ", 14) + "{color:red}</style>" + repeatedText("<div>", 250) + "x";
         }},
        {"elements at their limit, floating",
         [] { return repeatedText("<div style='float:left;width:3px'>x</div>", 19000); }},
        {"words at their limit", [] { return repeatedText("word ", 48000); }},
        {"table cells at their limit",
         [] { return "<table>" + repeatedText("<tr>" + repeatedText("<td>x", 100), 150) + "</table>"; }},
        {"CSS rules at their limit over many elements",
         [] {
             std::string css;
             for (int i = 0; i < 3900; ++i) css += "div .c" + std::to_string(i) + " p{color:red}";
             return "<style>" + css + "</style>" + repeatedText("<div><p class=c1>x</p></div>", 4000);
         }},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        const std::string html = shape.page();
        ASSERT_TRUE(HtmlPageScan::scan(html).withinLimits()) << HtmlPageScan::describe(HtmlPageScan::scan(html));
        const size_t before = allocatedBytes();
        // The budget in steps, so that the test does not depend on the machine's speed: far more than a real page
        // takes (the demo pages take a few hundred), far less than these shapes would.
        auto page =
            HtmlDocument::create(html, "http://host/page.html", Size{320, 480}, {}, HtmlWorkBudget(60, 300'000));
        const size_t held = readLayOutAndDraw(page);
        EXPECT_LT(held - std::min(held, before), kPageMemoryBudget);
        if (page->failure()) {
            EXPECT_NE(page->failure()->find("work budget"), std::string::npos);
        } else {
            EXPECT_GT(page->contentSize().height, 0);
        }
    }
}

// The budget is the thread's processor time as well: a page whose work passes it is given up.
TEST_F(HostilePageTest, APageIsGivenUpOnceItsProcessorTimeIsSpent) {
    const std::string html =
        "<style>span " + repeatedText("* ", 14) + "{color:red}</style>" + repeatedText("<div>", 250) + "x";
    auto page = HtmlDocument::create(html, "http://host/page.html", Size{320, 480}, {}, HtmlWorkBudget(0.05));
    ASSERT_TRUE(page->failure());
    EXPECT_NE(log.find("its read took more than its work budget"), std::string::npos);

    // The same budget is plenty for an ordinary page.
    auto plain = HtmlDocument::create("<style>div p { margin: 0 }</style><div><p>Hello</p></div>", "", Size{320, 480},
                                      {}, HtmlWorkBudget(0.05));
    EXPECT_FALSE(plain->failure());
    EXPECT_GT(plain->layout(320).height, 0);
}

// A page's pictures: at most kMaxPictures asked for, and those past its decoded bytes not kept.
TEST_F(HostilePageTest, PicturesAreCappedInNumberAndInDecodedBytes) {
    std::vector<std::string> asked;
    std::string html;
    for (int i = 0; i < 10000; ++i) html += "<img src='p" + std::to_string(i) + ".png'>";
    auto page = HtmlDocument::create(html, "http://host/page.html", Size{320, 480},
                                     [&](const std::string& url) { asked.push_back(url); });
    EXPECT_EQ(asked.size(), HtmlDocument::kMaxPictures);

    auto big = Image::create(4096, 4096);
    const size_t before = allocatedBytes();
    for (size_t i = 0; i < 3; ++i) page->setImage(asked[i], big);
    EXPECT_EQ(page->pictureBytes(), size_t(4096) * 4096 * 4);
    EXPECT_TRUE(page->imageFor(asked[0]));
    EXPECT_FALSE(page->imageFor(asked[1]));  // past the page's bytes: shown as missing
    EXPECT_LT(allocatedBytes() - std::min(allocatedBytes(), before), size_t(1) << 20);
}

}  // namespace
