#include "platform/ui/TouchTracker.h"

#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/ui/Application.h"
#include "platform/ui/Control.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace platform {

TouchTracker::TouchTracker(std::shared_ptr<Window> window, double slop) : window_(std::move(window)), slop_(slop) {}

bool TouchTracker::began(Point start) {
    if (view_) cancelled();
    if (!window_) return false;
    auto app = Application::shared();
    if (!app->visibleAlerts().empty() || app->isIgnoringInteractionEvents()) return false;
    auto hit = window_->hitTest(start, nullptr);
    if (!hit) return false;
    // A finger on content still moving from a flick holds it there; that touch only stops it (a row under
    // it is not selected) unless it goes on to drag.
    stoppedScrolling_ = false;
    for (View* v = hit.get(); v; v = v->superviewPointer())
        if (auto* s = dynamic_cast<ScrollView*>(v)) stoppedScrolling_ = s->stopDecelerating() || stoppedScrolling_;

    // Gesture recognisers of the hit view and its ancestors; a control that acts on touches keeps the touch
    // from the recognisers of the views around it.
    recognizers_.clear();
    auto* control = dynamic_cast<Control*>(hit.get());
    // (Text inputs keep their taps too, as their own recognisers win on the platform.)
    bool controlActs =
        (control && control->isEnabled() && control->hasActionsForControlEvents(ControlEventAllEvents)) ||
        hit->canBecomeFirstResponder();
    for (View* v = hit.get(); v; v = v->superviewPointer()) {
        if (controlActs && v != hit.get()) break;
        for (auto& r : v->gestureRecognizers())
            if (r->isEnabled()) recognizers_.push_back(r);
    }
    view_ = hit;
    scroller_.reset();
    searchedScroller_ = false;
    moving_ = false;
    recognizedMove_ = false;
    start_ = previous_ = start;
    samples_.clear();
    noteSample(start, Clock::current()->now());

    touch_ = Touch{};
    touch_.view = hit;
    touch_.window = window_;
    touch_.location = touch_.previousLocation = start;
    touch_.timestamp = Clock::current()->now();
    Event event;
    event.allTouches = {touch_};
    auto keep = view_;
    auto recognizers = recognizers_;
    keep->touchesBegan({touch_}, &event);
    for (auto& r : recognizers) r->handleTouchBegan(start);
    return true;
}

void TouchTracker::moved(Point p) {
    if (!view_) return;
    if (!moving_ && slop_ > 0 && std::hypot(p.x - start_.x, p.y - start_.y) <= slop_) return;
    moving_ = true;
    auto keep = view_;
    auto recognizers = recognizers_;
    if (!searchedScroller_) {
        searchedScroller_ = true;
        // The drag goes to the innermost scroll view that moves along the drag's main direction (a table inside
        // a row of pages takes a mostly vertical drag, the pages a mostly horizontal one), else to the innermost
        // one that scrolls at all.
        const bool across = std::fabs(p.x - start_.x) > std::fabs(p.y - start_.y);
        ScrollView* first = nullptr;
        for (View* v = keep.get(); v; v = v->superviewPointer()) {
            auto* s = dynamic_cast<ScrollView*>(v);
            if (!s || !s->isScrollEnabled()) continue;
            if (!first) first = s;
            const Point low = s->minimumContentOffset(), high = s->maximumContentOffset();
            const bool moves = across ? high.x > low.x + 0.5 || s->alwaysBounceHorizontal()
                                      : high.y > low.y + 0.5 || s->alwaysBounceVertical();
            if (moves) {
                scroller_ = s->self<ScrollView>();
                break;
            }
        }
        if (!scroller_ && first) scroller_ = first->self<ScrollView>();
        if (scroller_) {
            scroller_->beginDragging();
            // A scroll view that can move the drag's way takes it before the recognisers of the views around
            // it (a screen's side-menu pan); at its end, or when it cannot move that way, they have it.
            const Point along = across ? Point{p.x - start_.x, 0} : Point{0, p.y - start_.y};
            if (scroller_->canScrollWithWheel(along)) {
                std::erase_if(recognizers_, [&](const std::shared_ptr<GestureRecognizer>& r) {
                    View* owner = r->viewPointer();
                    if (!owner || owner == scroller_.get() || !scroller_->isDescendantOfView(owner)) return false;
                    r->reset();
                    return true;
                });
                recognizers = recognizers_;
            }
        }
    }
    touch_.previousLocation = previous_;
    touch_.location = p;
    touch_.phase = TouchPhase::Moved;
    touch_.timestamp = Clock::current()->now();
    noteSample(p, touch_.timestamp);
    for (auto& r : recognizers) recognizedMove_ = r->handleTouchMoved(p) || recognizedMove_;
    if (scroller_ && !recognizedMove_) scroller_->dragBy(Point{p.x - previous_.x, p.y - previous_.y});
    Event event;
    event.allTouches = {touch_};
    keep->touchesMoved({touch_}, &event);
    previous_ = p;
}

void TouchTracker::noteSample(Point p, double time) {
    samples_.push_back({time, p});
    while (samples_.size() > 2 && time - samples_.front().first > kVelocityWindow) samples_.erase(samples_.begin());
}

Point TouchTracker::velocity(double now) const {
    // Over the finger's last moves: a finger that stood still before it was lifted has none.
    if (samples_.size() < 2 || now - samples_.back().first > kVelocityWindow) return Point{};
    const auto& [t0, p0] = samples_.front();
    const auto& [t1, p1] = samples_.back();
    const double elapsed = t1 - t0;
    if (elapsed <= 1e-6) return Point{};
    return Point{(p1.x - p0.x) / elapsed, (p1.y - p0.y) / elapsed};
}

void TouchTracker::ended(Point p) { finish(moving_ ? p : start_, false); }

void TouchTracker::cancelled() { finish(previous_, true); }

void TouchTracker::finish(Point end, bool lost) {
    if (!view_) return;
    auto keep = std::move(view_);
    view_.reset();
    auto recognizers = std::move(recognizers_);
    recognizers_.clear();
    auto scroller = std::move(scroller_);
    scroller_.reset();
    if (scroller) {
        // The content goes on the way the finger went: its velocity is the finger's turned round (none when a
        // recogniser had the moves, as a row's reorder grip, and the content did not follow them).
        const Point finger = lost || recognizedMove_ ? Point{} : velocity(Clock::current()->now());
        scroller->endDragging(Point{-finger.x, -finger.y});
    }

    touch_.previousLocation = previous_;
    touch_.location = end;
    touch_.phase = TouchPhase::Ended;
    touch_.timestamp = Clock::current()->now();
    bool cancel = lost || recognizedMove_ || (scroller && moving_) || (stoppedScrolling_ && !moving_);
    for (auto& r : recognizers) {
        if (lost || (stoppedScrolling_ && !moving_)) r->reset();
        else if (r->handleTouchEnded(end) && r->cancelsTouchesInView())
            cancel = true;
    }
    Event event;
    if (cancel) {
        touch_.phase = TouchPhase::Cancelled;
        event.allTouches = {touch_};
        keep->touchesCancelled({touch_}, &event);
    } else {
        event.allTouches = {touch_};
        keep->touchesEnded({touch_}, &event);
    }
}

}  // namespace platform
