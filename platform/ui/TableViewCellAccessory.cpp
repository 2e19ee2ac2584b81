/*
 * Draws a row's accessory mark with strokes and fills in a single colour. The setters ask for a
 * redraw when a value really changes; drawRect then takes its geometry from markRect, which
 * anchors the mark to the right margin and centres it vertically, and leaves early when that
 * rectangle is empty.
 */
#include "platform/ui/TableViewCellAccessory.h"

#include "platform/graphics/GraphicsContext.h"

namespace platform {

namespace {
constexpr double kAccessoryCheckWidth = 14, kAccessoryCheckHeight = 11;
constexpr double kAccessoryInfoSize = 22, kAccessoryInfoGap = 10;
}  // namespace

std::shared_ptr<TableViewCellAccessory> TableViewCellAccessory::create(TableViewCellAccessoryType type) {
    return std::make_shared<TableViewCellAccessory>(type);
}

TableViewCellAccessory::TableViewCellAccessory(TableViewCellAccessoryType type)
    : View(Rect::make(0, 0, TableViewCell::accessoryWidth, 44)), type_(type) {
    setOpaque(false);
    setUserInteractionEnabled(false);
}

void TableViewCellAccessory::setType(TableViewCellAccessoryType type) {
    // The row passes type and colour on each layout that shows the accessory, so the equality
    // tests here and in setColor spare needless redraws.
    if (type == type_) return;
    type_ = type;
    setNeedsDisplay();
}

void TableViewCellAccessory::setColor(Color color) {
    if (color == color_) return;
    color_ = color;
    setNeedsDisplay();
}

Rect TableViewCellAccessory::markRect() const {
    const Rect b = bounds();
    // In a strip 33 wide and 44 high this is 18, so the chevron covers 10 to 18 across and 15.5 to
    // 28.5 down, and the checkmark 4 to 18 across.
    const double right = b.maxX() - kRightMargin;
    switch (type_) {
        case TableViewCellAccessoryType::DisclosureIndicator:
            return Rect::make(right - kChevronWidth, b.midY() - kChevronHeight / 2, kChevronWidth, kChevronHeight);
        case TableViewCellAccessoryType::Checkmark:
            return Rect::make(right - kAccessoryCheckWidth, b.midY() - kAccessoryCheckHeight / 2, kAccessoryCheckWidth,
                              kAccessoryCheckHeight);
        case TableViewCellAccessoryType::DetailDisclosureButton: {
            const double width = kAccessoryInfoSize + kAccessoryInfoGap + kChevronWidth;
            return Rect::make(right - width, b.midY() - kAccessoryInfoSize / 2, width, kAccessoryInfoSize);
        }
        case TableViewCellAccessoryType::None: break;
    }
    // Zero width is the signal for no mark, which drawRect tests for.
    return Rect::make(right, b.midY(), 0, 0);
}

void TableViewCellAccessory::drawRect(GraphicsContext& context, Rect) {
    const Rect mark = markRect();
    if (mark.width() <= 0) return;
    context.saveGState();
    context.setStrokeColor(color_);
    context.setFillColor(color_);
    context.setLineCap(LineCap::Round);
    context.setLineJoin(LineJoin::Round);
    // The inset of 1 is half the line width, so the round caps and the round tip stay inside the
    // given rectangle.
    auto chevron = [&](Rect r) {
        context.setLineWidth(2);
        context.beginPath();
        context.moveTo(Point{r.minX() + 1, r.minY() + 1});
        context.lineTo(Point{r.maxX() - 1, r.midY()});
        context.lineTo(Point{r.minX() + 1, r.maxY() - 1});
        context.strokePath();
    };
    switch (type_) {
        case TableViewCellAccessoryType::DisclosureIndicator: chevron(mark); break;
        case TableViewCellAccessoryType::Checkmark:
            context.setLineWidth(2.5);
            context.beginPath();
            context.moveTo(Point{mark.minX() + 1, mark.midY()});
            // The stroke turns at 38% of the width: for a mark 14 wide, 5.32 from its left edge,
            // giving a short arm down and a long one up.
            context.lineTo(Point{mark.minX() + mark.width() * 0.38, mark.maxY() - 1});
            context.lineTo(Point{mark.maxX() - 1, mark.minY() + 1});
            context.strokePath();
            break;
        case TableViewCellAccessoryType::DetailDisclosureButton: {
            // Insetting by half the 1.5 line makes the ring's outer edge meet the square of 22.
            const Rect ring =
                Rect::make(mark.minX() + 0.75, mark.minY() + 0.75, kAccessoryInfoSize - 1.5, kAccessoryInfoSize - 1.5);
            context.setLineWidth(1.5);
            context.strokeEllipseInRect(ring);
            const double c = mark.minX() + kAccessoryInfoSize / 2;
            // The dot spans 5.2 to 8 below the top and the stem 9.5 to 16.5, both centred on the
            // ring.
            context.fillEllipseInRect(Rect::make(c - 1.4, mark.minY() + 5.2, 2.8, 2.8));
            context.fillRect(Rect::make(c - 1, mark.minY() + 9.5, 2, 7));
            chevron(Rect::make(mark.maxX() - kChevronWidth, mark.midY() - kChevronHeight / 2, kChevronWidth,
                               kChevronHeight));
            break;
        }
        case TableViewCellAccessoryType::None: break;
    }
    context.restoreGState();
}

}  // namespace platform
