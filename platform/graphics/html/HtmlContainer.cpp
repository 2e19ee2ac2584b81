/*
 * Answers the litehtml engine while it parses, lays out and draws a page: it makes the elements,
 * measures fonts and text, and turns drawing calls into GraphicsContext operations. Its elements
 * ask the work budget before matching a selector or laying themselves out. After a layout,
 * indexLayout has to run before the next drawing: it numbers the layout and makes the indexed
 * elements record how far their children reach, which draw_children uses to pass over what lies
 * outside the visible band. The engine's clips wait on a stack that clipped() applies around each
 * drawing. Images, addresses, title and base belong to the owning document.
 */
#include "platform/graphics/html/HtmlContainer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <type_traits>

#include <glib.h>
#include <litehtml/el_anchor.h>
#include <litehtml/el_base.h>
#include <litehtml/el_body.h>
#include <litehtml/el_break.h>
#include <litehtml/el_div.h>
#include <litehtml/el_font.h>
#include <litehtml/el_image.h>
#include <litehtml/el_link.h>
#include <litehtml/el_para.h>
#include <litehtml/el_script.h>
#include <litehtml/el_style.h>
#include <litehtml/el_table.h>
#include <litehtml/el_td.h>
#include <litehtml/el_title.h>
#include <litehtml/el_tr.h>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextLayout.h"
#include "platform/graphics/html/HtmlDocument.h"
#include "platform/graphics/html/HtmlWorkBudget.h"

