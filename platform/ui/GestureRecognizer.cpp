/*
 * Turns a stream of touch points into tap, pan and swipe states and sends the registered actions
 * on the way. A touch has to start with handleTouchBegan, which stores the start point and time
 * that later handlers measure against. The base handlers only record the touch and answer false;
 * the subclasses call them first, then judge the movement and report through setState, which sends
 * the actions. Tap and swipe decide on lift alone, while a pan reports from its first move.
 */
#include "platform/ui/GestureRecognizer.h"

#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/ui/View.h"

namespace platform {

void GestureRecognizer::addTarget(std::weak_ptr<void> target, Action action) {
    targets_.add(std::move(target), std::move(action));
}

void GestureRecognizer::removeTarget(const void* target) { targets_.remove(target); }

std::shared_ptr<View> GestureRecognizer::view() const { return view_ ? view_->self<View>() : nullptr; }

void GestureRecognizer::setEnabled(bool enabled) {
    enabled_ = enabled;
    // A gesture under way is dropped by a plain reset, so its targets get no Cancelled action.
    if (!enabled) reset();
}

Point GestureRecognizer::locationInView(const View* view) const {
    return view ? view->convertPointFromView(current_, nullptr) : current_;
}

bool GestureRecognizer::handleTouchBegan(Point p) {
    touching_ = true;
    start_ = current_ = p;
    startTime_ = Clock::current()->now();
    state_ = GestureRecognizerState::Possible;
    return false;
}

bool GestureRecognizer::handleTouchMoved(Point p) {
    current_ = p;
    return false;
}

bool GestureRecognizer::handleTouchEnded(Point p) {
    current_ = p;
    touching_ = false;
    return false;
}

// Sends nothing, as it bypasses setState; the points and the start time keep their last values.
void GestureRecognizer::reset() {
    touching_ = false;
    state_ = GestureRecognizerState::Possible;
}

void GestureRecognizer::setState(GestureRecognizerState state) {
    state_ = state;
    // Possible and Failed are stored silently. Recognized has the same value as Ended, so it sends
    // too.
    if (state == GestureRecognizerState::Began || state == GestureRecognizerState::Changed ||
        state == GestureRecognizerState::Ended || state == GestureRecognizerState::Cancelled)
        sendActions();
}

void GestureRecognizer::sendActions() {
    // An action may release the last outside reference to this recogniser; the local one keeps it
    // and its target list alive until the send returns.
    auto keep = self<GestureRecognizer>();
    targets_.send(*this);
}

// MARK: tap

std::shared_ptr<TapGestureRecognizer> TapGestureRecognizer::create(std::weak_ptr<void> target, Action action) {
    auto r = std::make_shared<TapGestureRecognizer>();
    r->addTarget(std::move(target), std::move(action));
    return r;
}

bool TapGestureRecognizer::handleTouchEnded(Point p) {
    GestureRecognizer::handleTouchEnded(p);
    double dx = p.x - startPoint().x, dy = p.y - startPoint().y;
    // Only the distance between start and lift counts, not the path: an offset of (6, 8) is
    // exactly 10 and still taps, (8, 8) is about 11.3 and does not.
    if (!isEnabled() || std::hypot(dx, dy) > 10) {
        reset();
        return false;
    }
    // Actions run inside this call and read the state there, so the reset has to come after it.
    setState(GestureRecognizerState::Ended);
    reset();
    return true;
}

// MARK: pan

std::shared_ptr<PanGestureRecognizer> PanGestureRecognizer::create(std::weak_ptr<void> target, Action action) {
    auto r = std::make_shared<PanGestureRecognizer>();
    r->addTarget(std::move(target), std::move(action));
    return r;
}

Point PanGestureRecognizer::translationInView(const View*) const {
    return Point{currentPoint().x - startPoint().x + offset_.x, currentPoint().y - startPoint().y + offset_.y};
}

void PanGestureRecognizer::setTranslation(Point translation, const View*) {
    // Stores the difference to the real movement, so that translationInView answers the value just
    // set. After a move from x 100 to 130, setting 0 stores -30; at x 150 the translation is then
    // 20.
    offset_ =
        Point{translation.x - (currentPoint().x - startPoint().x), translation.y - (currentPoint().y - startPoint().y)};
}

Point PanGestureRecognizer::velocityInView(const View* view) const {
    double elapsed = Clock::current()->now() - startTime();
    // Avoids dividing by zero when the clock has not advanced: a move of 30 then counts as 300 per
    // second.
    if (elapsed <= 0) elapsed = 0.1;
    Point t{currentPoint().x - startPoint().x, currentPoint().y - startPoint().y};
    return Point{t.x / elapsed, t.y / elapsed};
}

bool PanGestureRecognizer::handleTouchMoved(Point p) {
    GestureRecognizer::handleTouchMoved(p);
    if (!isEnabled()) return false;
    if (state() == GestureRecognizerState::Possible) {
        // Clears what setTranslation left from the previous gesture. It comes before the send,
        // since a Began action may set a translation of its own.
        offset_ = Point{};
        setState(GestureRecognizerState::Began);
    } else {
        setState(GestureRecognizerState::Changed);
    }
    return true;
}

bool PanGestureRecognizer::handleTouchEnded(Point p) {
    // A touch that lifts without having moved is still Possible, so it ends without any action.
    bool began = state() == GestureRecognizerState::Began || state() == GestureRecognizerState::Changed;
    GestureRecognizer::handleTouchEnded(p);
    if (!began || !isEnabled()) {
        reset();
        return false;
    }
    setState(GestureRecognizerState::Ended);
    reset();
    return true;
}

// MARK: swipe

std::shared_ptr<SwipeGestureRecognizer> SwipeGestureRecognizer::create(std::weak_ptr<void> target, Action action) {
    auto r = std::make_shared<SwipeGestureRecognizer>();
    r->addTarget(std::move(target), std::move(action));
    return r;
}

bool SwipeGestureRecognizer::handleTouchEnded(Point p) {
    GestureRecognizer::handleTouchEnded(p);
    double dx = p.x - startPoint().x, dy = p.y - startPoint().y;
    unsigned moved = 0;
    // The longer axis decides alone and a tie counts as horizontal: (60, -55) is a swipe right,
    // never also one up.
    if (std::fabs(dx) >= std::fabs(dy)) {
        if (dx >= minimumDistance) moved = SwipeRight;
        if (dx <= -minimumDistance) moved = SwipeLeft;
    } else {
        if (dy >= minimumDistance) moved = SwipeDown;
        if (dy <= -minimumDistance) moved = SwipeUp;
    }
    // The wanted directions are a bit mask: 3 accepts right (1) and left (2). A movement that is
    // too short leaves 0, which matches no mask.
    if (!isEnabled() || !(moved & direction_)) {
        reset();
        return false;
    }
    setState(GestureRecognizerState::Ended);
    reset();
    return true;
}

}  // namespace platform
