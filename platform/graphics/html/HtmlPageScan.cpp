/*
 * Walks a page's HTML from front to back, without building a tree, and counts the elements, words,
 * depth, attributes, style rules and table cells it would make. Scanner alternates between text()
 * and tag(), which move the shared position at_ forward; tags change the stack of open elements,
 * the formatting names waiting to reopen and the tables being read, following a parser's implied
 * closing and reopening. The first limit passed is kept in the Result and ends the walk. The
 * content of style elements goes to scanStyleSheet(), which adds to the same Result, and
 * describe() puts the outcome into words.
 */
#include "platform/graphics/html/HtmlPageScan.h"

#include <algorithm>
#include <array>
#include <map>
#include <vector>

namespace platform {

const HtmlPageLimits& HtmlPageLimits::standard() {
    static const HtmlPageLimits limits;
    return limits;
}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Changes ASCII letters only, so the bytes of other UTF-8 characters pass through unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

template <size_t N>
bool oneOf(std::string_view name, const std::array<std::string_view, N>& names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

constexpr std::array<std::string_view, 16> kVoid = {"area",  "base",  "br",     "col",     "embed", "hr",
                                                    "img",   "input", "link",   "meta",    "param", "source",
                                                    "track", "wbr",   "keygen", "basefont"};
// Their text is read as text up to their own end tag.
constexpr std::array<std::string_view, 8> kRawText = {"script", "style",  "textarea", "title",
                                                      "xmp",    "iframe", "noembed",  "noframes"};
// Left open when a block around them closes, the parser opens them again before the next text or element.
constexpr std::array<std::string_view, 14> kFormatting = {"a",    "b", "big",   "code",   "em",     "font", "i",
                                                          "nobr", "s", "small", "strike", "strong", "tt",   "u"};
// Their end ends what was reopened inside them.
constexpr std::array<std::string_view, 7> kMarkers = {"td", "th", "caption", "applet", "object", "marquee", "template"};
// Start tags that end an open paragraph.
constexpr std::array<std::string_view, 30> kClosesParagraph = {
    "address",  "article",    "aside",  "blockquote", "center", "details", "dialog", "dir", "div", "dl",
    "fieldset", "figcaption", "figure", "footer",     "form",   "h1",      "h2",     "h3",  "h4",  "h5",
    "h6",       "header",     "hr",     "main",       "menu",   "nav",     "ol",     "p",   "pre", "ul"};

// One element open while the page is read.
struct Open {
    std::string name;
    size_t reopenMark;  // how many formatting elements were waiting to reopen when it opened
};

// A table being read: its grid so far.
struct Table {
    size_t depth;  // the element stack's size with the table on it
    size_t rows = 0;
    size_t columns = 0;
    size_t rowColumns = 0;
    size_t rowsNeeded = 0;  // rows its row spans reach
};

// An attribute value read as the engine reads a number (leading blanks, a sign, digits), kept from overflowing.
size_t numberIn(std::string_view value) {
    // Digits are read up to the first other character, so "12px" gives 12 and "px" gives 0; a
    // negative number gives 0 as well. Holding the number at 2^30 leaves room for the next
    // multiplication by ten in a 64-bit size_t, however many digits follow.
    size_t i = 0;
    while (i < value.size() && isBlank(value[i])) ++i;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) {
        if (value[i] == '-') return 0;
        ++i;
    }
    size_t number = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
        number = std::min<size_t>(number * 10 + size_t(value[i] - '0'), 1u << 30);
    return number;
}

// Holds a view and references, so the page text, the limits and the result must outlive it. `at_`
// grows on each text() or tag() call, which is what ends the loop in run(). names_ has to change
// together with stack_, so elements go on and off through push() and pop() alone.
class Scanner {
public:
    Scanner(std::string_view html, const HtmlPageLimits& limits, HtmlPageScan::Result& result)
        : html_(html), limits_(limits), result_(result) {}

    void run() {
        if (html_.size() > limits_.bytes) return fail(HtmlPageScan::Limit::Bytes);
        while (at_ < html_.size() && !failed()) {
            if (html_[at_] == '<') tag();
            else
                text();
        }
        while (!stack_.empty() && !failed()) pop();
    }

private:
    bool failed() const { return result_.exceeded != HtmlPageScan::Limit::None; }
    void fail(HtmlPageScan::Limit limit) {
        if (!failed()) result_.exceeded = limit;
    }

