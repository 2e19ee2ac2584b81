/*
 * Builds HTML pages and style sheets as strings, hands them to HtmlPageScan and checks the verdict
 * and the counts that come back. One test walks a table of oversized pages and expects each to be
 * refused for one particular limit. Another scans small pages with tags left open and compares the
 * element count and nesting depth with what a parser would build. The last passes CSS straight to
 * the style sheet scan, which writes into a result the caller supplies. The tests share no
 * changing state and can run in any order.
 */
#include "platform/graphics/html/HtmlPageScan.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/support/PlatformTest.h"

using namespace platform;

namespace {

using Limit = HtmlPageScan::Limit;

// The space is reserved up front because the copies run to megabytes: 1,200,000 times "word " is
// 6,000,000 bytes, appended without regrowing the string.
std::string repeated(const std::string& part, size_t times) {
    std::string text;
    text.reserve(part.size() * times);
    for (size_t i = 0; i < times; ++i) text += part;
    return text;
}

// The page shapes that crash, stall or swell the engine, each at the size that did, and the limit that refuses it.
struct HostileShape {
    const char* name;
    // A function rather than the text itself, so that a page is built only when its turn comes and
    // the table never holds all of them at once.
    std::function<std::string()> page;
    // A page may pass several limits, and this is the one the scan has to report. The 100,000
    // floats hold more elements than the 25,000 refused for Elements, yet at 31 bytes each they
    // make 3.1 MB and must be refused for Bytes.
    Limit refusedFor;
};

// Neighbouring shapes tell similar limits apart: a colspan of 100000 is refused for the span
// itself, while 300 rows of colspan 1000 are refused for the 300,000 cells they add up to.
const std::vector<HostileShape>& hostileShapes() {
    static const std::vector<HostileShape> shapes = {
        {"100,000 unclosed spans", [] { return repeated("<span>", 100000); }, Limit::Depth},
        {"100,000 nested divs", [] { return repeated("<div>", 100000); }, Limit::Depth},
        {"10,000 nested divs", [] { return repeated("<div>x", 10000); }, Limit::Depth},
        {"50,000 nested lists", [] { return repeated("<ul><li>", 50000); }, Limit::Depth},
        {"20,000 nested tables", [] { return repeated("<table><tr><td>", 20000); }, Limit::Depth},
        {"nested absolute boxes", [] { return repeated("<div style='position:absolute'>", 5000); }, Limit::Depth},
        {"300,000 attributes", [] { return "<div" + repeated(" a", 300000) + ">x</div>"; }, Limit::Attributes},
        {"20,000 CSS rules",
         [] {
             std::string css;
             // Each rule has a class of its own and a selector of just two parts, such as ".c7 p",
             // so it is the number of rules that counts here and not the length of a selector.
             for (int i = 0; i < 20000; ++i) css += ".c" + std::to_string(i) + " p{color:red}";
             return "<style>" + css + "</style><p>x";
         },
         Limit::CSSRules},
        {"25,000 elements", [] { return repeated("<p class=c>x</p>", 25000); }, Limit::Elements},
        {"100,000 floats", [] { return repeated("<div style='float:left'>x</div>", 100000); }, Limit::Bytes},
        {"100,000 list items", [] { return "<ul>" + repeated("<li>x", 100000); }, Limit::Elements},
        {"a selector of 40 descendants", [] { return "<style>" + repeated("* ", 40) + "{color:red}</style><div>x"; },
         Limit::SelectorParts},
        {"huge colspans", [] { return "<table>" + repeated("<tr><td colspan=100000>x", 100); }, Limit::TableSpan},
        {"wide grid", [] { return "<table>" + repeated("<tr><td colspan=1000>x", 300); }, Limit::TableCells},
        {"6 MB of words", [] { return repeated("word ", 1200000); }, Limit::Bytes},
        {"600 kB of words", [] { return repeated("word ", 120000); }, Limit::Words},
        {"formatting reopened in every block",
         [] { return "<div>" + repeated("<b>", 300) + "</div>" + repeated("<div>x</div>", 2000); }, Limit::Depth},
        {"a page past its bytes", [] { return std::string(HtmlPageLimits::standard().bytes + 1, ' '); }, Limit::Bytes},
    };
    return shapes;
}

TEST(HtmlPageScanTest, EachHostileShapeIsRefusedForItsLimit) {
    for (const auto& shape : hostileShapes()) {
        SCOPED_TRACE(shape.name);
        const auto result = HtmlPageScan::scan(shape.page());
        EXPECT_EQ(result.exceeded, shape.refusedFor) << HtmlPageScan::nameOf(result.exceeded);
        EXPECT_NE(HtmlPageScan::describe(result).find(HtmlPageScan::nameOf(shape.refusedFor)), std::string::npos);
    }
}

// The parser's own rules are followed where a page leaves tags open, so that ordinary pages count as deep as they
// are: paragraphs, items, rows and cells close the one before, void elements open nothing.
TEST(HtmlPageScanTest, ImpliedEndsAndVoidElementsCountAsTheParserBuildsThem) {
    struct Case {
        std::string page;
        size_t elements, depth;
    };
    // The html, head and body a parser would add are not in these counts, but an implied tbody or
    // tr is. The two-row table gives 1 table, 1 tbody, 2 tr and 3 td, so 7 elements, 4 deep.
    const Case cases[] = {
        {"<p>one<p>two<p>three", 3, 1},
        {"<ul><li>a<li>b<li>c</ul>", 4, 2},
        {"<dl><dt>a<dd>b<dt>c<dd>d</dl>", 5, 2},
        {"<table><tr><td>a<td>b<tr><td>c</table>", 7, 4},  // with the implied tbody
        {"<table><td>a</table>", 4, 4},                    // tbody and tr implied
        {"<br><img src=x><hr><input><meta charset=utf-8>", 5, 0},
        {"<div><b><i>x</div><p>y</p>", 6, 3},  // b and i reopen inside the paragraph
        {"<svg><path d='x'/><path d='y'/></svg>", 3, 1},
        {"<!-- <div><div> --><script>if (a<b) document.write('<div>')</script>", 1, 1},
        {"<p>a</p></p>", 2, 1},  // a stray end of paragraph makes one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        const auto result = HtmlPageScan::scan(c.page);
        EXPECT_TRUE(result.withinLimits());
        EXPECT_EQ(result.elements, c.elements);
        EXPECT_EQ(result.depth, c.depth);
    }
}

TEST(HtmlPageScanTest, StyleSheetsCountEachSelectorAndItsParts) {
    HtmlPageScan::Result result;
    HtmlPageScan::scanStyleSheet(
        "/* a, b { } */ h1, h2 > p.note, ul li a[href='x y'] { color: red } @media (max-width: 400px) { p { margin: 0 "
        "} }"
        "@font-face { font-family: a; src: local(a); } @import url(x.css);",
        HtmlPageLimits::standard(), result);
    EXPECT_TRUE(result.withinLimits());
    // The four are h1, "h2 > p.note", the "ul li a" selector and the p inside @media. The
    // commented-out braces, @font-face and @import add nothing.
    EXPECT_EQ(result.cssRules, 4u);

    HtmlPageLimits limits;
    limits.selectorParts = 3;
    HtmlPageScan::Result parts;
    // With three parts allowed, "a b c" is just at the limit and "a b c d" is one past it.
    HtmlPageScan::scanStyleSheet("a b c { x: y } a b c d { x: y }", limits, parts);
    EXPECT_EQ(parts.exceeded, Limit::SelectorParts);
}

}  // namespace