namespace platform {

// The usual look of the HTML elements a page of ours uses (block boxes, headings, paragraphs, lists, tables,
// links, emphasis), close to what browsers do by default.
const char* const HtmlContainer::kMasterStyleSheet = R"CSS(
html, address, blockquote, body, dd, div, dl, dt, fieldset, form, h1, h2, h3, h4, h5, h6, hr, ol, p, pre, ul,
center, dir, menu, header, footer, section, article, nav, aside, main, figure, figcaption, details, summary,
noscript { display: block; }
head, script, style, title, meta, link, base, template { display: none; }
li { display: list-item; }
table { display: table; border-collapse: separate; border-spacing: 2px; }
thead { display: table-header-group; vertical-align: middle; }
tbody { display: table-row-group; vertical-align: middle; }
tfoot { display: table-footer-group; vertical-align: middle; }
tr { display: table-row; vertical-align: inherit; }
td, th { display: table-cell; vertical-align: inherit; padding: 1px; }
th { font-weight: bold; text-align: center; }
caption { display: table-caption; text-align: center; }
col { display: table-column; }
colgroup { display: table-column-group; }
img { display: inline-block; }
body { margin: 8px; }
h1 { font-size: 2em; margin: 0.67em 0; font-weight: bold; }
h2 { font-size: 1.5em; margin: 0.83em 0; font-weight: bold; }
h3 { font-size: 1.17em; margin: 1em 0; font-weight: bold; }
h4 { font-size: 1em; margin: 1.33em 0; font-weight: bold; }
h5 { font-size: 0.83em; margin: 1.67em 0; font-weight: bold; }
h6 { font-size: 0.67em; margin: 2.33em 0; font-weight: bold; }
p, blockquote, fieldset, form, dl, figure { margin: 1em 0; }
blockquote, figure { margin-left: 40px; margin-right: 40px; }
ul, ol, dir, menu { margin: 1em 0; padding-left: 40px; }
ul { list-style-type: disc; }
ol { list-style-type: decimal; }
ul ul, ol ul { list-style-type: circle; margin-top: 0; margin-bottom: 0; }
ol ol, ul ol { margin-top: 0; margin-bottom: 0; }
dd { margin-left: 40px; }
b, strong, dt { font-weight: bold; }
i, em, cite, var, dfn, address { font-style: italic; }
pre, tt, code, kbd, samp { font-family: monospace; }
pre { white-space: pre; margin: 1em 0; }
big { font-size: 1.17em; }
small, sub, sup { font-size: 0.83em; }
sub { vertical-align: sub; }
sup { vertical-align: super; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
center { text-align: center; }
a[href] { color: #0b57d0; text-decoration: underline; }
hr { border-top: 1px solid #c8c8c8; margin: 0.5em 0; height: 0; }
)CSS";

namespace {

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

std::string lowercased(std::string text) {
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which bytes of 0x80 and above would be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The application's family for the first family of a CSS list that names a kind; sans-serif otherwise.
std::string familyFor(const std::string& cssFamilies) {
    size_t start = 0;
    // The <= gives an empty list one pass with an empty name; after the last name start is size +
    // 1, which ends the loop. "Foo, Georgia" matches nothing on the first pass and gives Georgia
    // on the second.
    while (start <= cssFamilies.size()) {
        size_t end = cssFamilies.find(',', start);
        if (end == std::string::npos) end = cssFamilies.size();
        std::string family = lowercased(cssFamilies.substr(start, end - start));
        // Quotes and spaces go, so '"Courier New"' is compared as "couriernew".
        family.erase(std::remove_if(family.begin(), family.end(),
                                    [](char c) { return c == '"' || c == '\'' || c == ' '; }),
                     family.end());
        // Fixed-width names are tried first, since a name such as "DejaVu Sans Mono" also holds
        // "sans" and would otherwise end up proportional.
        if (contains(family, "mono") || contains(family, "courier") || contains(family, "menlo") ||
            contains(family, "consolas"))
            return "Courier";
        // This test has to come before the one for "serif", because "sans-serif" contains that
        // word too.
        if (contains(family, "sans") || contains(family, "helvetica") || contains(family, "arial") ||
            contains(family, "verdana"))
            return "HelveticaNeue";
        if (contains(family, "serif") || contains(family, "georgia") || contains(family, "times")) return "Georgia";
        start = end + 1;
    }
    return "HelveticaNeue";
}

// Gives the style part of a font name: 600 and up is Bold, 1 to 300 Light, and the rest, 0
// included, has no weight word. 700 in italics gives "BoldItalic"; 400 upright gives an empty
// string, which create_font takes as a sign to add no suffix.
std::string styleFor(int weight, bool italic) {
    std::string style = weight >= 600 ? "Bold" : weight > 0 && weight <= 300 ? "Light" : "";
    if (italic) style += "Italic";
    return style;
}

// Counts in letters without a zero: a to z, then aa, ab and so on. Taking 1 off before the
// remainder and the division does this: 28 gives 27 % 26 = 1, so "b", then 27 / 26 = 1, so "a" in
// front, making "ab". An index below 1 is shown as 1.
std::string letterMarker(int index, bool upper) {
    std::string text;
    for (int n = std::max(1, index); n > 0; n = (n - 1) / 26)
        text.insert(text.begin(), char((upper ? 'A' : 'a') + (n - 1) % 26));
    return text;
}

// Takes the largest value that still fits, again and again. The table has to stay in falling order
// with the pairs such as "cm" and "iv" in their places: 1994 goes m, cm, xc, iv and gives
// "mcmxciv".
std::string romanMarker(int index, bool upper) {
    static const std::pair<int, const char*> numerals[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"},
                                                           {100, "c"},  {90, "xc"},  {50, "l"},  {40, "xl"},
                                                           {10, "x"},   {9, "ix"},   {5, "v"},   {4, "iv"},
                                                           {1, "i"}};
    std::string text;
    // The numerals end at 3999, so larger indexes all show "mmmcmxcix", and 0 or less shows "i"
    // instead of an empty marker.
    int n = std::clamp(index, 1, 3999);
    for (auto& [value, letters] : numerals)
        for (; n >= value; n -= value) text += letters;
    if (upper)
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

// The text of a numbered list's marker, none for a drawn one.
std::optional<std::string> markerText(const litehtml::list_marker& marker) {
    // An empty result sends draw_list_marker on to its shapes. "None" belongs here as well,
    // because the drawing of shapes handles it by drawing nothing.
    switch (marker.marker_type) {
        case litehtml::list_style_type_none:
        case litehtml::list_style_type_disc:
        case litehtml::list_style_type_circle:
        case litehtml::list_style_type_square: return std::nullopt;
        case litehtml::list_style_type_decimal_leading_zero:
            // The zero pads to two digits: 7 gives "07." and 12 gives "12.".
            return (marker.index < 10 ? "0" : "") + std::to_string(marker.index) + ".";
        case litehtml::list_style_type_lower_alpha:
        case litehtml::list_style_type_lower_latin: return letterMarker(marker.index, false) + ".";
        case litehtml::list_style_type_upper_alpha:
        case litehtml::list_style_type_upper_latin: return letterMarker(marker.index, true) + ".";
        case litehtml::list_style_type_lower_roman: return romanMarker(marker.index, false) + ".";
        case litehtml::list_style_type_upper_roman: return romanMarker(marker.index, true) + ".";
        // Plain decimal ends up here, together with the numbering styles that have no case above,
        // so such a list still counts in digits.
        default: return std::to_string(marker.index) + ".";
    }
}

bool sameColor(const litehtml::web_color& a, const litehtml::web_color& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

// The engine carries its drawing target as a plain integer. Whoever starts a drawing has to pass
// the address of a GraphicsContext that lives until the drawing ends; nothing here can check it.
GraphicsContext& contextOf(litehtml::uint_ptr hdc) { return *reinterpret_cast<GraphicsContext*>(hdc); }

// The vertical reach of what an element draws, itself and everything drawn beneath it, in the coordinates of the
// origin it is drawn at (its parent's box). Empty: top above bottom.
struct Reach {
    // The two ends start the wrong way round, so the first range added replaces both of them, and
    // meets() answers false for a reach that was never added to.
    int top = std::numeric_limits<int>::max();
    int bottom = std::numeric_limits<int>::min();

    // A quarter of the int range is far beyond a real page, yet leaves room to add margins and
    // font sizes to it without overflowing an int.
    static Reach everywhere() { return {std::numeric_limits<int>::min() / 4, std::numeric_limits<int>::max() / 4}; }
    void add(const Reach& other, int shift) {
        // A reach with nothing in it leaves this one as it was, so callers can add a child that
        // draws nothing without testing for it.
        if (other.top > other.bottom) return;
        top = std::min(top, clampedSum(other.top, shift));
        bottom = std::max(bottom, clampedSum(other.bottom, shift));
    }
    void add(int from, int to) { add(Reach{from, to}, 0); }
    // Both ends are inclusive: a box that merely touches the band is still drawn, which costs a
    // little work but loses no edge pixels.
    bool meets(int from, int to) const { return top <= to && bottom >= from; }

private:
    // The sum is taken in 64 bits and then held to the same quarter range as everywhere(), so
    // shifting an unbounded reach through many nested boxes keeps it unbounded and never wraps.
    static int clampedSum(int a, int b) {
        const long long sum = (long long)a + b;
        return int(
            std::clamp<long long>(sum, std::numeric_limits<int>::min() / 4, std::numeric_limits<int>::max() / 4));
    }
};

// An element of ours that keeps, after each layout, where what its children draw reaches, so that a drawing walks
// only the children that reach into what shows (see Budgeted::draw_children).
class IndexedElement {
public:
    // The interface has no template parameter, so reachOf can find an element's index with a
    // dynamic_cast whichever engine class lies beneath it.
    virtual ~IndexedElement() = default;
    // Rebuilds the element's index for the container's current layout; answers the element's own reach.
    virtual Reach index() = 0;
};

// What `element` draws reaches, in the coordinates it is drawn at. Follows the engine's drawing: an element's
// children are drawn at its box's corner, a fixed one at the window's, a table's cells and captions at the
// table's corner. The box counts with its padding, border, margin and a line of its font above and below, for
// markers, inline boxes and glyphs that reach past the box.
Reach reachOf(litehtml::element& element) {
    // An indexed element walks its own children and calls back here for them, so one call on the
    // root indexes the tree from the leaves up. Elements without an index, such as list items, are
    // walked below, which keeps the indexed elements inside them up to date.
    if (auto* indexed = dynamic_cast<IndexedElement*>(&element)) return indexed->index();
    const litehtml::position& box = element.get_position();
    const int around = element.get_font_size();
    Reach reach;
    reach.add(box.y - element.content_margins_top() - element.margin_top() - around,
              box.y + box.height + element.content_margins_bottom() + element.margin_bottom() + around);
    Reach children;
    // Children are placed from this box's corner, so their reach moves by box.y: a child reaching
    // 10 to 30 in a box at 100 adds 110 to 130.
    for (size_t i = 0; i < element.get_children_count(); ++i) children.add(reachOf(*element.get_child(int(i))), box.y);
    if (children.top <= children.bottom)
        reach.add(children.top - element.content_margins_top() - around,
                  children.bottom + element.content_margins_bottom() + around);
    // A fixed element is drawn at the window's corner; a table's cells at its corner, which only the table's own
    // index knows: one of the engine's own elements with either is taken to reach everywhere.
    const auto display = element.get_display();
    // The test stands after the walk over the children on purpose: indexed descendants must be
    // rebuilt even when this element's own reach is given up as unbounded.
    if (element.get_element_position() == litehtml::element_position_fixed || element.is_body() ||
        display == litehtml::display_table || display == litehtml::display_inline_table)
        return Reach::everywhere();
    return reach;
}

// One of the engine's elements that asks the work budget before each selector match and each layout of itself.
template <class Base>
class Budgeted : public Base {
public:
    Budgeted(const std::shared_ptr<litehtml::document>& doc, HtmlContainer& container)
        : Base(doc), container_(container) {}

    using Base::select;
    // When the budget refuses the step, the selector counts as not matching. The page then loses
    // styling but parsing still comes to an end.
    int select(const litehtml::css_selector& selector, bool apply_pseudo = true) override {
        return container_.budget().step() ? Base::select(selector, apply_pseudo) : litehtml::select_no_match;
    }
    // Without budget the element is not laid out at all and reports a width of 0, so a costly page
    // ends early with parts missing instead of running on.
    int render(int x, int y, int max_width, bool second_pass = false) override {
        return container_.budget().step() ? Base::render(x, y, max_width, second_pass) : 0;
    }

protected:
    // A plain reference, so the container has to outlive the elements made with it.
    HtmlContainer& container_;
};

// A budgeted box (any of the engine's tags) that draws only the children (or a table's rows) whose drawing
// reaches into the part that shows: after each layout it keeps its children's reaches, the running highest
// bottom from the first child and the running lowest top from the last, so a drawing finds by bisection the run
// of children that can reach the visible band and walks only those (exact for any order of boxes; for a page in
// normal flow, about the children that show).
template <class Base>
class Indexed final : public Budgeted<Base>, public IndexedElement {
public:
    using Budgeted<Base>::Budgeted;
    using Budgeted<Base>::container_;

    // Rebuilds the list of reaches from the boxes of the layout just made, children before their
    // parent, and answers this element's reach in its parent's coordinates. The lists stay in this
    // box's own coordinates, which is how draw_children compares them with the visible band.
    Reach index() override {
        indexedLayout_ = container_.layoutGeneration();
        reaches_.clear();
        const litehtml::position& box = this->m_pos;
        const int around = this->get_font_size();
        Reach reach;
        // An unbounded reach keeps the parent from passing over this element. Its children are
        // still indexed one by one below, so drawing inside it can be narrowed all the same.
        if (this->get_element_position() == litehtml::element_position_fixed || this->is_body())
            reach = Reach::everywhere();
        reach.add(box.y - this->content_margins_top() - this->margin_top() - around,
                  box.y + box.height + this->content_margins_bottom() + this->margin_bottom() + around);
        Reach children;
        if (isTable()) {
            if (!this->m_grid) return reach;
            // Captions widen the table's reach but get no entry in reaches_, which holds rows;
            // drawRows draws them whatever the band is.
            for (auto& caption : this->m_grid->captions()) children.add(reachOf(*caption), 0);
            for (int row = 0; row < this->m_grid->rows_count(); ++row) {
                Reach rowReach;
                // A row's background is drawn over its inline boxes, those of its cells.
                if (auto& element = this->m_grid->row(row).el_row) {
                    litehtml::position::vector boxes;
                    element->get_inline_boxes(boxes);
                    for (const auto& rowBox : boxes) rowReach.add(rowBox.y - around, rowBox.y + rowBox.height + around);
                }
                // Places in the grid without an element of their own add nothing. The row's reach
                // takes in the whole of its cells, so a cell taller than its row keeps that row in
                // the drawing.
                for (int col = 0; col < this->m_grid->cols_count(); ++col)
                    if (auto* cell = this->m_grid->cell(col, row); cell && cell->el)
                        rowReach.add(reachOf(*cell->el), 0);
                // A row is entered even if its reach is empty, because position i in reaches_ has
                // to mean row i of the grid.
                reaches_.push_back(rowReach);
                children.add(rowReach, 0);
            }
        } else {
            // The entries follow the order of m_children, and drawChildren uses the same position
            // for both lists.
            for (auto& child : this->m_children) {
                Reach childReach = reachOf(*child);
                reaches_.push_back(childReach);
                children.add(childReach, 0);
            }
        }
        highestBottom_.resize(reaches_.size());
        lowestTop_.resize(reaches_.size());
        int bottom = std::numeric_limits<int>::min(), top = std::numeric_limits<int>::max();
        // Neither running list ever falls from front to back, whatever order the boxes are in, and
        // the bisection depends on that. Children reaching 0-20, 20-90, 30-40 and 100-120 give
        // highest bottoms 20, 90, 90, 120 and lowest tops 0, 20, 30, 100.
        for (size_t i = 0; i < reaches_.size(); ++i) highestBottom_[i] = bottom = std::max(bottom, reaches_[i].bottom);
        for (size_t i = reaches_.size(); i-- > 0;) lowestTop_[i] = top = std::min(top, reaches_[i].top);
        // The children's joint reach is padded like the box itself and moved by box.y into the
        // parent's coordinates. Without it, children that overflow this box would vanish as soon
        // as the box alone left the band.
        if (children.top <= children.bottom)
            reach.add(Reach{children.top - this->content_margins_top() - around,
                            children.bottom + this->content_margins_bottom() + around},
                      box.y);
        return reach;
    }

    void draw_children(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip, litehtml::draw_flag flag,
                       int zindex) override {
        const size_t count =
            isTable() ? (this->m_grid ? size_t(this->m_grid->rows_count()) : 0) : this->m_children.size();
        // The index is used only with a clip to compare against, for the layout it was built from,
        // and while it has one entry per child or row. Otherwise the engine's own drawing walks
        // them all, which is slower but needs no index.
        if (!clip || indexedLayout_ != container_.layoutGeneration() || reaches_.size() != count) {
            container_.countDrawVisits(count);
            Base::draw_children(hdc, x, y, clip, flag, zindex);
            return;
        }
        // The visible band in the coordinates the children are drawn at (this box's corner).
        const int originY = this->m_pos.y + y;
        // A clip from 1000 with a height of 500, on a box whose corner is drawn at 200, becomes
        // the band 800 to 1300.
        const int from = clip->y - originY, to = clip->y + clip->height - originY;
        // Children before `first` all end above the band, and those from `last` on all start below
        // it. With the reaches 0-20, 20-90, 30-40 and 100-120 and a band of 50 to 80, `first` is 1
        // and `last` is 3. The child at 30-40 lies in that run without reaching the band, so the
        // loops still ask meets() for each entry. If `first` passes `last`, the loops do not run.
        const size_t first =
            size_t(std::lower_bound(highestBottom_.begin(), highestBottom_.end(), from) - highestBottom_.begin());
        const size_t last = size_t(std::upper_bound(lowestTop_.begin(), lowestTop_.end(), to) - lowestTop_.begin());
        if (isTable()) drawRows(hdc, x, y, clip, flag, zindex, first, last, from, to);
        else
            drawChildren(hdc, x, y, clip, flag, zindex, first, last, from, to);
    }

private:
    // Goes by the computed display and not by the tag, so a div shown as a table is handled by its
    // rows too.
    bool isTable() const {
        return this->m_display == litehtml::display_table || this->m_display == litehtml::display_inline_table;
    }

    // The engine's drawing of a box's children, for the children in [first, last) that reach [from, to].
    void drawChildren(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip, litehtml::draw_flag flag,
                      int zindex, size_t first, size_t last, int from, int to) {
        using namespace litehtml;
        position pos = this->m_pos;
        pos.x += x;
        pos.y += y;
        document::ptr doc = this->get_document();
        // The comparison relies on the engine listing `visible` first among the overflow values:
        // whatever comes after it cuts the children off at the box.
        if (this->m_overflow > overflow_visible) {
            // Percentage radii refer to the border box, so the content box is grown by padding and
            // border before they are worked out. The corner of the content is then tighter: a
            // radius of 20 with a border of 2 and a padding of 5 leaves 13.
            position border_box = pos;
            border_box += this->m_padding;
            border_box += this->m_borders;
            border_radiuses radius = this->m_css_borders.radius.calc_percents(border_box.width, border_box.height);
            radius -= this->m_borders;
            radius -= this->m_padding;
            doc->container()->set_clip(pos, radius, true, true);
        }
        for (size_t i = first; i < last; ++i) {
            // Counts children looked at, including those passed over just below, so the count
            // shows how long the bisected run was.
            container_.countDrawVisits(1);
            if (!reaches_[i].meets(from, to)) continue;
            // From here on `el` doubles as a flag: a case that has drawn the child with everything
            // beneath it sets it to null, and the descent after the switch is left out.
            element::ptr el = this->m_children[i];
            if (!el->is_visible()) continue;
            switch (flag) {
                case draw_positioned:
                    if (el->is_positioned() && el->get_zindex() == zindex) {
                        // A fixed child ignores the offsets gathered on the way down and starts at
                        // the window's corner, so it stays put however deep it is nested.
                        if (el->get_element_position() == element_position_fixed) {
                            position window;
                            doc->container()->get_client_rect(window);
                            el->draw(hdc, window.x, window.y, clip);
                            // The child draws its own layers here, positioned descendants
                            // included, as the last argument asks. Descending again afterwards
                            // would paint them twice.
                            el->draw_stacking_context(hdc, window.x, window.y, clip, true);
                        } else {
                            el->draw(hdc, pos.x, pos.y, clip);
                            el->draw_stacking_context(hdc, pos.x, pos.y, clip, true);
                        }
                        el = nullptr;
                    }
                    break;
                case draw_block:
                    // The child stays set after its box is drawn: the block pass goes on to the
                    // blocks nested in it through the draw_children call below.
                    if (!el->is_inline_box() && el->get_float() == float_none && !el->is_positioned())
                        el->draw(hdc, pos.x, pos.y, clip);
                    break;
                case draw_floats:
                    if (el->get_float() != float_none && !el->is_positioned()) {
                        el->draw(hdc, pos.x, pos.y, clip);
                        // A float is painted as a unit in this pass. The false leaves its
                        // positioned descendants to the positioned pass.
                        el->draw_stacking_context(hdc, pos.x, pos.y, clip, false);
                        el = nullptr;
                    }
                    break;
                case draw_inlines:
                    if (el->is_inline_box() && el->get_float() == float_none && !el->is_positioned()) {
                        el->draw(hdc, pos.x, pos.y, clip);
                        // An inline block is painted as a unit as well, while other inline boxes
                        // are descended into for the inline content they hold.
                        if (el->get_display() == display_inline_block) {
                            el->draw_stacking_context(hdc, pos.x, pos.y, clip, false);
                            el = nullptr;
                        }
                    }
                    break;
                default: break;
            }
            if (!el) continue;
            if (flag == draw_positioned) {
                // In the positioned pass any child that is not positioned may hold positioned
                // descendants, floats and inline blocks included, so all of those are searched. A
                // positioned child with another z-index is left alone until its own turn.
                if (!el->is_positioned()) el->draw_children(hdc, pos.x, pos.y, clip, flag, zindex);
            } else if (el->get_float() == float_none && el->get_display() != display_inline_block &&
                       !el->is_positioned()) {
                el->draw_children(hdc, pos.x, pos.y, clip, flag, zindex);
            }
        }
        // Must mirror the condition at the top: a set_clip without its del_clip would stay on the
        // container's stack and cut off everything drawn later.
        if (this->m_overflow > overflow_visible) doc->container()->del_clip();
    }

    // The engine's drawing of a table's captions and cells, for the rows in [first, last) that reach [from, to].
    void drawRows(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip, litehtml::draw_flag flag,
                  int zindex, size_t first, size_t last, int from, int to) {
        using namespace litehtml;
        position pos = this->m_pos;
        pos.x += x;
        pos.y += y;
        // Captions are drawn without asking the band, as the index has no entry for them.
        for (auto& caption : this->m_grid->captions()) {
            if (flag == draw_block) caption->draw(hdc, pos.x, pos.y, clip);
            caption->draw_children(hdc, pos.x, pos.y, clip, flag, zindex);
        }
        for (size_t row = first; row < last; ++row) {
            container_.countDrawVisits(1);
            if (!reaches_[row].meets(from, to)) continue;
            // The row's background goes down in the block pass before its cells, so that the
            // cells' own backgrounds and borders lie over it.
            if (flag == draw_block) this->m_grid->row(int(row)).el_row->draw_background(hdc, pos.x, pos.y, clip);
            for (int col = 0; col < this->m_grid->cols_count(); ++col) {
                table_cell* cell = this->m_grid->cell(col, int(row));
                if (!cell->el) continue;
                if (flag == draw_block) cell->el->draw(hdc, pos.x, pos.y, clip);
                // The cell's content is walked in every pass, while the cell's own box was painted
                // in the block pass alone.
                cell->el->draw_children(hdc, pos.x, pos.y, clip, flag, zindex);
            }
        }
    }

    // The number of the layout the lists below were built for. With any other number draw_children
    // leaves the drawing to the engine.
    unsigned indexedLayout_ = 0;
    std::vector<Reach> reaches_;      // each child's (a table: each row's), in the children's coordinates
    std::vector<int> highestBottom_;  // the highest bottom of reaches_[0..i]
    std::vector<int> lowestTop_;      // the lowest top of reaches_[i..]
};

template <class Element>
std::shared_ptr<litehtml::element> budgeted(const std::shared_ptr<litehtml::document>& doc, HtmlContainer& container) {
    // Indexed uses members that come with html_tag, so it can sit only on kinds derived from it;
    // the rest get the budget without an index. The choice has to be made at compile time, since
    // the other branch would not compile for them.
    if constexpr (std::is_base_of_v<litehtml::html_tag, Element>)
        return std::make_shared<Indexed<Element>>(doc, container);
    else
        return std::make_shared<Budgeted<Element>>(doc, container);
}

}  // namespace

// Call this after every layout and before drawing from it. The number goes up first because
// index() stamps the elements with it. If a new layout were not announced, old reaches would still
// pass as current and children that have moved into view could be left out.
void HtmlContainer::indexLayout(litehtml::element& root) {
    ++layoutGeneration_;
    reachOf(root);
}

// Picks the class for a tag from a table built on the first call. Tags the table lacks become a
// plain html_tag, still with budget and index, so unknown markup is bounded like the rest.
std::shared_ptr<litehtml::element> HtmlContainer::create_element(const litehtml::tchar_t* tag_name,
                                                                 const litehtml::string_map&,
                                                                 const std::shared_ptr<litehtml::document>& doc) {
    using Make = std::shared_ptr<litehtml::element> (*)(const std::shared_ptr<litehtml::document>&, HtmlContainer&);
    // The engine's element kinds by tag, as it would choose them; a list item keeps the engine's own kind.
    static const std::unordered_map<std::string, Make> kinds = {
        {"br", budgeted<litehtml::el_break>},      {"p", budgeted<litehtml::el_para>},
        {"img", budgeted<litehtml::el_image>},     {"table", budgeted<litehtml::el_table>},
        {"td", budgeted<litehtml::el_td>},         {"th", budgeted<litehtml::el_td>},
        {"link", budgeted<litehtml::el_link>},     {"title", budgeted<litehtml::el_title>},
        {"a", budgeted<litehtml::el_anchor>},      {"tr", budgeted<litehtml::el_tr>},
        {"style", budgeted<litehtml::el_style>},   {"base", budgeted<litehtml::el_base>},
        {"body", budgeted<litehtml::el_body>},     {"div", budgeted<litehtml::el_div>},
        {"script", budgeted<litehtml::el_script>}, {"font", budgeted<litehtml::el_font>},
    };
    const std::string tag = tag_name ? tag_name : "";
    // A null answer makes the engine build its own element. Such an item has neither budget nor
    // index itself, but the elements inside it come through here again.
    if (tag == "li") return nullptr;
    auto found = kinds.find(tag);
    return found != kinds.end() ? found->second(doc, *this) : budgeted<litehtml::html_tag>(doc, *this);
}

// The channels stay in 0 to 255 while the alpha becomes a fraction: 128 gives about 0.5.
Color colorOf(const litehtml::web_color& color) {
    return Color::rgba255(color.red, color.green, color.blue, color.alpha / 255.0);
}

Rect rectOf(const litehtml::position& position) {
    return Rect::make(position.x, position.y, position.width, position.height);
}

// Answers null for a handle that was never given out or is already deleted, which callers have to
// test. The entry still belongs to fonts_ and is gone after delete_font.
HtmlContainer::FontEntry* HtmlContainer::fontOf(litehtml::uint_ptr handle) const {
    auto found = fonts_.find(handle);
    return found == fonts_.end() ? nullptr : found->second.get();
}

// Turns a CSS font request into one of the application's fonts and answers a handle for it. Exact
// measures stay in the entry for placing decorations; the engine gets whole pixels through `fm`.
litehtml::uint_ptr HtmlContainer::create_font(const litehtml::tchar_t* faceName, int size, int weight,
                                              litehtml::font_style italic, unsigned int decoration,
                                              litehtml::font_metrics* fm) {
    auto entry = std::make_unique<FontEntry>();
    const std::string style = styleFor(weight, italic == litehtml::fontStyleItalic);
    const std::string family = familyFor(faceName ? faceName : "");
    // Family and style are joined by a hyphen, as in "Georgia-BoldItalic". The size is kept at 1
    // or more so that a page asking for 0 still gets a font it can measure.
    entry->font = Font::named(style.empty() ? family : family + "-" + style, std::max(1, size));
    entry->decoration = decoration;
    // The sign is turned because the descender is given as a negative distance below the baseline,
    // whereas the engine wants a positive one.
    const double ascent = entry->font.ascender(), descent = -entry->font.descender();
    const double height = entry->font.lineHeight();
    entry->ascent = ascent;
    // An estimate from the size, not a measurement: 16 points give 8.48, reported as 8.
    entry->xHeight = entry->font.pointSize * 0.53;
    if (fm) {
        fm->ascent = int(std::ceil(ascent));
        fm->descent = int(std::ceil(descent));
        // Rounding both parts up can make them exceed the rounded height: an ascent of 11.2 and a
        // descent of 3.1 become 12 and 4, so a height of 14.5 is reported as 16 and not 15.
        fm->height = std::max(int(std::ceil(height)), fm->ascent + fm->descent);
        fm->x_height = int(std::lround(entry->xHeight));
        // Spaces have to be drawn for decorated text, otherwise an underline would break off
        // between the words.
        fm->draw_spaces = decoration != litehtml::font_decoration_none;
    }
    // Handles count up and are not given out again after delete_font. The cached widths rely on
    // this: they stay behind when a font is deleted, and a reused handle would pick up the old
    // font's widths.
    const litehtml::uint_ptr handle = nextFont_++;
    fonts_[handle] = std::move(entry);
    return handle;
}

void HtmlContainer::delete_font(litehtml::uint_ptr hFont) { fonts_.erase(hFont); }

// Measures a text on one line, rounded to whole pixels, and remembers the answer, as the engine
// asks for the same words again on later layouts. An unknown font or an empty text is 0 wide.
int HtmlContainer::text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) {
    auto* entry = fontOf(hFont);
    if (!entry || !text || !*text) return 0;
    std::string key = std::to_string(hFont);
    // The zero byte keeps handle and text apart; without it font 1 with "23" and font 12 with "3"
    // would share a key. It cannot occur in `text`, which ends at its first zero byte.
    key += '\0';
    key += text;
    if (auto found = widths_.find(key); found != widths_.end()) return found->second;
    const int width = int(std::lround(TextLayout(text, entry->font).size().width));
    widths_.emplace(std::move(key), width);
    return width;
}

void HtmlContainer::draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
                              litehtml::web_color color, const litehtml::position& pos) {
    ++drawOperations_;
    auto* entry = fontOf(hFont);
    if (!entry || !text || !*text) return;
    auto& context = contextOf(hdc);
    clipped(context, [&] {
        const Color ink = colorOf(color);
        context.drawTextAtPoint(text, Point{double(pos.x), double(pos.y)}, entry->font, ink);
        if (entry->decoration == litehtml::font_decoration_none) return;
        const double thickness = std::max(1.0, entry->font.pointSize / 14);
        context.setFillColor(ink);
        const double baseline = pos.y + entry->ascent;
        // The decorations are separate bits, so one text can have several. With pos.y 100, an
        // ascent of 12 and a size of 14, the baseline is at 112 and the underline starts at 113.
        // The line spans the width the engine laid out, not the one measured here.
        if (entry->decoration & litehtml::font_decoration_underline)
            context.fillRect(Rect::make(pos.x, baseline + thickness, pos.width, thickness));
        // The line is centred half an x-height above the baseline, through the middle of the small
        // letters.
        if (entry->decoration & litehtml::font_decoration_linethrough)
            context.fillRect(Rect::make(pos.x, baseline - entry->xHeight / 2 - thickness / 2, pos.width, thickness));
        if (entry->decoration & litehtml::font_decoration_overline)
            context.fillRect(Rect::make(pos.x, pos.y, pos.width, thickness));
    });
}

// 96 pixels to 72 points, so 12 points are 16 pixels; get_media_features reports the matching
// resolution.
int HtmlContainer::pt_to_px(int pt) const { return int(std::lround(pt * 4.0 / 3.0)); }

// Tries the marker's picture first, then its number or letter, then a shape. A picture that is not
// there falls through to the marker the list style names, so the item does not lose its marker.
void HtmlContainer::draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) {
    ++drawOperations_;
    auto& context = contextOf(hdc);
    const Rect box = rectOf(marker.pos);
    clipped(context, [&] {
        if (!marker.image.empty()) {
            if (auto image = owner_.imageFor(imageURL(marker.image.c_str(), marker.baseurl))) {
                context.drawImage(*image, box);
                return;
            }
        }
        const Color ink = colorOf(marker.color);
        if (auto text = markerText(marker)) {
            auto* entry = fontOf(marker.font);
            if (!entry) return;
            // The text's top is set one ascent above the bottom of the box, which puts its
            // baseline on that edge: a box from 100 to 108 and an ascent of 12 give a top of 96.
            const double width = TextLayout(*text, entry->font).size().width;
            // Numbers end where the bullet would, a little before the item's text.
            context.drawTextAtPoint(*text, Point{box.maxX() - width, box.minY() - entry->ascent + box.height()},
                                    entry->font, ink);
            return;
        }
        switch (marker.marker_type) {
            case litehtml::list_style_type_circle:
                context.setStrokeColor(ink);
                context.setLineWidth(1);
                // A stroke spreads half its width to either side of the path, so the half-pixel
                // inset keeps the 1-wide ring within the box: a box 8 wide gets a path 7 wide.
                context.strokeEllipseInRect(
                    Rect::make(box.minX() + 0.5, box.minY() + 0.5, box.width() - 1, box.height() - 1));
                break;
            case litehtml::list_style_type_square:
                context.setFillColor(ink);
                context.fillRect(box);
                break;
            case litehtml::list_style_type_none: break;
            // Of the styles that markerText leaves without a text, this is the disc.
            default:
                context.setFillColor(ink);
                context.fillEllipseInRect(box);
                break;
        }
    });
}

// Loading, measuring and drawing all build the address here, so they ask the document for the same
// picture. A base given with the reference is itself resolved by the document first, which lets a
// style sheet's relative address serve as one.
std::string HtmlContainer::imageURL(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl) const {
    std::string reference = src ? src : "";
    if (baseurl && *baseurl) return HtmlDocument::resolveAgainst(owner_.resolve(baseurl), reference);
    return owner_.resolve(reference);
}

// Asks for the picture and returns without one. Until the document has it, get_image_size answers
// 0 by 0 and the drawing calls do without it.
void HtmlContainer::load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool redraw_on_ready) {
    if (!src || !*src) return;
    owner_.requestImage(imageURL(src, baseurl));
}

void HtmlContainer::get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, litehtml::size& sz) {
    // Set before the early return, so the engine reads 0 by 0 for a missing picture or an empty
    // address and not whatever `sz` held.
    sz.width = sz.height = 0;
    if (!src || !*src) return;
    if (auto image = owner_.imageFor(imageURL(src, baseurl))) {
        sz.width = int(std::lround(image->size().width));
        sz.height = int(std::lround(image->size().height));
    }
}

// Paints the colour first and the picture over it, both inside the clip box, rounded if there is a
// radius. The horizontal radius of the top left corner is used for all four.
void HtmlContainer::draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) {
    ++drawOperations_;
    auto& context = contextOf(hdc);
    const Rect clip = rectOf(bg.clip_box);
    const double radius = bg.border_radius.top_left_x;
    clipped(context, [&] {
        // Needed besides the save in clipped(), which makes none when the stack is empty; without
        // it this clip would hold for whatever is drawn next.
        context.saveGState();
        if (radius > 0) {
            context.addPath(Path::roundedRect(clip, radius));
            context.clip();
        } else {
            context.clipToRect(clip);
        }
        if (bg.color.alpha > 0) {
            context.setFillColor(colorOf(bg.color));
            context.fillRect(clip);
        }
        auto image = bg.image.empty() ? nullptr : owner_.imageFor(imageURL(bg.image.c_str(), bg.baseurl.c_str()));
        // The sizes must be above zero: they are divisors below and the steps of both loops, which
        // would not advance by 0.
        if (image && bg.image_size.width > 0 && bg.image_size.height > 0) {
            const double w = bg.image_size.width, h = bg.image_size.height;
            const bool repeatX =
                bg.repeat == litehtml::background_repeat_repeat || bg.repeat == litehtml::background_repeat_repeat_x;
            const bool repeatY =
                bg.repeat == litehtml::background_repeat_repeat || bg.repeat == litehtml::background_repeat_repeat_y;
            double startX = bg.position_x, startY = bg.position_y;
            // Moves the first tile back to the clip's edge or just before it, in whole steps so
            // the pattern keeps its place. With the clip at 0, a width of 30 and a position of 50,
            // ceil(50 / 30) is 2, so tiles start at -10, 20, 50 and 80. A position of -70 moves
            // forward to -10 in the same way.
            if (repeatX) startX -= std::ceil((startX - clip.minX()) / w) * w;
            if (repeatY) startY -= std::ceil((startY - clip.minY()) / h) * h;
            // Without repetition the end is one tile on from the start, so the loop draws a single
            // tile in that direction.
            const double endX = repeatX ? clip.maxX() : startX + w, endY = repeatY ? clip.maxY() : startY + h;
            for (double y = startY; y < endY; y += h)
                for (double x = startX; x < endX; x += w) context.drawImage(*image, Rect::make(x, y, w, h));
        }
        context.restoreGState();
    });
}