    // ---- Text

    void text() {
        const size_t end = std::min(html_.find('<', at_ + 1), html_.size());
        words(html_.substr(at_, end - at_));
        at_ = end;
    }

    // The engine's boxes for a text: one per word, per blank and per CJK ideograph.
    void words(std::string_view text) {
        // "ab cd" makes three boxes: the first word, the blank and the second word. Two ideographs
        // side by side make two.
        size_t boxes = 0;
        bool inWord = false, anyInk = false;
        for (size_t i = 0; i < text.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if (isBlank(char(c))) {
                ++boxes;
                inWord = false;
            } else if (c >= 0xE4 && c <= 0xE9) {  // U+4E00 to U+9FFF: each one a word of its own
                ++boxes;
                inWord = false;
                anyInk = true;
            } else {
                // A byte of the form 10xxxxxx continues a UTF-8 character, so it never starts a
                // box; without the test, the byte after an ideograph's first would add one.
                if (!inWord && (c & 0xC0) != 0x80) ++boxes;
                inWord = true;
                anyInk = true;
            }
        }
        // Text of blanks alone leaves the waiting formatting elements waiting; a visible character
        // makes them reopen.
        if (anyInk) reopenFormatting();
        result_.words += boxes;
        if (result_.words > limits_.words) fail(HtmlPageScan::Limit::Words);
    }

    // ---- Tags

    void tag() {
        std::string_view rest = html_.substr(at_);
        if (rest.starts_with("<!--")) {
            const size_t end = html_.find("-->", at_ + 4);
            at_ = end == std::string_view::npos ? html_.size() : end + 3;
            return;
        }
        if (rest.size() > 1 && (rest[1] == '!' || rest[1] == '?')) {
            const size_t end = html_.find('>', at_ + 2);
            at_ = end == std::string_view::npos ? html_.size() : end + 1;
            return;
        }
        const bool closing = rest.size() > 1 && rest[1] == '/';
        size_t i = at_ + (closing ? 2 : 1);
        // A '<' not followed by a letter is plain text, as in "a < b": it counts as a word of one
        // character, and the scan reads on after it.
        if (i >= html_.size() || !isLetter(html_[i])) {
            if (closing) {  // "</" then no name: a bogus comment
                const size_t end = html_.find('>', i);
                at_ = end == std::string_view::npos ? html_.size() : end + 1;
                return;
            }
            words(html_.substr(at_, 1));
            ++at_;
            return;
        }
        std::string name;
        for (; i < html_.size() && !isBlank(html_[i]) && html_[i] != '/' && html_[i] != '>'; ++i)
            name += lower(html_[i]);
        at_ = i;
        const bool selfClosing = attributes(closing ? nullptr : &name);
        if (failed()) return;
        if (closing) return endTag(name);
        startTag(name, selfClosing);
        if (!failed() && oneOf(name, kRawText)) rawText(name);
        // Nothing ends a plaintext element, so the scan moves straight to the end of the page.
        if (name == "plaintext") at_ = html_.size();
    }

