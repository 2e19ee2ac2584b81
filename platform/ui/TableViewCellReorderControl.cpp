/*
 * Paints the reorder grip as three grey bars, centred on whatever bounds the control has when
 * drawn.
 */
#include "platform/ui/TableViewCellReorderControl.h"

#include "platform/graphics/GraphicsContext.h"

namespace platform {

std::shared_ptr<TableViewCellReorderControl> TableViewCellReorderControl::create() {
    return std::make_shared<TableViewCellReorderControl>();
}

TableViewCellReorderControl::TableViewCellReorderControl() : View(Rect::make(0, 0, width, 44)) {}

void TableViewCellReorderControl::drawRect(GraphicsContext& context, Rect) {
    const Rect b = bounds();
    const double lineWidth = 18, lineHeight = 2, gap = 5;
    // Centres the stack of bars: at 38 by 44, x is 10, top is 22 - 5 - 3 = 14, and the bars start
    // at 14, 21 and 28.
    const double x = b.minX() + (b.width() - lineWidth) / 2, top = b.midY() - gap - lineHeight * 1.5;
    context.setFillColor(Color::white(0.67));
    for (int i = 0; i < 3; ++i) context.fillRect(Rect::make(x, top + i * (gap + lineHeight), lineWidth, lineHeight));
}

}  // namespace platform
