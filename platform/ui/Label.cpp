#include "platform/ui/Label.h"

namespace platform {

std::shared_ptr<Label> Label::create(Rect frame) { return std::make_shared<Label>(frame); }

std::shared_ptr<Label> Label::create(const std::string& text) {
    auto label = create();
    label->setText(text);
    return label;
}

Label::Label(Rect frame) : View(frame) {
    setUserInteractionEnabled(false);
    setOpaque(false);
}

void Label::setText(std::string text) {
    text_ = std::move(text);
    attributedText_.reset();
    setNeedsDisplay();
}

void Label::setAttributedText(std::optional<AttributedString> text) {
    text_ = text ? text->text : std::string();
    attributedText_ = std::move(text);
    setNeedsDisplay();
}

void Label::setFont(Font font) {
    font_ = std::move(font);
    setNeedsDisplay();
}

void Label::setNumberOfLines(int lines) { numberOfLines_ = lines < 0 ? 0 : lines; }

Size Label::sizeThatFits(Size size) const {
    if (text_.empty()) return Size{0, 0};
    double maxWidth = numberOfLines_ == 1 ? 0 : size.width;
    return measureText(text_, font_, maxWidth, numberOfLines_, lineBreakMode_);
}

}  // namespace platform