// Draws borders as stroked lines: a single rounded outline if the four sides are alike and there
// is a radius, otherwise four straight lines. Sides that differ therefore meet in square corners
// even with a radius set.
void HtmlContainer::draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders,
                                 const litehtml::position& draw_pos, bool root) {
    ++drawOperations_;
    auto& context = contextOf(hdc);
    const Rect box = rectOf(draw_pos);
    auto visible = [](const litehtml::border& b) {
        return b.width > 0 && b.style != litehtml::border_style_none && b.style != litehtml::border_style_hidden;
    };
    // Lengths follow the width: a dotted side 2 wide is 2 on and 2 off, a dashed one 6 on and 4
    // off. The empty list means an unbroken line, which the remaining visible styles get too.
    auto dashFor = [](const litehtml::border& b) -> std::vector<double> {
        if (b.style == litehtml::border_style_dotted) return {double(b.width), double(b.width)};
        if (b.style == litehtml::border_style_dashed) return {3.0 * b.width, 2.0 * b.width};
        return {};
    };
    clipped(context, [&] {
        context.saveGState();
        const auto& t = borders.top;
        // Testing the top side for visibility is enough, as the comparisons make the others equal
        // to it in width and style.
        const bool same = visible(t) && t.width == borders.left.width && t.width == borders.right.width &&
                          t.width == borders.bottom.width && t.style == borders.left.style &&
                          t.style == borders.right.style && t.style == borders.bottom.style &&
                          sameColor(t.color, borders.left.color) && sameColor(t.color, borders.right.color) &&
                          sameColor(t.color, borders.bottom.color);
        const double radius = borders.radius.top_left_x;
        if (same && radius > 0) {
            // One rounded outline when every side is alike.
            const double w = t.width;
            context.setStrokeColor(colorOf(t.color));
            context.setLineWidth(w);
            context.setLineDash(0, dashFor(t));
            // A stroke lies half on either side of its path, so the path is moved in by half the
            // width to fill the border exactly. For a box 100 wide, a border of 4 and a radius of
            // 10, it runs from 2 to 98 with a radius of 8.
            context.addPath(
                Path::roundedRect(Rect::make(box.minX() + w / 2, box.minY() + w / 2, box.width() - w, box.height() - w),
                                  std::max(0.0, radius - w / 2)));
            context.strokePath();
        } else {
            // Each side along the middle of its width.
            struct Side {
                const litehtml::border& border;
                Point from, to;
            };
            const double top = t.width / 2.0, bottom = borders.bottom.width / 2.0;
            const double left = borders.left.width / 2.0, right = borders.right.width / 2.0;
            const Side sides[] = {
                {t, {box.minX(), box.minY() + top}, {box.maxX(), box.minY() + top}},
                {borders.bottom, {box.minX(), box.maxY() - bottom}, {box.maxX(), box.maxY() - bottom}},
                {borders.left, {box.minX() + left, box.minY()}, {box.minX() + left, box.maxY()}},
                {borders.right, {box.maxX() - right, box.minY()}, {box.maxX() - right, box.maxY()}},
            };
            // The lines run the full length of the box and overlap in the corners, where the left
            // and right sides, being drawn last, cover the top and bottom.
            for (const auto& side : sides) {
                if (!visible(side.border)) continue;
                context.setStrokeColor(colorOf(side.border.color));
                context.setLineWidth(side.border.width);
                // Set for each side, even when empty, so that the dashes of one side do not carry
                // over to the next.
                context.setLineDash(0, dashFor(side.border));
                context.beginPath();
                context.moveTo(side.from);
                context.lineTo(side.to);
                context.strokePath();
            }
        }
        context.restoreGState();
    });
}

