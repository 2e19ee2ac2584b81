#include "platform/graphics/html/HtmlDocument.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextLayout.h"
#include "tests/support/DrawnInk.h"
#include "tests/support/PlatformTest.h"

using namespace platform;

namespace {

const char* const kParagraph =
    "Open the overview, swipe to the number you want to top up and tap the top-up row. Pick a data package or an "
    "amount; it is added within a minute and shown on the overview.";

class HtmlDocumentTest : public testsupport::PlatformTest {
protected:
    // The page drawn on white, its top-left at the picture's.
    static std::shared_ptr<Image> draw(const HtmlDocument& page, Size size) {
        auto context = GraphicsContext::create(size, true, 1);
        context->setFillColor(Color::whiteColor());
        context->fillRect(Rect::make(0, 0, size.width, size.height));
        page.draw(*context, Point{0, 0}, Rect::make(0, 0, size.width, size.height));
        return context->takeImage();
    }
    static bool near(const Color& a, const Color& b) {
        return std::fabs(a.red - b.red) < 0.06 && std::fabs(a.green - b.green) < 0.06 && std::fabs(a.blue - b.blue) < 0.06;
    }
};

TEST_F(HtmlDocumentTest, TextWrapsToTheWidthAndIsDrawnWhereItWasLaidOut) {
    auto page = HtmlDocument::create(std::string("<html><head><title>Questions</title></head><body style='margin:0'>"
                                                 "<h1>Questions and answers</h1><p>") + kParagraph + "</p></body></html>",
                                     "http://host/faq.html", Size{320, 500});
    EXPECT_EQ(page->title(), "Questions");
    const Size narrow = page->layout(160);
    const Size wide = page->layout(320);
    EXPECT_EQ(wide.width, 320);
    EXPECT_GT(narrow.height, wide.height + 40);  // more lines at half the width

    auto picture = draw(*page, Size{320, 400});
    const Rect ink = testsupport::inkBounds(*picture, Rect::make(0, 0, 320, 400));
    ASSERT_FALSE(ink.isNull());
    EXPECT_LE(ink.maxY(), wide.height + 1);  // nothing below the page, the title not drawn as text
    EXPECT_LE(ink.maxX(), 320);
    EXPECT_GE(testsupport::countInk(*picture, ink).rows, 40);  // a big heading and several lines

    // A word is as wide as the shared text layout measures it in that font.
    auto word = HtmlDocument::create("<body style='margin:0;font-size:20px;font-family:Helvetica'>Overview</body>", "",
                                     Size{320, 100});
    word->layout(320);
    const Rect wordInk = testsupport::inkBounds(*draw(*word, Size{320, 100}), Rect::make(0, 0, 320, 100));
    const double measured = TextLayout("Overview", Font::systemFont(20)).size().width;
    EXPECT_NEAR(wordInk.width(), measured, measured * 0.1);
}

TEST_F(HtmlDocumentTest, BoxesDrawTheirBackgroundsBordersAndListMarkers) {
    struct Case {
        const char* name;
        std::string body;
        Point point;
        Color expected;
    };
    const Color red = Color::rgba(1, 0, 0), blue = Color::rgba(0, 0, 1), white = Color::whiteColor();
    const std::string box = "<div style='width:60px;height:40px;background:#ff0000;border:5px solid #0000ff'></div>";
    const std::string rounded = "<div style='width:60px;height:60px;background:#ff0000;border-radius:30px'></div>";
    const Case cases[] = {
        {"background inside the border", box, {35, 25}, red},
        {"border", box, {2, 25}, blue},
        {"below the box", box, {35, 60}, white},
        {"rounded corner left out", rounded, {2, 2}, white},
        {"rounded box's middle", rounded, {30, 30}, red},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto page = HtmlDocument::create("<body style='margin:0'>" + c.body + "</body>", "", Size{200, 100});
        page->layout(200);
        EXPECT_TRUE(near(draw(*page, Size{200, 100})->pixelAt(int(c.point.x), int(c.point.y)), c.expected));
    }

    // List markers stand left of their items, bullets and numbers alike.
    for (const char* list : {"ul", "ol"}) {
        SCOPED_TRACE(list);
        auto page = HtmlDocument::create(std::string("<body style='margin:0;color:#000'><") + list +
                                             " style='margin:0;padding-left:40px'><li>First</li><li>Second</li></" +
                                             list + "></body>",
                                         "", Size{200, 100});
        page->layout(200);
        auto picture = draw(*page, Size{200, 100});
        EXPECT_GE(testsupport::countInk(*picture, Rect::make(0, 0, 38, 60)).rows, 6);
        EXPECT_FALSE(testsupport::inkBounds(*picture, Rect::make(40, 0, 100, 60)).isNull());
    }
}

TEST_F(HtmlDocumentTest, PicturesAreAskedForOnceAndLaidOutWhenTheyCome) {
    std::vector<std::string> asked;
    auto page = HtmlDocument::create("<body style='margin:0'><img src='pics/a.png'><img src='pics/a.png'>"
                                     "<p style='margin:0'>After the pictures</p></body>",
                                     "http://host/dir/page.html", Size{320, 400},
                                     [&](const std::string& url) { asked.push_back(url); });
    EXPECT_EQ(asked, std::vector<std::string>{"http://host/dir/pics/a.png"});
    page->layout(320);
    EXPECT_FALSE(page->needsLayout());

    page->setImage("http://host/dir/pics/a.png", Image::create(100, 50, 1, Color::rgba(1, 0, 0)));
    EXPECT_TRUE(page->pendingImages().empty());
    EXPECT_TRUE(page->needsLayout());
    const double with = page->layout(320).height;
    EXPECT_GE(with, 50 + 16);  // the pictures' line, then the text's
    auto picture = draw(*page, Size{320, 200});
    EXPECT_TRUE(near(picture->pixelAt(50, 25), Color::rgba(1, 0, 0)));
    EXPECT_TRUE(near(picture->pixelAt(150, 25), Color::rgba(1, 0, 0)));  // the second one, beside it
    // The text moved below the pictures.
    EXPECT_TRUE(testsupport::inkBounds(*picture, Rect::make(0, 0, 320, 48)).isNull());
    EXPECT_FALSE(testsupport::inkBounds(*picture, Rect::make(0, 50, 320, with - 50)).isNull());
}

TEST_F(HtmlDocumentTest, LinksAnswerTheirAddressResolvedAgainstThePage) {
    struct Case {
        const char* name;
        std::string head;
        std::string href;
        std::string expected;
    };
    const Case cases[] = {
        {"relative", "", "../next.html#top", "http://host/next.html#top"},
        {"absolute", "", "https://other.example/a?b=1", "https://other.example/a?b=1"},
        {"other scheme", "", "tel:+4512345678", "tel:+4512345678"},
        {"against the page's base", "<base href='http://base.example/x/'>", "y.html", "http://base.example/x/y.html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto page = HtmlDocument::create("<html><head>" + c.head + "</head><body style='margin:0;font-size:16px'>"
                                         "<p style='margin:0'><a href='" + c.href + "'>Next page</a></p>"
                                         "<p style='margin:0'>Plain text</p></body></html>",
                                         "http://host/dir/page.html", Size{320, 200});
        page->layout(320);
        EXPECT_EQ(page->linkAt(Point{10, 8}).value_or("none"), c.expected);
        EXPECT_EQ(page->linkAt(Point{10, 28}).value_or("none"), "none");   // the plain line below
        EXPECT_EQ(page->linkAt(Point{250, 8}).value_or("none"), "none");   // beside the link
    }
}

}  // namespace
