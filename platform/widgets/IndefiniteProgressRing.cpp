/*
 * Draws a ring whose turning position is computed from the clock instead of being stored. Starting
 * records a start time, currentAngle turns the time since then into an angle, and drawRect paints
 * the track and the arc at that angle. While animating, each drawing pass also tells the animator
 * that the picture will keep changing.
 */
#include "platform/widgets/IndefiniteProgressRing.h"

#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/ui/PresentationAnimator.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/graphics/GraphicsContext.h"

namespace platform {

namespace {

struct LookHolder : Object {
    IndefiniteProgressRing::Look look;
};

std::shared_ptr<LookHolder> lookHolder() {
    static SharedInstance<LookHolder> instance;
    return instance.get([] { return std::make_shared<LookHolder>(); });
}

}  // namespace

IndefiniteProgressRing::Look IndefiniteProgressRing::defaultLook() { return lookHolder()->look; }

void IndefiniteProgressRing::setDefaultLook(const Look& look) { lookHolder()->look = look; }

std::shared_ptr<IndefiniteProgressRing> IndefiniteProgressRing::create(Rect frame, double radius) {
    return std::make_shared<IndefiniteProgressRing>(frame, radius);
}

IndefiniteProgressRing::IndefiniteProgressRing(Rect frame, double radius) : View(frame), radius_(radius) {
    // The shared look is copied here, so changing it later leaves existing rings as they are.
    Look look = defaultLook();
    thickness_ = look.thickness;
    ringBackground_ = look.backgroundColor;
    foreground_ = look.foregroundColor;
    setBackgroundColor(Color::clear());
    setOpaque(false);
    setUserInteractionEnabled(false);
}

void IndefiniteProgressRing::startAnimating() {
    // A second start keeps the first start time, so a ring already turning doesn't jump back to
    // the top.
    if (!animationStart_) animationStart_ = Clock::current()->now();
}

void IndefiniteProgressRing::stopAnimating() { animationStart_.reset(); }

double IndefiniteProgressRing::currentAngle() const {
    if (!animationStart_) return 0;
    double turns = Clock::current()->now() - *animationStart_;
    // Only the fraction of a turn counts: 2.25 seconds after the start gives 0.25, an angle of
    // half pi.
    return (turns - std::floor(turns)) * 2 * M_PI;
}

void IndefiniteProgressRing::drawRect(GraphicsContext& context, Rect) {
    // Turning: the next frame shows it further on.
    if (animationStart_) PresentationAnimator::shared()->noteDrawingChangesUntil(Clock::current()->now() + 0.1);
    Rect b = bounds();
    Point centre{b.midX(), b.midY()};
    // The stroke lies inside the radius.
    double r = std::max(0.0, radius_ - thickness_ / 2);
    // With radius 20 and thickness 4, r is 18 and the stroke covers 16 to 20.
    context.setLineWidth(thickness_);
    context.setLineCap(LineCap::Butt);
    context.setStrokeColor(ringBackground_);
    context.addEllipseInRect(Rect::make(centre.x - r, centre.y - r, 2 * r, 2 * r));
    context.strokePath();
    // Arc angles count from the right-hand side, so a quarter turn is taken off to start at the
    // top.
    double start = currentAngle() - M_PI / 2;
    context.setStrokeColor(foreground_);
    context.addArc(centre, r, start, start + 1.5 * M_PI, true);
    context.strokePath();
}

}  // namespace platform
