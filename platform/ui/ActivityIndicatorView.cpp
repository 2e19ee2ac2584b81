#include "platform/ui/ActivityIndicatorView.h"

#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/PresentationAnimator.h"
#include "platform/ui/ViewDrawing.h"

namespace platform {

std::shared_ptr<ActivityIndicatorView> ActivityIndicatorView::create(ActivityIndicatorStyle style) {
    return std::make_shared<ActivityIndicatorView>(style);
}

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorStyle style) : style_(style) {
    Size size = sizeThatFits({});
    setFrame(Rect::make(0, 0, size.width, size.height));
    setHidden(true);
    setUserInteractionEnabled(false);
    setOpaque(false);
}

void ActivityIndicatorView::setStyle(ActivityIndicatorStyle style) {
    style_ = style;
    Rect f = frame();
    Size size = sizeThatFits({});
    setFrame(Rect::make(f.origin.x, f.origin.y, size.width, size.height));
    setNeedsDisplay();
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides) {
    hidesWhenStopped_ = hides;
    if (!animating_) setHidden(hides);
}

void ActivityIndicatorView::startAnimating() {
    animating_ = true;
    setHidden(false);
    setNeedsDisplay();
}

void ActivityIndicatorView::stopAnimating() {
    animating_ = false;
    if (hidesWhenStopped_) setHidden(true);
    setNeedsDisplay();
}

Size ActivityIndicatorView::sizeThatFits(Size) const {
    return style_ == ActivityIndicatorStyle::WhiteLarge ? Size{37, 37} : Size{20, 20};
}

// Twelve spokes around the centre. In a picture: fading from the top spoke clockwise. In a shown window, while
// the spinner animates, the brightest spoke steps on clockwise by one spoke every twelfth of a second, the
// others fading behind it.
void ActivityIndicatorView::draw(GraphicsContext& context, Rect shown) {
    View::draw(context, shown);
    Rect b = drawing::localBounds(*this);
    const double size = std::min(b.width(), b.height());
    if (size <= 0) return;
    int step = 0;
    bool turning = false;
    if (auto animator = PresentationAnimator::shared(); animator->isEnabled() && isAnimating()) {
        constexpr double kStepsPerSecond = 12;
        const double steps = Clock::current()->now() * kStepsPerSecond;
        step = static_cast<int>(std::fmod(std::floor(steps), 12.0));
        turning = true;
        // The next step changes the picture: frames go on past it (the frame that shows it asks again).
        animator->noteDrawingChangesUntil((std::floor(steps) + 1.5) / kStepsPerSecond);
    }
    Color c0 = color().value_or(style() == ActivityIndicatorStyle::Gray ? Color::white(0.45) : Color::white(1));
    const Point centre{b.midX(), b.midY()};
    const double outer = size / 2, inner = size * 0.22;
    context.saveGState();
    context.setLineCap(LineCap::Round);
    context.setLineWidth(std::max(1.5, size * 0.085));
    for (int spoke = 0; spoke < 12; ++spoke) {
        const double angle = (spoke + step) * M_PI / 6 - M_PI / 2;
        Color c = c0;
        c.alpha *= 1.0 - (turning ? (12 - spoke) % 12 : spoke) * 0.07;
        context.setStrokeColor(c);
        context.beginPath();
        context.moveTo(Point{centre.x + inner * std::cos(angle), centre.y + inner * std::sin(angle)});
        context.lineTo(Point{centre.x + (outer - 1) * std::cos(angle), centre.y + (outer - 1) * std::sin(angle)});
        context.strokePath();
    }
    context.restoreGState();
}

}  // namespace platform
