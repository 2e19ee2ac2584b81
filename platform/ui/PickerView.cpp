/*
 * Keeps a selected row per component and draws the components as wheels at rest. Row counts are
 * cached: a reload only marks them stale, and ensureCounts asks the data source again when a
 * count, a selection or a drawing next needs them. Code that reads rowCounts_ or selected_
 * directly must therefore go through numberOfComponents or numberOfRowsInComponent first. Drawing
 * turns the components into Wheel values, which the static drawWheels paints without knowing about
 * the picker.
 */
#include "platform/ui/PickerView.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextLayout.h"

namespace platform {

namespace {
const Color kPickerFace = Color::white(1);
const Color kPickerSelectedText = Color::black();
const Color kPickerOtherText = Color::white(0.45);  // 4.6:1 on the face
const Color kPickerIndicator = Color::white(0.75);
constexpr double kPickerFontSize = 20;
constexpr double kPickerSidePadding = 8;

void pickerChanged(View& view) { view.setNeedsDisplay(); }
}  // namespace

std::shared_ptr<PickerView> PickerView::create(Rect frame) { return std::make_shared<PickerView>(frame); }

PickerView::PickerView(Rect frame) : View(frame) {}

void PickerView::setDataSource(std::weak_ptr<PickerViewDataSource> dataSource) {
    dataSource_ = std::move(dataSource);
    reloadAllComponents();
}

void PickerView::setShowsSelectionIndicator(bool shows) {
    showsSelectionIndicator_ = shows;
    pickerChanged(*this);
}

void PickerView::reloadAllComponents() {
    countsValid_ = false;
    pickerChanged(*this);
}

void PickerView::reloadComponent(int) {
    // One flag covers the counts of the whole picker, so reloading one component makes them all be
    // asked for again.
    countsValid_ = false;
    pickerChanged(*this);
}

void PickerView::ensureCounts() {
    if (countsValid_) return;
    // Set before the data source is called, so that a data source which queries the picker from
    // its callback does not start this again.
    countsValid_ = true;
    auto ds = dataSource();
    int components = ds ? std::max(0, ds->numberOfComponentsInPickerView(*this)) : 0;
    rowCounts_.assign(size_t(components), 0);
    // Resizing keeps the selections of components that remain and starts added ones at row 0.
    selected_.resize(size_t(components), 0);
    for (int c = 0; c < components; ++c) {
        rowCounts_[size_t(c)] = std::max(0, ds->numberOfRowsInComponent(*this, c));
        int& row = selected_[size_t(c)];
        // A selection past the new end moves to the last row: with row 9 selected and 4 rows left,
        // it becomes 3. It does not move back if the rows return later.
        row = rowCounts_[size_t(c)] == 0 ? 0 : std::clamp(row, 0, rowCounts_[size_t(c)] - 1);
    }
}

int PickerView::numberOfComponents() {
    ensureCounts();
    return int(rowCounts_.size());
}

int PickerView::numberOfRowsInComponent(int component) {
    ensureCounts();
    return component >= 0 && component < int(rowCounts_.size()) ? rowCounts_[size_t(component)] : 0;
}

int PickerView::selectedRowInComponent(int component) {
    if (numberOfRowsInComponent(component) == 0) return -1;
    return selected_[size_t(component)];
}

void PickerView::selectRow(int row, int component, bool) {
    int rows = numberOfRowsInComponent(component);
    if (rows == 0) return;
    // Rows out of range are pulled to the nearest end, so row 12 of 5 selects row 4. An unknown
    // component has 0 rows and has already returned above.
    selected_[size_t(component)] = std::clamp(row, 0, rows - 1);
    pickerChanged(*this);
}

void PickerView::userSelectRow(int row, int component) {
    // Holds the picker while the delegate runs, since the delegate may drop the last other
    // reference to it.
    auto keep = self<PickerView>();
    if (numberOfRowsInComponent(component) == 0) return;
    selectRow(row, component, true);
    // Reports the stored row, which may differ from the requested one after clamping. The delegate
    // is told even if that row was already selected.
    if (auto d = delegate()) d->didSelectRow(*this, selected_[size_t(component)], component);
}

std::string PickerView::displayedText() const {
    auto d = delegate();
    // Being const, this does not fetch counts; the text stays empty until something else has made
    // them valid.
    if (!d || !countsValid_) return "";
    std::string text;
    auto& me = const_cast<PickerView&>(*this);
    for (size_t c = 0; c < rowCounts_.size(); ++c) {
        if (rowCounts_[c] == 0) continue;
        if (!text.empty()) text += ", ";
        text += d->titleForRow(me, selected_[c], int(c));
    }
    return text;
}

}  // namespace platform

