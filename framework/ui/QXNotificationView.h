#pragma once
#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// A toast: a bar from the framework interface file "QXNotificationView" that slides up from the bottom
// edge of a view, stays for a given number of seconds and slides back down, in a success or an error
// colour. The slide-in starts on the next turn of the run loop, so a caller can set the message and move
// `targetY` after the call. Nothing cancels a toast; two toasts in one view stack, the later in front.
//
// Timeline with `seconds` s: one turn later it appears just below the parent's bottom edge, reaches
// `targetY` after `animationDuration` (0.33 s), starts back at seconds + 0.33 s and is gone at
// seconds + 0.66 s.
class QXNotificationView : public platform::View {
public:
    static constexpr double kAnimationDuration = 0.33;
    static constexpr const char* kNibName = "QXNotificationView";

    enum class Phase { Waiting, SlidingIn, Shown, SlidingOut, Removed };

    // A new toast over `view`, or none when the interface file holds none (nothing is shown then).
    static std::shared_ptr<QXNotificationView> displayInView(const std::shared_ptr<platform::View>& view,
                                                             double seconds);
    static std::shared_ptr<QXNotificationView> displaySuccessInView(const std::shared_ptr<platform::View>& view,
                                                                    double seconds);
    static std::shared_ptr<QXNotificationView> displayErrorInView(const std::shared_ptr<platform::View>& view,
                                                                  double seconds);

    QXNotificationView();

    void showNotification();
    void hideNotification();

    std::shared_ptr<platform::Label> messageLabel() const { return messageLabel_; }
    // Shows `text` in the message label, word-wrapped in as many lines as it needs at the label's width; the
    // toast grows by what the lines need beyond the label's height and stops that much higher. Call it right
    // after display, before the toast slides in.
    void setMessage(const std::string& text);
    void setMessageLabel(std::shared_ptr<platform::Label> label) { messageLabel_ = std::move(label); }
    float targetY() const { return targetY_; }
    void setTargetY(float y) { targetY_ = y; }
    float animationDuration() const { return animationDuration_; }
    void setAnimationDuration(float duration) { animationDuration_ = duration; }
    float displaySeconds() const { return displaySeconds_; }
    void setDisplaySeconds(float seconds) { displaySeconds_ = seconds; }

    Phase phase() const { return phase_; }
    // Where the toast is seen now: its frame with the running slide's position on the clock (the model
    // frame already holds the slide's end).
    platform::Rect presentationFrame() const;

private:
    void slide(double toY, Phase during, Phase after, bool removeWhenDone);

    std::shared_ptr<platform::Label> messageLabel_;
    float targetY_ = 0;
    float animationDuration_ = static_cast<float>(kAnimationDuration);
    float displaySeconds_ = 0;
    Phase phase_ = Phase::Waiting;
    double slideFromY_ = 0;
    double slideToY_ = 0;
    double slideStart_ = 0;
};
