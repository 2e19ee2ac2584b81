#include "platform/graphics/html/HtmlDocument.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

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
        return std::fabs(a.red - b.red) < 0.06 && std::fabs(a.green - b.green) < 0.06 &&
               std::fabs(a.blue - b.blue) < 0.06;
    }
};

TEST_F(HtmlDocumentTest, TextWrapsToTheWidthAndIsDrawnWhereItWasLaidOut) {
    auto page = HtmlDocument::create(std::string("<html><head><title>Questions</title></head><body style='margin:0'>"
                                                 "<h1>Questions and answers</h1><p>") +
                                         kParagraph + "</p></body></html>",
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
    auto page = HtmlDocument::create(
        "<body style='margin:0'><img src='pics/a.png'><img src='pics/a.png'>"
        "<p style='margin:0'>After the pictures</p></body>",
        "http://host/dir/page.html", Size{320, 400}, [&](const std::string& url) { asked.push_back(url); });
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
        auto page = HtmlDocument::create("<html><head>" + c.head +
                                             "</head><body style='margin:0;font-size:16px'>"
                                             "<p style='margin:0'><a href='" +
                                             c.href +
                                             "'>Next page</a></p>"
                                             "<p style='margin:0'>Plain text</p></body></html>",
                                         "http://host/dir/page.html", Size{320, 200});
        page->layout(320);
        EXPECT_EQ(page->linkAt(Point{10, 8}).value_or("none"), c.expected);
        EXPECT_EQ(page->linkAt(Point{10, 28}).value_or("none"), "none");  // the plain line below
        EXPECT_EQ(page->linkAt(Point{250, 8}).value_or("none"), "none");  // beside the link
    }
}

// A screenful of a tall page: the drawing walks about the elements that show, however many the page holds.
TEST_F(HtmlDocumentTest, DrawingATallPageWalksWhatShows) {
    auto repeated = [](const std::string& part, int times) {
        std::string text;
        for (int i = 0; i < times; ++i) text += part;
        return text;
    };
    struct Shape {
        const char* name;
        std::function<std::string(int)> html;
    };
    const Shape shapes[] = {
        {"paragraphs", [&](int n) { return repeated("<p>A line of the operator's news.</p>", n); }},
        {"sections of paragraphs",
         [&](int n) { return repeated("<div>" + repeated("<p>A line of news.</p>", 10) + "</div>", n / 10); }},
        {"list items", [&](int n) { return "<ul>" + repeated("<li>An <b>item</b> of the list</li>", n) + "</ul>"; }},
        {"table rows",
         [&](int n) { return "<table>" + repeated("<tr><td>Data</td><td>5 GB</td></tr>", n) + "</table>"; }},
    };
    const Size window{320, 480};
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        size_t visits[2] = {};
        for (int size = 0; size < 2; ++size) {
            const int elements = size == 0 ? 1000 : 5000;
            // (A budget for this build's slower layout.)
            auto page = HtmlDocument::create("<body style='margin:0'>" + shape.html(elements) + "</body>", "", window,
                                             {}, HtmlWorkBudget(60));
            ASSERT_FALSE(page->failure());
            const Size content = page->layout(window.width);
            ASSERT_GT(content.height, 10000);
            // The same band at the same depth in both pages.
            const double top = 5000;
            auto context = GraphicsContext::create(window, true, 1);
            page->draw(*context, Point{0, -top}, Rect::make(0, top, window.width, window.height));
            EXPECT_GT(page->lastDrawOperations(), 10u);
            visits[size] = page->lastDrawVisits();
            EXPECT_GT(testsupport::countInk(*context->takeImage(), Rect::make(0, 0, window.width, window.height)).rows,
                      100);
        }
        EXPECT_LT(visits[0], 1500u);           // a few passes over the thirty or so boxes that show, and their words
        EXPECT_LE(visits[1], visits[0] + 10);  // five times the page, the same walk
    }
}

// Drawing only what reaches the visible band draws what drawing the whole page would, in the band: boxes out of
// the flow, moved, floated, spanning rows, drawn past their boxes or clipped by them.
TEST_F(HtmlDocumentTest, DrawingWhatShowsDrawsWhatTheWholePageWould) {
    const std::string filler = [] {
        std::string text;
        for (int i = 0; i < 60; ++i) text += "<p>Filler line " + std::to_string(i) + "</p>";
        return text;
    }();
    const char* const pages[] = {
        // An absolute box early in the page drawn far below it; a fixed one at the window's corner.
        "<div style='position:relative'><div style='position:absolute;top:1800px;left:20px;width:80px;height:80px;"
        "background:#f00'></div></div><div style='position:fixed;top:10px;right:10px;width:30px;height:30px;"
        "background:#00f'></div>",
        // A box pulled far up by a negative margin, one moved down relatively, a float taller than its parent.
        "<div style='height:40px'></div><div style='margin-top:-2000px;height:2100px;background:#0a0'></div>"
        "<div style='position:relative;top:900px;height:50px;background:#f0f'></div>"
        "<div><div style='float:left;width:60px;height:1500px;background:#ff0'></div>x</div>",
        // Rows spanned by a tall cell, inline boxes with large padding, list markers, a clipped box.
        "<table><tr><td rowspan='40' style='background:#0ff;height:1200px'>tall</td><td>a</td></tr>"
        "<tr><td>b</td></tr></table><p><span style='padding:300px 0;background:#f80'>padded</span></p>"
        "<ol><li>one</li><li>two</li></ol><div style='overflow:hidden;height:100px'><div style='height:900px;"
        "background:#808'></div></div>",
    };
    const Size window{320, 400};
    for (const char* shape : pages) {
        SCOPED_TRACE(shape);
        auto page = HtmlDocument::create(std::string("<body style='margin:0'>") + filler + shape + filler + shape +
                                             filler + "</body>",
                                         "", window);
        const Size content = page->layout(window.width);
        for (double top = 0; top + window.height <= content.height; top += 350) {
            auto band = GraphicsContext::create(window, true, 1), whole = GraphicsContext::create(window, true, 1);
            page->draw(*band, Point{0, -top}, Rect::make(0, top, window.width, window.height));
            const size_t bandVisits = page->lastDrawVisits();
            page->draw(*whole, Point{0, -top}, Rect::make(0, 0, content.width, content.height));
            ASSERT_TRUE(band->takeImage()->pngData() == whole->takeImage()->pngData()) << "differs at " << top;
            EXPECT_LT(bandVisits, page->lastDrawVisits());
        }
    }
}

}  // namespace