    // Reads a tag's attributes up to its '>' (counting them, and a cell's spans); answers whether it ended in "/>".
    bool attributes(const std::string* element) {
        size_t colspan = 1, rowspan = 1;
        bool selfClosing = false;
        while (at_ < html_.size()) {
            const char c = html_[at_];
            if (c == '>') {
                ++at_;
                break;
            }
            if (isBlank(c) || c == '/') {
                // Holds only when the '/' comes right before the '>'; a blank between the two sets
                // it back to false.
                selfClosing = c == '/';
                ++at_;
                continue;
            }
            selfClosing = false;
            const size_t nameStart = at_;
            while (at_ < html_.size() && !isBlank(html_[at_]) && html_[at_] != '/' && html_[at_] != '>' &&
                   html_[at_] != '=')
                ++at_;
            std::string attribute;
            // Eight characters are enough to tell "colspan" and "rowspan", of seven each, from
            // longer names, and a very long name is not copied whole.
            for (size_t k = nameStart; k < at_ && k - nameStart < 8; ++k) attribute += lower(html_[k]);
            if (at_ == nameStart) ++at_;  // a lone '=': skipped
            while (at_ < html_.size() && isBlank(html_[at_])) ++at_;
            std::string_view value;
            if (at_ < html_.size() && html_[at_] == '=') {
                ++at_;
                while (at_ < html_.size() && isBlank(html_[at_])) ++at_;
                if (at_ < html_.size() && (html_[at_] == '"' || html_[at_] == '\'')) {
                    const char quote = html_[at_];
                    const size_t end = std::min(html_.find(quote, at_ + 1), html_.size());
                    value = html_.substr(at_ + 1, end - at_ - 1);
                    at_ = std::min(end + 1, html_.size());
                } else {
                    // An unquoted value ends at a blank or '>', not at '/'. When d=x/ stands right
                    // before the '>', the value is "x/" and the tag does not count as
                    // self-closing.
                    const size_t start = at_;
                    while (at_ < html_.size() && !isBlank(html_[at_]) && html_[at_] != '>') ++at_;
                    value = html_.substr(start, at_ - start);
                }
            }
            if (!element) continue;  // an end tag's attributes are dropped
            // Counted over the whole page, not per element. The loop reads on to the '>' even
            // after a failure, and tag() tests failed() when this returns.
            if (++result_.attributes > limits_.attributes) fail(HtmlPageScan::Limit::Attributes);
            if (attribute == "colspan") colspan = numberIn(value);
            if (attribute == "rowspan") rowspan = numberIn(value);
        }
        if (element && (*element == "td" || *element == "th")) {
            if (colspan > limits_.tableSpan || rowspan > limits_.tableSpan) fail(HtmlPageScan::Limit::TableSpan);
            // Left for cell(), which startTag() calls for this same tag. A span of 0 becomes 1, so
            // a cell takes up at least one place in the grid.
            pendingColspan_ = std::max<size_t>(colspan, 1);
            pendingRowspan_ = std::max<size_t>(rowspan, 1);
        }
        return selfClosing;
    }

    // The text of a raw-text element up to its end tag, which is then read as a tag.
    void rawText(const std::string& name) {
        size_t end = at_;
        while (true) {
            end = html_.find("</", end);
            if (end == std::string_view::npos) {
                end = html_.size();
                break;
            }
            std::string_view after = html_.substr(end + 2, name.size());
            bool same = after.size() == name.size();
            for (size_t k = 0; same && k < name.size(); ++k) same = lower(after[k]) == name[k];
            if (same) break;
            end += 2;
        }
        std::string_view content = html_.substr(at_, end - at_);
        // Style rules and the text of textarea and title are counted; the content of the other
        // raw-text elements, such as script, is stepped over.
        if (name == "style") HtmlPageScan::scanStyleSheet(content, limits_, result_);
        else if (name == "textarea" || name == "title")
            words(content);
        // Left on the "</", so that run() reads the end tag next and endTag() takes the element
        // off the stack.
        at_ = end;
    }

    // ---- The tree as the parser builds it

    void startTag(const std::string& name, bool selfClosing) {
        // The order matters: what the tag closes goes first, then waiting formatting reopens, then
        // missing table parts are added, and only then is the element itself counted. Take a p
        // holding an unclosed b with text, then a second p with text: the second p closes b and
        // the first p, its text reopens b, and the total is four elements.
        closeImplied(name);
        if (!oneOf(name, kClosesParagraph) && name != "li" && name != "dd" && name != "dt" && name != "table")
            reopenFormatting();
        if (name == "img") ++result_.images;
        if (name == "tr" || name == "td" || name == "th") impliedTableParts(name);
        if (name == "td" || name == "th") cell();
        if (name == "tr") row();
        count(1);
        // "/>" ends an element only inside drawings and formulas; elsewhere the parser leaves it open.
        const bool foreign = counts("svg") > 0 || counts("math") > 0 || name == "svg" || name == "math";
        if (oneOf(name, kVoid) || (selfClosing && foreign)) return;
        push(name);
        // Taken after the push, so `depth` includes the table itself, which pop() relies on.
        if (name == "table") tables_.push_back(Table{stack_.size()});
    }

