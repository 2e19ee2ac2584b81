#pragma once
#include <memory>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

namespace platform {

class View;
class Window;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

// One finger on the screen, as the test driver makes it. Locations are kept in window coordinates.
struct Touch {
    std::weak_ptr<View> view;  // the hit-tested view the touch belongs to
    std::weak_ptr<Window> window;
    Point location;          // in the window
    Point previousLocation;  // in the window
    int tapCount = 1;
    TouchPhase phase = TouchPhase::Began;
    double timestamp = 0;

    Point locationInView(const View* view) const;
    Point previousLocationInView(const View* view) const;
};

using Touches = std::vector<Touch>;

struct Event {
    Touches allTouches;
};

// Base of everything that takes part in the responder chain: views, view controllers, the application.
// The first responder is one per process (the key window's), kept by the application.
class Responder : public Object {
public:
    virtual std::shared_ptr<Responder> nextResponder() const { return nullptr; }

    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool canResignFirstResponder() const { return true; }
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    // Text inputs answer yes: the keyboard shows while one of them is first responder.
    virtual bool usesKeyboard() const { return false; }

    // Touch handling; the default passes the touches up the responder chain.
    virtual void touchesBegan(const Touches& touches, const Event* event);
    virtual void touchesMoved(const Touches& touches, const Event* event);
    virtual void touchesEnded(const Touches& touches, const Event* event);
    virtual void touchesCancelled(const Touches& touches, const Event* event);

protected:
    // Hooks around a change of first responder (text inputs post the keyboard notifications here).
    virtual void didBecomeFirstResponder() {}
    virtual void didResignFirstResponder() {}
};

}  // namespace platform
