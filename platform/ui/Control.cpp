/*
 * Turns a touch sequence into state changes and control events. A touch down on an enabled control
 * opens tracking; moves, ends and cancels are ignored unless it is open, and an end or a cancel
 * closes it. The state setters store a flag and request a layout, which is where a subclass can
 * take up the new look.
 */
#include "platform/ui/Control.h"

namespace platform {

void Control::addTarget(std::weak_ptr<void> target, Action action, unsigned events) {
    actions_.add(std::move(target), std::move(action), events);
}

void Control::removeTarget(const void* target, unsigned events) { actions_.remove(target, events); }

void Control::sendActionsForControlEvents(unsigned events) {
    // A handler may drop the last outside reference to the control; this one keeps it alive until
    // the sending is done.
    auto keep = self<Control>();
    actions_.send(*this, events);
}

void Control::setEnabled(bool enabled) {
    enabled_ = enabled;
    setNeedsLayout();
}

void Control::setSelected(bool selected) {
    selected_ = selected;
    setNeedsLayout();
}

void Control::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    setNeedsLayout();
}

unsigned Control::state() const {
    // Selected and highlighted together give 4 | 1 = 5.
    unsigned s = ControlStateNormal;
    if (highlighted_) s |= ControlStateHighlighted;
    if (!enabled_) s |= ControlStateDisabled;
    if (selected_) s |= ControlStateSelected;
    return s;
}

std::shared_ptr<View> Control::hitTest(Point point, const Event* event) {
    // A disabled control takes the touch without acting (it does not pass it on to what lies beneath).
    return View::hitTest(point, event);
}

void Control::touchesBegan(const Touches& touches, const Event*) {
    if (!enabled_) return;
    tracking_ = true;
    touchInside_ = true;
    setHighlighted(true);
    sendActionsForControlEvents(ControlEventTouchDown);
}

void Control::touchesMoved(const Touches& touches, const Event*) {
    if (!tracking_ || touches.empty()) return;
    bool inside = pointInside(touches.front().locationInView(this), nullptr);
    // Enter and exit are sent once per crossing, ahead of the inside or outside event that goes
    // out for each move.
    if (inside != touchInside_)
        sendActionsForControlEvents(inside ? ControlEventTouchDragEnter : ControlEventTouchDragExit);
    touchInside_ = inside;
    setHighlighted(inside);
    sendActionsForControlEvents(inside ? ControlEventTouchDragInside : ControlEventTouchDragOutside);
}

void Control::touchesEnded(const Touches& touches, const Event*) {
    if (!tracking_) return;
    auto keep = self<Control>();
    // Closed before any handler runs, so handlers see isTracking() as false.
    tracking_ = false;
    setHighlighted(false);
    Point location = touches.empty() ? Point{} : touches.front().locationInView(this);
    // An end without touches counts as inside, with its location at the origin.
    bool inside = touches.empty() || pointInside(location, nullptr);
    touchInside_ = inside;
    if (inside) {
        didTapInside(location);
        sendActionsForControlEvents(ControlEventTouchUpInside);
    } else {
        sendActionsForControlEvents(ControlEventTouchUpOutside);
    }
}

void Control::touchesCancelled(const Touches&, const Event*) {
    if (!tracking_) return;
    tracking_ = false;
    setHighlighted(false);
    sendActionsForControlEvents(ControlEventTouchCancel);
}

}  // namespace platform