    void endTag(const std::string& name) {
        if (counts(name) == 0) {
            if (name == "p" || name == "br") count(1);  // the parser makes one
            if (oneOf(name, kFormatting)) {
                // An end tag for a formatting element that is only waiting cancels the latest one
                // of that name: if a p closes around an open b and the end tag of b follows, b
                // does not reopen. `std::next(found).base()` is the forward iterator to the
                // element `found` refers to.
                auto found = std::find(reopen_.rbegin(), reopen_.rend(), name);
                if (found != reopen_.rend()) reopen_.erase(std::next(found).base());
            }
            return;
        }
        while (!stack_.empty()) {
            const bool last = stack_.back().name == name;
            // Elements closed on the way to the named one are popped as implied, so formatting
            // among them can reopen later; the named one is closed for good.
            pop(!last);
            if (last) break;
        }
    }

    // What a new element closes first: a paragraph, a list item, a definition, a row, a cell, an option.
    void closeImplied(const std::string& name) {
        if (oneOf(name, kClosesParagraph) || name == "li" || name == "dd" || name == "dt" || name == "table")
            closeNearest({"p"}, {"button", "table", "td", "th", "caption", "html"});
        // A nearer list stops the search, so the first item of a nested list does not close the
        // outer item that holds it.
        if (name == "li") closeNearest({"li"}, {"ul", "ol", "table", "td", "th"});
        if (name == "dd" || name == "dt") closeNearest({"dd", "dt"}, {"dl", "table", "td", "th"});
        if (name == "tr" || name == "tbody" || name == "thead" || name == "tfoot")
            closeNearest({"td", "th"}, {"table"});
        if (name == "tr" || name == "tbody" || name == "thead" || name == "tfoot") closeNearest({"tr"}, {"table"});
        if (name == "tbody" || name == "thead" || name == "tfoot") closeNearest({"tbody", "thead", "tfoot"}, {"table"});
        if (name == "td" || name == "th") closeNearest({"td", "th"}, {"tr", "table"});
        if (name == "option" || name == "optgroup") closeNearest({"option"}, {"select", "optgroup"});
        if (name == "optgroup") closeNearest({"optgroup"}, {"select"});
    }

    // Closes the nearest open element named in `closes`, with what is open inside it, unless one named in `stops`
    // is nearer.
    void closeNearest(std::initializer_list<std::string_view> closes, std::initializer_list<std::string_view> stops) {
        bool any = false;
        // The counts in names_ answer without a walk down the stack when nothing of these names is
        // open.
        for (auto name : closes) any = any || counts(std::string(name)) > 0;
        if (!any) return;
        for (size_t k = stack_.size(); k-- > 0;) {
            const std::string& open = stack_[k].name;
            if (std::find(stops.begin(), stops.end(), open) != stops.end()) return;
            if (std::find(closes.begin(), closes.end(), open) != closes.end()) {
                while (stack_.size() > k) pop(stack_.size() - 1 != k);
                return;
            }
        }
    }

    // A row or cell outside a row group or row: the parser adds them.
    void impliedTableParts(const std::string& name) {
        if (tables_.empty()) return;
        auto nearest = [&](std::initializer_list<std::string_view> names) -> std::string {
            for (size_t k = stack_.size(); k-- > 0;)
                if (std::find(names.begin(), names.end(), stack_[k].name) != names.end()) return stack_[k].name;
            return "";
        };
        // A table nearer than any row group means that the row group is missing. A td placed
        // directly in a table therefore brings the count to four elements: table, tbody, tr and
        // td.
        if (nearest({"tbody", "thead", "tfoot", "table"}) == "table") {
            count(1);
            push("tbody");
        }
        if (name != "tr" && nearest({"tr", "table", "tbody", "thead", "tfoot"}) != "tr") {
            count(1);
            push("tr");
            row();
        }
    }

    void row() {
        if (tables_.empty()) return;
        auto& table = tables_.back();
        ++table.rows;
        table.rowColumns = 0;
        table.rowsNeeded = std::max(table.rowsNeeded, table.rows);
        checkTables();
    }

    void cell() {
        if (tables_.empty()) return;
        auto& table = tables_.back();
        table.rowColumns += pendingColspan_;
        table.columns = std::max(table.columns, table.rowColumns);
        // A cell in row 2 with a rowspan of 3 reaches row 2 + 3 - 1 = 4, whether or not rows 3 and
        // 4 follow.
        table.rowsNeeded = std::max(table.rowsNeeded, table.rows + pendingRowspan_ - 1);
        checkTables();
    }

