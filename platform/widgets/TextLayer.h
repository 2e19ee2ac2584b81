#pragma once
#include <memory>
#include <string>

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"
#include "platform/widgets/TextStyle.h"

namespace platform {

class GraphicsContext;

// A text with its style and paddings, as plots show it for a data label. The paddings add room around the text:
// the layer is the text's fitting size plus its paddings, and the text is drawn inside them.
class TextLayer : public Object {
public:
    static std::shared_ptr<TextLayer> create(std::string text = "", TextStyle style = {});
    TextLayer(std::string text, TextStyle style) : text_(std::move(text)), textStyle_(std::move(style)) {}

    const std::string& text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }
    const TextStyle& textStyle() const { return textStyle_; }
    void setTextStyle(TextStyle style) { textStyle_ = std::move(style); }
    double paddingLeft() const { return paddingLeft_; }
    void setPaddingLeft(double padding) { paddingLeft_ = padding; }
    double paddingTop() const { return paddingTop_; }
    void setPaddingTop(double padding) { paddingTop_ = padding; }
    double paddingRight() const { return paddingRight_; }
    void setPaddingRight(double padding) { paddingRight_ = padding; }
    double paddingBottom() const { return paddingBottom_; }
    void setPaddingBottom(double padding) { paddingBottom_ = padding; }

    // The text's size on one line, without paddings.
    Size sizeThatFits() const;
    // The text's size plus the paddings.
    Size size() const;
    // Draws the layer with its top-left corner at `origin`.
    void drawAt(GraphicsContext& context, Point origin) const;

private:
    std::string text_;
    TextStyle textStyle_;
    double paddingLeft_ = 0, paddingTop_ = 0, paddingRight_ = 0, paddingBottom_ = 0;
};

}  // namespace platform
