/*
 * Draws the filled circle with a white bar or cross for a row's editing style. The style picks the
 * colour, the selected state turns the delete bar, and style None draws nothing.
 */
#include "platform/ui/TableViewCellEditingControl.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/TableViewCell.h"

namespace platform {

std::shared_ptr<TableViewCellEditingControl> TableViewCellEditingControl::create() {
    return std::make_shared<TableViewCellEditingControl>();
}

TableViewCellEditingControl::TableViewCellEditingControl()
    : Control(Rect::make(0, 0, width, 44)), style_(TableViewCellEditingStyle::Delete) {}

void TableViewCellEditingControl::setEditingStyle(TableViewCellEditingStyle style) {
    style_ = style;
    setNeedsDisplay();
}

void TableViewCellEditingControl::drawRect(GraphicsContext& context, Rect) {
    if (style_ == TableViewCellEditingStyle::None) return;
    const Rect b = bounds();
    // The centre lies 2 right of the middle: at width 38 it is 21, so the circle spans 10 to 32.
    const double cx = b.minX() + b.width() / 2 + 2, cy = b.midY();
    const double r = diameter / 2;
    const bool insert = style_ == TableViewCellEditingStyle::Insert;
    context.setFillColor(insert ? Color::rgba(0.3, 0.85, 0.39) : Color::rgba(1, 0.23, 0.19));
    context.fillEllipseInRect(Rect::make(cx - r, cy - r, diameter, diameter));
    context.setFillColor(Color::white(1));
    // The bar lies across; a delete control whose row shows its delete button (selected) stands it upright.
    const double length = 12, thickness = 2.5;
    // Insert ignores selection and passes both tests below, which makes the cross; delete passes
    // exactly one.
    const bool upright = isSelected() && !insert;
    if (!upright || insert) context.fillRect(Rect::make(cx - length / 2, cy - thickness / 2, length, thickness));
    if (upright || insert) context.fillRect(Rect::make(cx - thickness / 2, cy - length / 2, thickness, length));
}

}  // namespace platform
