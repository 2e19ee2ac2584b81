/*
 * Gives views a common way to report user actions: targets register for event bits, and the touch
 * overrides set the state flags and send matching events through one action list. The flags are
 * changed through virtual setters, so a subclass such as a button can react to each change, and
 * didTapInside lets it act on a tap before the handlers hear of it. state() folds the flags into
 * the mask that per-state values are looked up with.
 */
#pragma once
#include <functional>
#include <memory>
#include <type_traits>

#include "platform/ui/TargetAction.h"
#include "platform/ui/View.h"

namespace platform {

// Each event is one bit, so one registration can cover several: TouchUpInside | TouchUpOutside is
// 64 + 128 = 192.
enum ControlEvent : unsigned {
    ControlEventTouchDown = 1 << 0,
    ControlEventTouchDownRepeat = 1 << 1,
    ControlEventTouchDragInside = 1 << 2,
    ControlEventTouchDragOutside = 1 << 3,
    ControlEventTouchDragEnter = 1 << 4,
    ControlEventTouchDragExit = 1 << 5,
    ControlEventTouchUpInside = 1 << 6,
    ControlEventTouchUpOutside = 1 << 7,
    ControlEventTouchCancel = 1 << 8,
    // Bit 12 lies outside both group masks, which cover bits 0 to 11 and 16 to 19; a target that
    // wants it names it or uses ControlEventAllEvents.
    ControlEventValueChanged = 1 << 12,
    ControlEventEditingDidBegin = 1 << 16,
    ControlEventEditingChanged = 1 << 17,
    ControlEventEditingDidEnd = 1 << 18,
    ControlEventEditingDidEndOnExit = 1 << 19,
    ControlEventAllTouchEvents = 0x00000FFF,
    ControlEventAllEditingEvents = 0x000F0000,
    ControlEventAllEvents = 0xFFFFFFFF,
};

// Control states; a combined state (selected and highlighted) is the bitwise or.
enum ControlState : unsigned {
    ControlStateNormal = 0,
    ControlStateHighlighted = 1 << 0,
    ControlStateDisabled = 1 << 1,
    ControlStateSelected = 1 << 2,
};

enum class ContentHorizontalAlignment { Center, Left, Right, Fill };
enum class ContentVerticalAlignment { Center, Top, Bottom, Fill };

// A view that sends actions to targets for control events, with enabled, selected and highlighted state.
// Touches: a touch down highlights and sends TouchDown; lifting inside sends TouchUpInside, outside
// TouchUpOutside.
class Control : public View {
public:
    using Action = std::function<void(Control& sender)>;

    explicit Control(Rect frame = {}) : View(frame) {}

    void addTarget(std::weak_ptr<void> target, Action action, unsigned events);
    // Calls the target's `method` at the events while the target lives (a screen's button and the screen's handler).
    template <typename Target, typename Owner>
    void addTarget(const std::weak_ptr<Target>& target, void (Owner::*method)(), unsigned events) {
        // Owner may be a base class of Target, so an inherited method can be given as the handler.
        static_assert(std::is_base_of_v<Owner, Target>, "the method belongs to the target");
        addTarget(
            target,
            [target, method](Control&) {
                // The action holds the target weakly and locks it for the length of the call: it
                // does not keep the target alive between events, and a target that is gone is
                // skipped.
                if (auto live = target.lock()) (live.get()->*method)();
            },
            events);
    }
    // Passes an empty target, so no object's lifetime is tied to the action. Whatever the action
    // captures by shared pointer lives at least as long as the action is stored.
    void addAction(Action action, unsigned events) { addTarget({}, std::move(action), events); }
    void removeTarget(const void* target, unsigned events = ControlEventAllEvents);
    bool hasActionsForControlEvents(unsigned events) const { return actions_.has(events); }
    void sendActionsForControlEvents(unsigned events);

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    unsigned state() const;

    ContentHorizontalAlignment contentHorizontalAlignment() const { return horizontalAlignment_; }
    void setContentHorizontalAlignment(ContentHorizontalAlignment a) { horizontalAlignment_ = a; }
    ContentVerticalAlignment contentVerticalAlignment() const { return verticalAlignment_; }
    void setContentVerticalAlignment(ContentVerticalAlignment a) { verticalAlignment_ = a; }

    bool isTracking() const { return tracking_; }
    bool isTouchInside() const { return touchInside_; }

    void touchesBegan(const Touches& touches, const Event* event) override;
    void touchesMoved(const Touches& touches, const Event* event) override;
    void touchesEnded(const Touches& touches, const Event* event) override;
    void touchesCancelled(const Touches& touches, const Event* event) override;
    std::shared_ptr<View> hitTest(Point point, const Event* event) override;

protected:
    // Called on a completed tap inside the control, before TouchUpInside is sent (switches toggle here).
    virtual void didTapInside(Point location) {}

private:
    TargetActionList<Control> actions_;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    // True from an accepted touch down until the touch ends or is cancelled.
    bool tracking_ = false;
    // Where the touch was last seen; it keeps its value after the touch is over, so it means
    // something current only while tracking.
    bool touchInside_ = false;
    ContentHorizontalAlignment horizontalAlignment_ = ContentHorizontalAlignment::Center;
    ContentVerticalAlignment verticalAlignment_ = ContentVerticalAlignment::Center;
};

}  // namespace platform
