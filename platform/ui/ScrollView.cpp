#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/PresentationAnimator.h"
#include "platform/ui/Screen.h"

namespace platform {

std::shared_ptr<ScrollView> ScrollView::create(Rect frame) { return std::make_shared<ScrollView>(frame); }

ScrollView::ScrollView(Rect frame) : View(frame) { setClipsToBounds(true); }

Point ScrollView::minimumContentOffset() const { return Point{-contentInset_.left, -contentInset_.top}; }

Point ScrollView::maximumContentOffset() const {
    // (The content's size as the view answers it: a table works its out when asked.)
    const Point min = minimumContentOffset();
    const Size size = contentSize();
    return Point{std::max(min.x, size.width + contentInset_.right - bounds().width()),
                 std::max(min.y, size.height + contentInset_.bottom - bounds().height())};
}

Point ScrollView::clamped(Point offset) const {
    Point min = minimumContentOffset(), max = maximumContentOffset();
    return Point{std::clamp(offset.x, min.x, max.x), std::clamp(offset.y, min.y, max.y)};
}

void ScrollView::setContentOffset(Point offset, bool animated) {
    // An offset set from outside the deceleration's steps takes the content out of it.
    if (decelerationTimer_ && !steppingDeceleration_) endDeceleration();
    Rect b = bounds();
    bool changed = b.origin.x != offset.x || b.origin.y != offset.y;
    const auto from = PresentationAnimator::modelValues(*this);
    if (changed) {
        b.origin = offset;
        setBounds(b);
        setNeedsLayout();
        didScroll();
        if (auto d = delegate()) d->scrollViewDidScroll(*this);
    }
    if (animated && changed) {
        // A shown window scrolls there over the animation's time.
        PresentationAnimator::shared()->animateFrom(*this, from, scrollAnimationDuration, TimingCurve::EaseInOut);
        unsigned long long generation = ++scrollGeneration_;
        std::weak_ptr<ScrollView> weak = self<ScrollView>();
        dispatchAfter(scrollAnimationDuration, [weak, generation] {
            auto me = weak.lock();
            if (!me || me->scrollGeneration_ != generation) return;
            if (auto d = me->delegate()) d->scrollViewDidEndScrollingAnimation(*me);
        });
    }
}

void ScrollView::scrollRectToVisible(Rect rect, bool animated) {
    Rect b = bounds();
    double visibleW = b.width() - contentInset_.left - contentInset_.right;
    double visibleH = b.height() - contentInset_.top - contentInset_.bottom;
    Point offset = b.origin;
    double visibleMinY = offset.y + contentInset_.top, visibleMaxY = visibleMinY + visibleH;
    if (rect.minY() < visibleMinY || rect.height() > visibleH) offset.y = rect.minY() - contentInset_.top;
    else if (rect.maxY() > visibleMaxY)
        offset.y = rect.maxY() - visibleH - contentInset_.top;
    double visibleMinX = offset.x + contentInset_.left, visibleMaxX = visibleMinX + visibleW;
    if (rect.minX() < visibleMinX || rect.width() > visibleW) offset.x = rect.minX() - contentInset_.left;
    else if (rect.maxX() > visibleMaxX)
        offset.x = rect.maxX() - visibleW - contentInset_.left;
    setContentOffset(clamped(offset), animated);
}

void ScrollView::beginDragging() {
    if (!scrollEnabled_) return;
    auto keep = self<ScrollView>();
    stopDecelerating();
    dragging_ = true;
    decelerating_ = false;
    if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
}

void ScrollView::dragBy(Point delta) {
    if (!dragging_) return;
    Point offset = contentOffset();
    setContentOffset(clamped(Point{offset.x - delta.x, offset.y - delta.y}));
}

void ScrollView::endDragging(Point velocity) {
    if (!dragging_) return;
    auto keep = self<ScrollView>();
    Point target = contentOffset();
    if (pagingEnabled_ && bounds().width() > 0 && bounds().height() > 0) {
        // The nearest page; a flick goes on to the next page its way, however little it moved.
        auto page = [](double at, double size, double speed) {
            const double pages = at / size;
            if (speed > flickVelocity) return std::ceil(pages - 1e-6) * size;
            if (speed < -flickVelocity) return std::floor(pages + 1e-6) * size;
            return std::round(pages) * size;
        };
        target =
            clamped(Point{page(target.x, bounds().width(), velocity.x), page(target.y, bounds().height(), velocity.y)});
    } else if (std::hypot(velocity.x, velocity.y) >= minimumDecelerationVelocity) {
        // Where the content comes to rest: the speed falls as rate^milliseconds, so the way still to go is
        // the speed over the fall's exponent (whole points, within the content).
        const double fall = -1000 * std::log(decelerationRate);
        target = clamped(Point{std::round(target.x + velocity.x / fall), std::round(target.y + velocity.y / fall)});
    }
    const Point requested = target;
    if (auto d = delegate()) d->scrollViewWillEndDragging(*this, velocity, target);
    dragging_ = false;
    bool decelerate = target.x != contentOffset().x || target.y != contentOffset().y;
    if (auto d = delegate()) d->scrollViewDidEndDragging(*this, decelerate);
    if (!decelerate) return;
    decelerating_ = true;
    if (auto d = delegate()) d->scrollViewWillBeginDecelerating(*this);
    if (!pagingEnabled_) {
        // The content glides there along the exponential fall (a delegate's own target too), a step each
        // tick of the run loop's clock, at the speed it was let go with when the delegate kept the target.
        decelerationStart_ = contentOffset();
        decelerationEnd_ = decelerationRest_ = clamped(target);
        if (target.x == requested.x && target.y == requested.y) {
            const double fall = -1000 * std::log(decelerationRate);
            decelerationEnd_ =
                Point{decelerationStart_.x + velocity.x / fall, decelerationStart_.y + velocity.y / fall};
        }
        decelerationBegan_ = Clock::current()->now();
        // A shown window draws frames on the display's beat while the content moves.
        PresentationAnimator::shared()->noteDrawingChangesUntil(decelerationBegan_ + 2 * decelerationStepInterval);
        ++scrollGeneration_;
        std::weak_ptr<ScrollView> weak = self<ScrollView>();
        decelerationTimer_ = Timer::scheduled(
            decelerationStepInterval, true,
            [weak](Timer&) {
                if (auto me = weak.lock()) me->stepDeceleration();
            },
            weak);
        return;
    }
    auto from = PresentationAnimator::modelValues(*this);
    setContentOffset(target);
    PresentationAnimator::shared()->animateFrom(*this, from, scrollAnimationDuration, TimingCurve::EaseOut);
    unsigned long long generation = ++scrollGeneration_;
    std::weak_ptr<ScrollView> weak = self<ScrollView>();
    dispatchAfter(scrollAnimationDuration, [weak, generation] {
        auto me = weak.lock();
        if (!me || me->scrollGeneration_ != generation) return;
        me->decelerating_ = false;
        if (auto d = me->delegate()) d->scrollViewDidEndDecelerating(*me);
    });
}

void ScrollView::stepDeceleration() {
    auto keep = self<ScrollView>();
    if (!scrollEnabled_) {
        endDeceleration();
        return;
    }
    const double now = Clock::current()->now(), elapsed = now - decelerationBegan_;
    const double left = std::pow(decelerationRate, elapsed * 1000);  // the part of the way still to go
    const Point rest = decelerationRest_;
    Point at = clamped(Point{decelerationEnd_.x - (decelerationEnd_.x - decelerationStart_.x) * left,
                             decelerationEnd_.y - (decelerationEnd_.y - decelerationStart_.y) * left});
    // At rest once less than half a point is left on each axis, or the content met its edge there.
    auto done = [](double a, double r, double end) { return a == r || std::fabs(end - a) < 0.5; };
    const bool resting = done(at.x, rest.x, decelerationEnd_.x) && done(at.y, rest.y, decelerationEnd_.y);
    if (resting) at = rest;
    steppingDeceleration_ = true;
    setContentOffset(at);
    steppingDeceleration_ = false;
    if (resting) endDeceleration();
    else
        PresentationAnimator::shared()->noteDrawingChangesUntil(now + 2 * decelerationStepInterval);
}

void ScrollView::endDeceleration() {
    if (!decelerationTimer_) return;
    auto keep = self<ScrollView>();
    decelerationTimer_->invalidate();
    decelerationTimer_.reset();
    decelerating_ = false;
    if (auto d = delegate()) d->scrollViewDidEndDecelerating(*this);
}

bool ScrollView::stopDecelerating() {
    if (!decelerationTimer_) return false;
    // Held on the screen's pixel grid, so what it shows stays sharp while it stands.
    const double scale = std::max(1.0, Screen::mainScreen()->scale());
    const Point at = contentOffset();
    steppingDeceleration_ = true;
    setContentOffset(clamped(Point{std::round(at.x * scale) / scale, std::round(at.y * scale) / scale}));
    steppingDeceleration_ = false;
    endDeceleration();
    return true;
}

bool ScrollView::canScrollWithWheel(Point delta) const {
    if (!scrollEnabled_) return false;
    Point offset = contentOffset(), min = minimumContentOffset(), max = maximumContentOffset();
    // The content moves against the finger: a finger moving down (delta.y > 0) shows what lies above.
    auto can = [](double d, double at, double low, double high) {
        if (d > 0) return at > low + 0.5;
        if (d < 0) return at < high - 0.5;
        return false;
    };
    return can(delta.x, offset.x, min.x, max.x) || can(delta.y, offset.y, min.y, max.y);
}

std::shared_ptr<ScrollView> ScrollView::wheelTarget(View& view, Point delta) {
    for (View* v = &view; v; v = v->superviewPointer())
        if (auto* s = dynamic_cast<ScrollView*>(v); s && s->canScrollWithWheel(delta)) return s->self<ScrollView>();
    return nullptr;
}

void ScrollView::scrollWithWheel(Point delta) {
    if (!scrollEnabled_) return;
    auto keep = self<ScrollView>();
    if (dragging_) {
        // A finger already drags the content: the wheel moves it along within that drag.
        dragBy(delta);
        return;
    }
    if (pagingEnabled_) {
        // A page in the turn's direction: dragged past the half, then settled on the page as after a flick.
        Size size = bounds().size;
        delta = Point{delta.x == 0 ? 0 : std::copysign(size.width * 0.6, delta.x),
                      delta.y == 0 ? 0 : std::copysign(size.height * 0.6, delta.y)};
    }
    beginDragging();
    dragBy(delta);
    endDragging();
}

}  // namespace platform