namespace platform {

Rect PickerView::selectionRect(int component) {
    const int components = numberOfComponents();
    const Rect b = bounds();
    // A component out of range gets an empty rectangle at the left edge, halfway down. Past this
    // check there is at least one component, so the division by their number below is sound.
    if (component < 0 || component >= components) return Rect::make(b.minX(), b.midY(), 0, 0);
    auto d = delegate();
    // The minimum of 1 matters because drawWheels divides by this height. With bounds of 320 by
    // 216 at the origin, two components and a height of 32, component 1 gets x 160, y 92, width
    // 160.
    const double rowHeight = std::max(1.0, d ? d->rowHeightForComponent(*this, component) : 32.0);
    const double width = b.width() / components;
    return Rect::make(b.minX() + component * width, b.midY() - rowHeight / 2, width, rowHeight);
}

void PickerView::drawRect(GraphicsContext& context, Rect) {
    auto d = delegate();
    const int components = numberOfComponents();
    std::vector<Wheel> wheels;
    for (int c = 0; c < components; ++c) {
        const int rows = rowCounts_[size_t(c)], selected = selected_[size_t(c)];
        // Row, count and delegate are captured by value, but the picker by plain pointer, which is
        // enough because the wheels are used only within this call.
        auto title = [this, d, c, rows, selected](int offset) -> std::string {
            const int row = selected + offset;
            if (!d || row < 0 || row >= rows) return "";
            return d->titleForRow(*this, row, c);
        };
        wheels.push_back(Wheel{selectionRect(c), title});
    }
    drawWheels(context, bounds(), wheels, showsSelectionIndicator_);
}

void PickerView::drawWheels(GraphicsContext& context, Rect b, const std::vector<Wheel>& wheels, bool indicator) {
    context.setFillColor(kPickerFace);
    context.fillRect(b);
    const Font font = Font::systemFont(kPickerFontSize);
    context.saveGState();
    context.clipToRect(b);
    for (const Wheel& wheel : wheels) {
        const Rect middle = wheel.middle;
        if (indicator) {
            context.setFillColor(kPickerIndicator);
            // The lines are half a unit thick and lie just inside the middle row, drawn before the
            // text.
            context.fillRect(Rect::make(middle.minX(), middle.minY(), middle.width(), 0.5));
            context.fillRect(Rect::make(middle.minX(), middle.maxY() - 0.5, middle.width(), 0.5));
        }
        if (!wheel.title) continue;
        // The rows that show, from the top edge to the bottom edge around the selected one.
        const int above = int(std::ceil((middle.minY() - b.minY()) / middle.height()));
        const int below = int(std::ceil((b.maxY() - middle.maxY()) / middle.height()));
        for (int offset = -above; offset <= below; ++offset) {
            const std::string title = wheel.title(offset);
            if (title.empty()) continue;
            const Rect rowRect = middle.offsetBy(0, offset * middle.height());
            const double width = rowRect.width() - 2 * kPickerSidePadding;
            // Measured first because the text is centred vertically by hand; the drawing call only
            // centres it horizontally.
            const double textHeight = TextLayout(title, font, width, 1, LineBreakMode::TruncateTail).size().height;
            context.drawText(title,
                             Rect::make(rowRect.minX() + kPickerSidePadding, rowRect.midY() - textHeight / 2, width,
                                        textHeight),
                             font, offset == 0 ? kPickerSelectedText : kPickerOtherText, TextAlignment::Center,
                             LineBreakMode::TruncateTail, 1);
        }
    }
    context.restoreGState();
}

}  // namespace platform