void HtmlContainer::set_caption(const litehtml::tchar_t* caption) { owner_.title_ = caption ? caption : ""; }

// An empty base leaves the present one in place. The address is resolved before it is stored, so a
// relative base becomes a full one where the document can complete it.
void HtmlContainer::set_base_url(const litehtml::tchar_t* base_url) {
    if (base_url && *base_url) owner_.baseURL_ = owner_.resolve(base_url);
}

// Opens nothing: it leaves the resolved target in clicked_ for the code that passed the click to
// the engine. A link without an address changes nothing, so an earlier target would still be
// there.
void HtmlContainer::on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr& el) {
    if (url && *url) clicked_ = owner_.resolve(url);
}

void HtmlContainer::transform_text(litehtml::tstring& text, litehtml::text_transform tt) {
    // For an empty text the capitalizing case would step one byte past the end, and substr would
    // throw.
    if (text.empty()) return;
    // GLib works on whole characters, not bytes, and answers a new string that has to be copied
    // and freed. The result can be longer than the input: "ß" becomes "SS".
    auto convert = [](const std::string& part, bool upper) {
        gchar* converted =
            upper ? g_utf8_strup(part.c_str(), gssize(part.size())) : g_utf8_strdown(part.c_str(), gssize(part.size()));
        std::string result = converted ? converted : part;
        g_free(converted);
        return result;
    };
    switch (tt) {
        case litehtml::text_transform_uppercase: text = convert(text, true); break;
        case litehtml::text_transform_lowercase: text = convert(text, false); break;
        case litehtml::text_transform_capitalize: {
            // The engine hands over one word at a time: its first letter up.
            size_t first = size_t(g_utf8_next_char(text.c_str()) - text.c_str());
            // The first letter may take several bytes: in "élan" it takes 2, so the text is split
            // into "é" and "lan" and becomes "Élan". The rest keeps its case.
            text = convert(text.substr(0, first), true) + text.substr(first);
            break;
        }
        case litehtml::text_transform_none: break;
    }
}