    void checkTables() {
        // The limit is on all tables together: those already closed and each one still open,
        // nested ones included. Spans multiply, so a table whose single cell has colspan 100 and
        // rowspan 100 counts 100 x 100 = 10,000 cells.
        size_t cells = closedTableCells_;
        for (const auto& table : tables_) cells += table.rowsNeeded * table.columns;
        result_.tableCells = std::max(result_.tableCells, cells);
        if (cells > limits_.tableCells) fail(HtmlPageScan::Limit::TableCells);
    }

    // Formatting elements closed by a block around them open again, inside what is open now.
    void reopenFormatting() {
        if (reopen_.empty()) return;
        // Emptied before the pushes, because push() records the list's size as the new element's
        // mark. Each reopened element counts again, so a few formatting tags left open across many
        // paragraphs can add far more elements than the page has tags.
        auto waiting = std::move(reopen_);
        reopen_.clear();
        for (auto& name : waiting) {
            count(1);
            push(name);
            if (failed()) return;
        }
    }

    void count(size_t elements) {
        result_.elements += elements;
        if (result_.elements > limits_.elements) fail(HtmlPageScan::Limit::Elements);
    }

    void push(const std::string& name) {
        stack_.push_back(Open{name, reopen_.size()});
        ++names_[name];
        result_.depth = std::max(result_.depth, stack_.size());
        if (stack_.size() > limits_.depth) fail(HtmlPageScan::Limit::Depth);
    }

    // Pops the innermost element; one closed by another's end (`implied`) and of the formatting kind waits to
    // reopen.
    void pop(bool implied = true) {
        Open open = std::move(stack_.back());
        stack_.pop_back();
        --names_[open.name];
        // The stack is now one shorter, so a table pushed as the third entry has depth 3 and
        // matches at size 2. Its cells move to the closed total, which keeps the page's sum from
        // falling when a table ends.
        if (!tables_.empty() && tables_.back().depth == stack_.size() + 1) {
            closedTableCells_ += tables_.back().rowsNeeded * tables_.back().columns;
            tables_.pop_back();
        }
        // Formatting left open inside a cell or caption is dropped with it: an unclosed b in a td
        // first joins the waiting list, then closing the td cuts the list back to its earlier
        // length. The minimum keeps resize() from growing a list that has shrunk since.
        if (oneOf(open.name, kMarkers)) reopen_.resize(std::min(reopen_.size(), open.reopenMark));
        else if (implied && oneOf(open.name, kFormatting))
            reopen_.push_back(open.name);
    }

    size_t counts(const std::string& name) const {
        auto found = names_.find(name);
        return found == names_.end() ? 0 : found->second;
    }

    std::string_view html_;
    const HtmlPageLimits& limits_;
    HtmlPageScan::Result& result_;
    size_t at_ = 0;
    std::vector<Open> stack_;
    std::map<std::string, size_t> names_;  // how many of each are open
    std::vector<std::string> reopen_;      // formatting elements waiting to reopen, in order
    std::vector<Table> tables_;
    size_t closedTableCells_ = 0;
    size_t pendingColspan_ = 1, pendingRowspan_ = 1;
};

}  // namespace

HtmlPageScan::Result HtmlPageScan::scan(std::string_view html, const HtmlPageLimits& limits) {
    Result result;
    Scanner(html, limits, result).run();
    return result;
}

