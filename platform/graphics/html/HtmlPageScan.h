#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The most an in-app page may hold for the HTML engine to read it. The engine builds a box for every element and
// every word, walks the tree recursively and matches every CSS selector against every element, so a page past
// these would take the program's memory, stack or time. Real operator pages hold a few hundred elements, a few
// thousand words, nest 10 to 30 deep and carry a few hundred rules; the limits leave them wide room.
struct HtmlPageLimits {
    size_t bytes = 1024 * 1024;  // the page's text
    size_t elements = 20000;     // tags, with those the parser adds (a table's rows, reopened formatting)
    size_t words = 100000;       // runs of text between blanks: the engine's boxes for text
    size_t depth = 256;          // elements open inside each other
    size_t attributes = 40000;   // on the whole page
    size_t cssRules = 4000;      // selectors of the page's <style> sheets and style attributes' declarations
    size_t selectorParts = 16;   // compound selectors chained in one selector
    size_t tableSpan = 1000;     // a cell's colspan or rowspan
    size_t tableCells = 200000;  // a page's table grids, rows times columns, all tables together

    static const HtmlPageLimits& standard();
};

// A linear read of a page that counts what the engine would make of it, without building anything: elements as
// the HTML parser would open them (void elements, the tags a new paragraph, list item, row or cell closes, a
// table's implied body and row, formatting elements reopened after a block closed them), how deep they nest,
// attributes, the style sheets' selectors and the tables' grids. It stops at the first limit passed and names it.
class HtmlPageScan {
public:
    enum class Limit {
        None,
        Bytes,
        Elements,
        Words,
        Depth,
        Attributes,
        CSSRules,
        SelectorParts,
        TableSpan,
        TableCells
    };

    struct Result {
        Limit exceeded = Limit::None;
        size_t elements = 0;
        size_t words = 0;
        size_t depth = 0;  // the deepest nesting met
        size_t attributes = 0;
        size_t cssRules = 0;
        size_t tableCells = 0;
        size_t images = 0;  // <img> elements
        bool withinLimits() const { return exceeded == Limit::None; }
    };

    static Result scan(std::string_view html, const HtmlPageLimits& limits = HtmlPageLimits::standard());
    // The limit's name as the log writes it ("depth", "elements", ...); "none" for Limit::None.
    static const char* nameOf(Limit limit);
    // A line for the log: which limit the page passed, with the figure met and the limit.
    static std::string describe(const Result& result, const HtmlPageLimits& limits = HtmlPageLimits::standard());
    // Counts the rules of a style sheet's text into `result`, stopping at a limit passed.
    static void scanStyleSheet(std::string_view css, const HtmlPageLimits& limits, Result& result);
};

}  // namespace platform
