#pragma once
#include <memory>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// The red new-item badge of a content row: a rounded bar with a white ring and a white text, placed over the
// top-right corner of the rect it sits on (the row's icon). An empty text shows nothing.
class UIBadge : public platform::View {
public:
    static std::shared_ptr<UIBadge> create(platform::Rect frame) { return std::make_shared<UIBadge>(frame); }
    explicit UIBadge(platform::Rect frame);
    ~UIBadge() override;

    // The rect the badge sits on: its top-right corner and its width (the height is not used).
    void setRect(platform::Rect rect);
    // Sizes and places the badge for the text; none or "" makes it zero-size.
    void setText(const std::string& text);
    const std::string& text() const { return text_; }
    std::shared_ptr<platform::Label> textLabel() const { return textLabel_; }
    void setTextLabel(std::shared_ptr<platform::Label> label) { textLabel_ = std::move(label); }
    platform::Color color() const { return color_; }
    void setColor(platform::Color color) {
        color_ = color;
        setNeedsDisplay();
    }
    platform::Point basePoint() const { return basePoint_; }
    double baseWidth() const { return baseWidth_; }

    bool drawsContent() const override { return true; }
    void drawRect(platform::GraphicsContext& context, platform::Rect rect) override;

private:
    std::string text_;
    std::shared_ptr<platform::Label> textLabel_;
    platform::Color color_ = platform::Color::rgba(0.9, 0, 0, 1);
    platform::Point basePoint_;
    float baseWidth_ = 0;
};