// Puts a clip on the stack without touching a context; clipped() applies it to the drawings that
// follow, until del_clip takes it off. A direction marked as not valid is opened to a million
// either way, so the clip then limits the other one alone.
void HtmlContainer::set_clip(const litehtml::position& pos, const litehtml::border_radiuses& bdr_radius, bool valid_x,
                             bool valid_y) {
    constexpr double kUnbounded = 1e6;
    Rect rect = rectOf(pos);
    if (!valid_x) rect = Rect::make(-kUnbounded, rect.minY(), 2 * kUnbounded, rect.height());
    if (!valid_y) rect = Rect::make(rect.minX(), -kUnbounded, rect.width(), 2 * kUnbounded);
    clips_.push_back(Clip{rect, double(bdr_radius.top_left_x)});
}

void HtmlContainer::del_clip() {
    // The test lets a del_clip without a matching set_clip pass, as popping an empty vector is
    // undefined.
    if (!clips_.empty()) clips_.pop_back();
}

// Runs `draw` inside all clips on the stack, so what shows lies within every one of them. They are
// applied anew for each drawing and taken back by the restore, which lets the engine change the
// stack between two drawings without the context's saved states having to match it.
void HtmlContainer::clipped(GraphicsContext& context, const std::function<void()>& draw) const {
    if (clips_.empty()) {
        // No state is saved on this path, so colours and line widths that `draw` sets stay in the
        // context. Drawings have to set what they need and not count on what was there.
        draw();
        return;
    }
    context.saveGState();
    for (const auto& clip : clips_) {
        if (clip.radius > 0) {
            context.addPath(Path::roundedRect(clip.rect, clip.radius));
            context.clip();
        } else {
            context.clipToRect(clip.rect);
        }
    }
    draw();
    context.restoreGState();
}

// The window starts at 0, 0 whatever part of the page shows. Fixed elements are drawn from this
// corner.
void HtmlContainer::get_client_rect(litehtml::position& client) const {
    client = litehtml::position(0, 0, int(std::lround(viewport_.width)), int(std::lround(viewport_.height)));
}

// Describes a colour screen as large as the viewport, for the page's media queries. Device and
// window sizes are the same, so queries on either give the same answer.
void HtmlContainer::get_media_features(litehtml::media_features& media) const {
    media.type = litehtml::media_type_screen;
    media.width = media.device_width = int(std::lround(viewport_.width));
    media.height = media.device_height = int(std::lround(viewport_.height));
    media.color = 8;
    media.color_index = 256;
    media.monochrome = 0;
    media.resolution = 96;
}

// Every page is taken to be in English with no region, whatever language it declares.
void HtmlContainer::get_language(litehtml::tstring& language, litehtml::tstring& culture) const {
    language = "en";
    culture = "";
}

}  // namespace platform
