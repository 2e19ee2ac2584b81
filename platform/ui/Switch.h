#pragma once
#include <memory>
#include <optional>

#include "platform/ui/Control.h"

namespace platform {

// An on/off switch (51 x 31). A tap toggles it and sends ValueChanged; setOn from code sends nothing.
class Switch : public Control {
public:
    static std::shared_ptr<Switch> create(Rect frame = {});
    explicit Switch(Rect frame = {});

    bool isOn() const { return on_; }
    void setOn(bool on, bool animated = false) {
        on_ = on;
        setNeedsDisplay();
    }
    std::optional<Color> onTintColor() const { return onTintColor_; }
    void setOnTintColor(std::optional<Color> color) {
        onTintColor_ = color;
        setNeedsDisplay();
    }
    std::optional<Color> thumbTintColor() const { return thumbTintColor_; }
    void setThumbTintColor(std::optional<Color> color) {
        thumbTintColor_ = color;
        setNeedsDisplay();
    }

    Size sizeThatFits(Size) const override { return Size{51, 31}; }
    std::string displayedText() const override { return on_ ? "on" : "off"; }
    // The face: a rounded track (the on tint when on, a light grey outline when off) and a white thumb at the
    // side of its state.
    void draw(GraphicsContext& context, Rect shown) override;

protected:
    void didTapInside(Point) override;

private:
    bool on_ = false;
    std::optional<Color> onTintColor_, thumbTintColor_;
};

}  // namespace platform
