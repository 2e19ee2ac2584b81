/*
 * Declares a spinner view whose look and run state are plain fields: the setters and the start and
 * stop calls change them, and draw renders from them. A new indicator is stopped, in the white
 * style, with hiding switched on.
 */
#pragma once
#include <memory>
#include <optional>

#include "platform/ui/View.h"

namespace platform {

enum class ActivityIndicatorStyle { WhiteLarge, White, Gray };

// A spinner: 37 points for the large style, 20 otherwise. Hidden while stopped when hidesWhenStopped.
class ActivityIndicatorView : public View {
public:
    static std::shared_ptr<ActivityIndicatorView> create(ActivityIndicatorStyle style = ActivityIndicatorStyle::White);
    explicit ActivityIndicatorView(ActivityIndicatorStyle style = ActivityIndicatorStyle::White);

    ActivityIndicatorStyle style() const { return style_; }
    void setStyle(ActivityIndicatorStyle style);
    std::optional<Color> color() const { return color_; }
    // Passing nullopt takes a colour set earlier away again. The redraw is requested even when the
    // colour stays the same.
    void setColor(std::optional<Color> color) {
        color_ = color;
        setNeedsDisplay();
    }
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool hides);
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }

    Size sizeThatFits(Size) const override;
    void draw(GraphicsContext& context, Rect shown) override;

private:
    ActivityIndicatorStyle style_;
    std::optional<Color> color_;
    bool hidesWhenStopped_ = true;
    bool animating_ = false;
};

}  // namespace platform
