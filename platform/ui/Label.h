#pragma once
#include <optional>
#include <string>

#include "platform/graphics/Font.h"
#include "platform/graphics/TextMeasure.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/View.h"

namespace platform {

// A read-only text. Its fitted size is the pango measurement of its text in its font (TextMeasure), the
// same measurement that draws it.
class Label : public View {
public:
    static std::shared_ptr<Label> create(Rect frame = {});
    static std::shared_ptr<Label> create(const std::string& text);
    explicit Label(Rect frame = {});

    const std::string& text() const { return text_; }
    virtual void setText(std::string text);
    // Attributed text; setting it also sets `text`, setting `text` drops it.
    const std::optional<AttributedString>& attributedText() const { return attributedText_; }
    void setAttributedText(std::optional<AttributedString> text);

    const Font& font() const { return font_; }
    void setFont(Font font);
    Color textColor() const { return textColor_; }
    void setTextColor(Color color) {
        textColor_ = color;
        setNeedsDisplay();
    }
    std::optional<Color> highlightedTextColor() const { return highlightedTextColor_; }
    void setHighlightedTextColor(std::optional<Color> color) {
        highlightedTextColor_ = color;
        setNeedsDisplay();
    }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted) {
        highlighted_ = highlighted;
        setNeedsDisplay();
    }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) {
        enabled_ = enabled;
        setNeedsDisplay();
    }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment) {
        alignment_ = alignment;
        setNeedsDisplay();
    }
    // 0: as many lines as needed.
    int numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(int lines);
    LineBreakMode lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(LineBreakMode mode) {
        lineBreakMode_ = mode;
        setNeedsDisplay();
    }
    bool adjustsFontSizeToFitWidth() const { return adjustsFontSize_; }
    void setAdjustsFontSizeToFitWidth(bool adjusts) {
        adjustsFontSize_ = adjusts;
        setNeedsDisplay();
    }
    double minimumScaleFactor() const { return minimumScaleFactor_; }
    void setMinimumScaleFactor(double factor) {
        minimumScaleFactor_ = factor;
        setNeedsDisplay();
    }
    std::optional<Color> shadowColor() const { return shadowColor_; }
    void setShadowColor(std::optional<Color> color) {
        shadowColor_ = color;
        setNeedsDisplay();
    }
    Size shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(Size offset) {
        shadowOffset_ = offset;
        setNeedsDisplay();
    }

    // With one line: the text's one-line size. Otherwise the text wrapped to `size.width` (no width: one
    // line per paragraph), limited to numberOfLines lines.
    Size sizeThatFits(Size size) const override;
    std::string displayedText() const override { return text_; }
    // The text (the font shrunk to fit the width when the label asks, down to its minimum scale), centred
    // vertically in the lines that fit its height. Its shadow, when it has one, is the same placement moved by
    // shadowOffset in shadowColor, without the text's coloured ranges.
    std::vector<TextPlacement> textPlacements() const override;
    // Its texts where textPlacements puts them, each over its shadow when the label casts one.
    void draw(GraphicsContext& context, Rect shown) override;

private:
    std::string text_;
    std::optional<AttributedString> attributedText_;
    Font font_ = Font::systemFont(17);
    Color textColor_ = Color::black();
    std::optional<Color> highlightedTextColor_;
    bool highlighted_ = false;
    bool enabled_ = true;
    TextAlignment alignment_ = TextAlignment::Left;
    int numberOfLines_ = 1;
    LineBreakMode lineBreakMode_ = LineBreakMode::TruncateTail;
    bool adjustsFontSize_ = false;
    double minimumScaleFactor_ = 0;
    std::optional<Color> shadowColor_;
    Size shadowOffset_{0, -1};
};

}  // namespace platform
