/*
 * Tracks whether the keyboard is up and posts the show and hide notifications with frames taken
 * from the main screen. Begin and end calls act only on a change of visibility, so repeated ones
 * post nothing. The frames travel as dictionary values, which the static readers turn back into
 * rectangles.
 */
#include "platform/ui/Keyboard.h"

#include "platform/foundation/SharedInstance.h"
#include "platform/ui/Screen.h"

namespace platform {

std::shared_ptr<Keyboard> Keyboard::shared() {
    static SharedInstance<Keyboard> instance;
    return instance.get([] { return std::make_shared<Keyboard>(); });
}

Rect Keyboard::shownFrame() {
    Rect screen = Screen::mainScreen()->bounds();
    return Rect::make(0, screen.height() - height, screen.width(), height);
}

Rect Keyboard::hiddenFrame() {
    Rect screen = Screen::mainScreen()->bounds();
    // Same size, just below the bottom edge: on a screen 480 high the hidden top is 480 and the
    // shown one 264.
    return Rect::make(0, screen.height(), screen.width(), height);
}

Value Keyboard::rectValue(Rect r) {
    return Value{{"x", r.origin.x}, {"y", r.origin.y}, {"width", r.size.width}, {"height", r.size.height}};
}

Rect Keyboard::rectFromValue(const Value* v) {
    if (!v || !v->is_object()) return Rect{};
    return Rect::make(values::number(*v, "x").value_or(0), values::number(*v, "y").value_or(0),
                      values::number(*v, "width").value_or(0), values::number(*v, "height").value_or(0));
}

void Keyboard::inputDidBegin() {
    if (visible_) return;
    // Set before posting, so observers see the new state and a nested call from one of them
    // returns at once.
    visible_ = true;
    Value info{{frameBeginKey, rectValue(hiddenFrame())},
               {frameEndKey, rectValue(shownFrame())},
               {animationDurationKey, duration},
               {animationCurveKey, 7}};
    auto& center = NotificationCenter::defaultCenter();
    center.post(willShowNotification, nullptr, info);
    center.post(didShowNotification, nullptr, info);
}

void Keyboard::inputDidEnd() {
    // During a transfer the old input's end is ignored, and the new input's begin then finds the
    // keyboard visible, so neither posts. The flag has to be cleared again for a later end to hide
    // it.
    if (!visible_ || transferring_) return;
    visible_ = false;
    Value info{{frameBeginKey, rectValue(shownFrame())},
               {frameEndKey, rectValue(hiddenFrame())},
               {animationDurationKey, duration},
               {animationCurveKey, 7}};
    auto& center = NotificationCenter::defaultCenter();
    // Both notifications go out back to back with the same information; nothing waits for the
    // animation duration.
    center.post(willHideNotification, nullptr, info);
    center.post(didHideNotification, nullptr, info);
}

Rect Keyboard::frameEnd(const Notification& n) { return rectFromValue(values::dictionary(n.userInfo, frameEndKey)); }
Rect Keyboard::frameBegin(const Notification& n) {
    return rectFromValue(values::dictionary(n.userInfo, frameBeginKey));
}
double Keyboard::animationDuration(const Notification& n) {
    return values::number(n.userInfo, animationDurationKey).value_or(0);
}

}  // namespace platform