// Counts selectors without parsing declarations. The rule count adds up over all style elements of
// the page, while `parts` starts afresh for each selector.
void HtmlPageScan::scanStyleSheet(std::string_view css, const HtmlPageLimits& limits, Result& result) {
    // Selectors are what stand before a '{' outside comments and strings; each one between commas is matched
    // against every element.
    size_t parts = 0;  // compound selectors of the selector being read
    bool inCompound = false;
    bool inSelector = true;  // outside any declaration block
    bool inAtRule = false;
    bool atRuleHoldsRules = false;
    // Called at a ',', at a '{' and at the end of the sheet, so "h1, h2 > p {" counts as two, with
    // one and two parts. What stands between an at-rule's name and its '{' is not counted.
    auto endSelector = [&] {
        if (parts > 0 && !inAtRule) {
            if (++result.cssRules > limits.cssRules && result.exceeded == Limit::None)
                result.exceeded = Limit::CSSRules;
        }
        parts = 0;
        inCompound = false;
    };
    for (size_t i = 0; i < css.size() && result.exceeded == Limit::None; ++i) {
        const char c = css[i];
        if (c == '/' && i + 1 < css.size() && css[i + 1] == '*') {
            const size_t end = css.find("*/", i + 2);
            i = end == std::string_view::npos ? css.size() : end + 1;
            continue;
        }
        if (c == '"' || c == '\'') {
            const size_t end = css.find(c, i + 1);
            // Strings are jumped over whole, so a brace or comma inside one has no effect.
            i = end == std::string_view::npos ? css.size() : end;
            if (inSelector && !inCompound) {
                inCompound = true;
                ++parts;
            }
            continue;
        }
        if (!inSelector) {
            // Within declarations only the closing brace matters; apart from the comments and
            // strings handled above, the rest is passed over, commas included.
            if (c == '}') inSelector = true;
            continue;
        }
        if (c == '@' && !inCompound && parts == 0) {
            inAtRule = true;
            size_t end = i + 1;
            while (end < css.size() && (isLetter(css[end]) || css[end] == '-')) ++end;
            const std::string_view rule = css.substr(i + 1, end - i - 1);
            atRuleHoldsRules = rule == "media" || rule == "supports" || rule == "document";
            i = end - 1;
            continue;
        }
        if (c == '{') {
            endSelector();
            if (inAtRule) {
                // A media block holds rules; the others (font faces, pages, key frames) declarations.
                inAtRule = false;
                // In "@media print { p {" selectors are still read after the first brace, so p
                // counts as a rule; after "@font-face {" the scan waits for the '}'.
                inSelector = atRuleHoldsRules;
            } else {
                inSelector = false;
            }
            continue;
        }
        if (c == '}') {
            parts = 0;
            inCompound = false;
            continue;
        }
        if (c == ';' && inAtRule) {
            inAtRule = false;
            parts = 0;
            continue;
        }
        if (c == ',') {
            endSelector();
            continue;
        }
        // A blank or combinator ends a compound, so "ul > li a" has three parts, while "a.b:hover"
        // has one.
        if (isBlank(c) || c == '>' || c == '+' || c == '~') {
            inCompound = false;
            continue;
        }
        if (!inCompound) {
            inCompound = true;
            if (++parts > limits.selectorParts && !inAtRule && result.exceeded == Limit::None)
                result.exceeded = Limit::SelectorParts;
        }
    }
    // Counts a last selector that the sheet ends without a '{'.
    endSelector();
}

const char* HtmlPageScan::nameOf(Limit limit) {
    switch (limit) {
        case Limit::None: return "none";
        case Limit::Bytes: return "bytes";
        case Limit::Elements: return "elements";
        case Limit::Words: return "words";
        case Limit::Depth: return "depth";
        case Limit::Attributes: return "attributes";
        case Limit::CSSRules: return "CSS rules";
        case Limit::SelectorParts: return "selector parts";
        case Limit::TableSpan: return "table span";
        case Limit::TableCells: return "table cells";
    }
    return "none";
}

std::string HtmlPageScan::describe(const Result& result, const HtmlPageLimits& limits) {
    // The text gives the limit, not the count reached: with a word limit of 100 it reads "over the
    // page limit on words (100)".
    size_t limit = 0;
    switch (result.exceeded) {
        case Limit::None: return "within every limit";
        case Limit::Bytes: limit = limits.bytes; break;
        case Limit::Elements: limit = limits.elements; break;
        case Limit::Words: limit = limits.words; break;
        case Limit::Depth: limit = limits.depth; break;
        case Limit::Attributes: limit = limits.attributes; break;
        case Limit::CSSRules: limit = limits.cssRules; break;
        case Limit::SelectorParts: limit = limits.selectorParts; break;
        case Limit::TableSpan: limit = limits.tableSpan; break;
        case Limit::TableCells: limit = limits.tableCells; break;
    }
    return std::string("over the page limit on ") + nameOf(result.exceeded) + " (" + std::to_string(limit) + ")";
}

}  // namespace platform
