#pragma once
#include <memory>

#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Geometry.h"

namespace platform {

// The on-screen keyboard, as far as screens see it: it shows when a text input becomes first responder
// and hides when the last one resigns, posting will-show/did-show and will-hide/did-hide (synchronously, in
// that order) with the keyboard's begin and end frames (screen coordinates) and the animation duration.
// Moving the first responder from one text input to another keeps it up without notifications.
class Keyboard {
public:
    static constexpr const char* willShowNotification = "KeyboardWillShowNotification";
    static constexpr const char* didShowNotification = "KeyboardDidShowNotification";
    static constexpr const char* willHideNotification = "KeyboardWillHideNotification";
    static constexpr const char* didHideNotification = "KeyboardDidHideNotification";
    static constexpr const char* frameBeginKey = "KeyboardFrameBeginUserInfoKey";
    static constexpr const char* frameEndKey = "KeyboardFrameEndUserInfoKey";
    static constexpr const char* animationDurationKey = "KeyboardAnimationDurationUserInfoKey";
    static constexpr const char* animationCurveKey = "KeyboardAnimationCurveUserInfoKey";
    static constexpr double height = 216;
    static constexpr double duration = 0.25;

    static std::shared_ptr<Keyboard> shared();

    bool isVisible() const { return visible_; }
    // The frame the keyboard has when shown (bottom of the main screen).
    static Rect shownFrame();
    static Rect hiddenFrame();

    void inputDidBegin();
    void inputDidEnd();
    void setTransferring(bool transferring) { transferring_ = transferring; }

    // Reads of the notifications' user information (zero / 0 when absent).
    static Rect frameEnd(const Notification& notification);
    static Rect frameBegin(const Notification& notification);
    static double animationDuration(const Notification& notification);
    static Value rectValue(Rect rect);
    static Rect rectFromValue(const Value* value);

private:
    bool visible_ = false;
    bool transferring_ = false;
};

}  // namespace platform
