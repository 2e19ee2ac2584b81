#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/InterfaceObject.h"
#include "platform/ui/Responder.h"
#include "platform/ui/TargetAction.h"

namespace platform {

class View;

enum class GestureRecognizerState { Possible, Began, Changed, Ended, Cancelled, Failed, Recognized = Ended };

// Base of the tap, pan and swipe recognisers. A recogniser belongs to one view at a time; adding it to
// another view takes it off the first. Targets are held weakly with their actions; an action whose target
// is gone is skipped. The test driver feeds touches through the `handle...` operations.
class GestureRecognizer : public Object, public InterfaceObject {
public:
    using Action = std::function<void(GestureRecognizer&)>;

    // Adds a target-action pair; `target` may be empty for an action that needs none.
    void addTarget(std::weak_ptr<void> target, Action action);
    void addAction(Action action) { addTarget({}, std::move(action)); }
    void removeTarget(const void* target);  // null removes every pair
    size_t targetCount() const { return targets_.size(); }

    std::shared_ptr<View> view() const;
    View* viewPointer() const { return view_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    GestureRecognizerState state() const { return state_; }
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool cancels) { cancelsTouchesInView_ = cancels; }
    int numberOfTouches() const { return touching_ ? 1 : 0; }
    Point locationInView(const View* view) const;

    // Touch feed (window coordinates). Answers whether the gesture was recognised by this touch.
    virtual bool handleTouchBegan(Point windowPoint);
    virtual bool handleTouchMoved(Point windowPoint);
    virtual bool handleTouchEnded(Point windowPoint);
    void reset();

protected:
    void setState(GestureRecognizerState state);
    void sendActions();
    Point startPoint() const { return start_; }
    Point currentPoint() const { return current_; }
    double startTime() const { return startTime_; }

private:
    friend class View;
    void attachToView(View* view) { view_ = view; }

    TargetActionList<GestureRecognizer> targets_;
    View* view_ = nullptr;  // the view owns its recognisers
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
    bool touching_ = false;
    GestureRecognizerState state_ = GestureRecognizerState::Possible;
    Point start_, current_;
    double startTime_ = 0;
};

// Recognises a tap (touch down and up without moving far).
class TapGestureRecognizer : public GestureRecognizer {
public:
    static std::shared_ptr<TapGestureRecognizer> create(std::weak_ptr<void> target = {}, Action action = {});
    int numberOfTapsRequired() const { return taps_; }
    void setNumberOfTapsRequired(int taps) { taps_ = taps; }
    int numberOfTouchesRequired() const { return touches_; }
    void setNumberOfTouchesRequired(int touches) { touches_ = touches; }
    bool handleTouchEnded(Point windowPoint) override;

private:
    int taps_ = 1;
    int touches_ = 1;
};

// Follows a drag: Began once the touch moved, Changed on every further move, Ended when it lifts.
class PanGestureRecognizer : public GestureRecognizer {
public:
    static std::shared_ptr<PanGestureRecognizer> create(std::weak_ptr<void> target = {}, Action action = {});
    // Movement since the start, in the coordinates of `view` (its superview's scale is not applied).
    Point translationInView(const View* view) const;
    void setTranslation(Point translation, const View* view);
    // Points per second over the gesture so far (the driver's drag uses the clock).
    Point velocityInView(const View* view) const;
    bool handleTouchMoved(Point windowPoint) override;
    bool handleTouchEnded(Point windowPoint) override;

private:
    Point offset_;
};

enum SwipeDirection : unsigned { SwipeRight = 1, SwipeLeft = 2, SwipeUp = 4, SwipeDown = 8 };

// Recognises a quick movement in one of its directions, at least `minimumDistance` long.
class SwipeGestureRecognizer : public GestureRecognizer {
public:
    static constexpr double minimumDistance = 50;
    static std::shared_ptr<SwipeGestureRecognizer> create(std::weak_ptr<void> target = {}, Action action = {});
    unsigned direction() const { return direction_; }
    void setDirection(unsigned direction) { direction_ = direction; }
    bool handleTouchEnded(Point windowPoint) override;

private:
    unsigned direction_ = SwipeRight;
};

}  // namespace platform
