/*
 * Measures a text and draws it inside its paddings: the left and top ones shift the text, and all
 * four enlarge the layer.
 */
#include "platform/widgets/TextLayer.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextMeasure.h"

namespace platform {

std::shared_ptr<TextLayer> TextLayer::create(std::string text, TextStyle style) {
    return std::make_shared<TextLayer>(std::move(text), std::move(style));
}

Size TextLayer::sizeThatFits() const {
    if (text_.empty()) return {};
    return measureText(text_, textStyle_.font());
}

Size TextLayer::size() const {
    // Empty text measures zero but the paddings still count, so an empty layer with 4 points on
    // each side is 8 by 8.
    Size text = sizeThatFits();
    return {text.width + paddingLeft_ + paddingRight_, text.height + paddingTop_ + paddingBottom_};
}

void TextLayer::drawAt(GraphicsContext& context, Point origin) const {
    if (text_.empty()) return;
    context.drawTextAtPoint(text_, {origin.x + paddingLeft_, origin.y + paddingTop_}, textStyle_.font(),
                            textStyle_.color);
}

}  // namespace platform
