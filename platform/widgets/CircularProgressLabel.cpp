/*
 * Draws a progress ring whose value is worked out from the clock whenever it is read, not stepped
 * by a timer. During an animation progress_ already holds the target, while animation_ holds what
 * is needed to compute the value of the moment. A delayed call ends the animation, and any new
 * progress setting ends it early; both go through endAnimation, which reports to the completion.
 */
#include "platform/widgets/CircularProgressLabel.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/ui/PresentationAnimator.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/GraphicsContext.h"

namespace platform {

std::shared_ptr<CircularProgressLabel> CircularProgressLabel::create(Rect frame) {
    return std::make_shared<CircularProgressLabel>(frame);
}

CircularProgressLabel::CircularProgressLabel(Rect frame) : Label(frame) { setTextAlignment(TextAlignment::Center); }

double CircularProgressLabel::progress() const {
    if (!animation_) return progress_;
    const Animation& a = *animation_;
    double now = Clock::current()->now();
    if (now <= a.start) return a.from;
    if (a.duration <= 0 || now >= a.start + a.duration) return a.to;
    // From 0.2 to 0.8 over 2 seconds, half a second in: 0.2 + 0.6 * 0.5 / 2 = 0.35.
    return a.from + (a.to - a.from) * (now - a.start) / a.duration;
}

void CircularProgressLabel::setProgress(double progress) {
    // The old animation's completion runs inside this call, before the new value is stored.
    endAnimation(false);
    progress_ = std::clamp(progress, 0.0, 1.0);
    setNeedsDisplay();
}

void CircularProgressLabel::setProgressLinear(double progress, double duration, double delay, Completion completion) {
    // Must be read before endAnimation drops the running animation; afterwards progress() would
    // return that animation's target and the arc would jump.
    double from = this->progress();
    endAnimation(false);
    progress_ = std::clamp(progress, 0.0, 1.0);
    unsigned long long generation = ++generation_;
    animation_ = Animation{from,
                           progress_,
                           Clock::current()->now() + std::max(0.0, delay),
                           std::max(0.0, duration),
                           generation,
                           std::move(completion)};
    std::weak_ptr<CircularProgressLabel> weak = self<CircularProgressLabel>();
    // The call can't be withdrawn here, so it checks the generation: one left from a replaced
    // animation finds another number, or no animation, and does nothing. The weak pointer keeps it
    // from prolonging the label's life.
    dispatchAfter(std::max(0.0, delay) + std::max(0.0, duration), [weak, generation] {
        auto me = weak.lock();
        if (me && me->animation_ && me->animation_->generation == generation) me->endAnimation(true);
    });
    setNeedsDisplay();
}

void CircularProgressLabel::endAnimation(bool finished) {
    if (!animation_) return;
    // Moved out and the animation cleared before the callback runs, so the callback sees the label
    // at rest and may start a new animation.
    auto completion = std::move(animation_->completion);
    animation_.reset();
    setNeedsDisplay();
    if (completion) completion(finished);
}

double CircularProgressLabel::progressEndDegree() const {
    return startDegree_ + (endDegree_ - startDegree_) * progress();
}

void CircularProgressLabel::drawRect(GraphicsContext& context, Rect) {
    // Moving: the arc changes with the clock until the animation's end.
    if (animation_) PresentationAnimator::shared()->noteDrawingChangesUntil(animation_->start + animation_->duration);
    Rect b = bounds();
    Point centre{b.midX(), b.midY()};
    // Half the wider stroke is taken off so that the ring stays within the bounds: 100 by 80
    // points with widths 5 and 10 gives 40 - 5 = 35.
    double r = std::max(0.0, std::min(b.width(), b.height()) / 2 - std::max(trackWidth_, progressWidth_) / 2);
    // Angle zero points right, so 90 degrees are subtracted to start at the top.
    auto radians = [](double degrees) { return (degrees - 90) * M_PI / 180; };
    context.setLineCap(roundedCorners_ ? LineCap::Round : LineCap::Butt);
    if (trackWidth_ > 0) {
        context.setLineWidth(trackWidth_);
        context.setStrokeColor(trackColor_);
        context.addArc(centre, r, radians(startDegree_), radians(endDegree_), true);
        context.strokePath();
    }
    double reach = progressEndDegree();
    // With no progress the arc has no length and is skipped, so round caps can't leave a dot at
    // the start.
    if (progressWidth_ > 0 && reach != startDegree_) {
        context.setLineWidth(progressWidth_);
        context.setStrokeColor(progressColor_);
        context.addArc(centre, r, radians(startDegree_), radians(reach), true);
        context.strokePath();
    }
}

}  // namespace platform
