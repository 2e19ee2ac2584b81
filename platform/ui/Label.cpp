/*
 * Holds a label's text and style and works out the single placement that draw paints. The font
 * size is settled first, because the vertical centring needs the height of the text in its final
 * font. Measuring for sizeThatFits uses the font as set, before any shrinking.
 */
#include "platform/ui/Label.h"

#include <algorithm>

#include "platform/graphics/GraphicsContext.h"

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
    // The coloured ranges belonged to the old text and must not be applied to the new one.
    attributedText_.reset();
    setNeedsDisplay();
}

void Label::setAttributedText(std::optional<AttributedString> text) {
    // Copied before the move below empties the source. Measuring and the empty checks read this
    // plain text only.
    text_ = text ? text->text : std::string();
    attributedText_ = std::move(text);
    setNeedsDisplay();
}

void Label::setFont(Font font) {
    font_ = std::move(font);
    setNeedsDisplay();
}

void Label::setNumberOfLines(int lines) {
    // Zero means no line limit, and negative counts are stored as that.
    numberOfLines_ = lines < 0 ? 0 : lines;
    setNeedsDisplay();
}

Size Label::sizeThatFits(Size size) const {
    if (text_.empty()) return Size{0, 0};
    // A one-line label ignores the offered width, so its answer is the same whatever size is
    // offered.
    double maxWidth = numberOfLines_ == 1 ? 0 : size.width;
    return measureText(text_, font_, maxWidth, numberOfLines_, lineBreakMode_);
}

std::vector<TextPlacement> Label::textPlacements() const {
    if (text_.empty()) return {};
    const double width = bounds().width(), height = bounds().height();
    Font font = font_;
    // Without a scale factor the floor is half the font size: 17 points may shrink to 8.5.
    const double minimum = font.pointSize * (minimumScaleFactor_ > 0 ? minimumScaleFactor_ : 0.5);
    if (adjustsFontSize_ && numberOfLines_ == 1 && width > 0) {
        // Shrinks the font (down to the minimum scale) until the one line fits.
        double natural = TextLayout(text_, font).size().width;
        // Scales in proportion: 20 points with a natural width of 250 in a width of 200 gives 16.
        // A natural width of 500 would give 8, which the default floor raises to 10.
        if (natural > width) font = font.withSize(std::max(minimum, font.pointSize * width / natural));
    } else if (adjustsFontSize_ && width > 0 && height > 0) {
        // Over more lines: the largest size, by half points down to the minimum scale, at which the text wraps into
        // the lines it may take within the label's height.
        const LineBreakMode wrap =
            lineBreakMode_ == LineBreakMode::CharWrap ? LineBreakMode::CharWrap : LineBreakMode::WordWrap;
        // Lays the text out with no line limit and with a wrapping mode, so the line count is what
        // the whole text needs. The 0.01 absorbs rounding in the height.
        auto fits = [&](const Font& candidate) {
            TextLayout whole(text_, candidate, width, 0, wrap, alignment_);
            return (numberOfLines_ == 0 || whole.lineCount() <= numberOfLines_) && whole.size().height <= height + 0.01;
        };
        if (!fits(font)) {
            // The steps can pass the floor, hence the clamp after the loop: 12 points with a
            // factor of 0.85 tries 11.5, 11 and 10.5, stops at 10 and uses 10.2. The floor is
            // taken even if the text does not fit there.
            double size = font.pointSize - 0.5;
            while (size > minimum && !fits(font.withSize(size))) size -= 0.5;
            font = font.withSize(std::max(minimum, size));
        }
    }
    TextPlacement text;
    text.text = text_;
    text.font = font;
    text.color = highlighted_ && highlightedTextColor_ ? *highlightedTextColor_ : textColor_;
    text.alignment = alignment_;
    text.mode = lineBreakMode_;
    text.maxLines = numberOfLines_;
    if (attributedText_) text.ranges = attributedText_->coloredRanges();
    // Labels centre their text vertically.
    TextLayout layout(text_, font, width, numberOfLines_, lineBreakMode_, alignment_);
    // Text taller than the label is cut to its height and starts at 0; text 20 high in a label of
    // 40 starts at 10.
    const double shown = std::min(layout.size().height, height);
    text.rect = Rect::make(0, (height - shown) / 2, width, shown);
    return {text};
}

void Label::draw(GraphicsContext& context, Rect shown) {
    View::draw(context, shown);
    for (const TextPlacement& text : textPlacements()) {
        if (shadowColor_) {
            TextPlacement shadow = text;
            shadow.color = *shadowColor_;
            // The ranges carry their own colours, which would show through in the shadow.
            shadow.ranges.clear();
            // Saving and restoring confines the offset to the shadow; otherwise the text itself
            // would move with it.
            context.saveGState();
            context.translate(shadowOffset_.width, shadowOffset_.height);
            context.drawText(shadow);
            context.restoreGState();
        }
        context.drawText(text);
    }
}

}  // namespace platform
