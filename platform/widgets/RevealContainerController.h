#pragma once
#include <functional>
#include <memory>
#include <optional>

#include "platform/ui/ViewController.h"

namespace platform {

class PanGestureRecognizer;
class RevealContainerController;

// Where the front view stands: shown in full (the rear closed), moved aside to uncover the rear, or slid
// completely off screen. The numbers are what readers of the position compare with.
enum class FrontViewPosition : int { Left = 0, Right = 1, RightMost = 2 };

// Reveal-container delegate; every operation is optional. The should-questions answer true by default.
class RevealContainerDelegate {
public:
    virtual ~RevealContainerDelegate() = default;
    virtual bool shouldRevealRearViewController(RevealContainerController&, ViewController& rear) { return true; }
    virtual bool shouldHideRearViewController(RevealContainerController&, ViewController& rear) { return true; }
    virtual void willRevealRearViewController(RevealContainerController&, ViewController& rear) {}
    virtual void didRevealRearViewController(RevealContainerController&, ViewController& rear) {}
    virtual void willHideRearViewController(RevealContainerController&, ViewController& rear) {}
    virtual void didHideRearViewController(RevealContainerController&, ViewController& rear) {}
    // The front-hidden position ("presentation mode": the rear seen over the full width).
    virtual void willEnterPresentationMode(RevealContainerController&) {}
    virtual void didEnterPresentationMode(RevealContainerController&) {}
    virtual void willLeavePresentationMode(RevealContainerController&) {}
    virtual void didLeavePresentationMode(RevealContainerController&) {}
};

// A container that shows a front controller over a rear one and slides the front aside to uncover the rear.
//
// Positions and moves: a toggle opens (Left -> Right) or closes (Right -> Left) in `toggleAnimationDuration`;
// hideFrontView slides the front to RightMost and showFrontViewCompletely brings it back to Right (then, when
// asked for, closes) in half that time. Moves run on the clock: the will-callback comes at once, the front's
// frame takes its final value at once, and the position and the did-callback change when the move ends. A new
// move first completes the one still running. A pan recogniser's drag (revealGesture) moves the front with the
// finger, at most `maxRearViewRevealOverdraw` past the open position, and settles open or closed on release.
//
// The front's view sits in a container view that casts a shadow of `frontViewShadowRadius`. The rear's holder is
// hidden while the front covers it completely (closed, no move or drag under way), so nothing of the rear is drawn
// around the front then.
class RevealContainerController : public ViewController {
public:
    static constexpr double defaultRearViewRevealWidth = 260;
    static constexpr double defaultMaxRearViewRevealOverdraw = 60;
    static constexpr double defaultRearViewPresentationWidth = 320;
    static constexpr double defaultToggleAnimationDuration = 0.25;
    static constexpr double defaultFrontViewShadowRadius = 2.5;
    // A release faster than this (points per second) decides the direction on its own.
    static constexpr double quickFlickVelocity = 1300;

    static std::shared_ptr<RevealContainerController> create(std::shared_ptr<ViewController> front,
                                                             std::shared_ptr<ViewController> rear);
    RevealContainerController(std::shared_ptr<ViewController> front, std::shared_ptr<ViewController> rear);
    ~RevealContainerController() override;

    std::shared_ptr<ViewController> frontViewController() const { return front_; }
    std::shared_ptr<ViewController> rearViewController() const { return rear_; }
    // Replaces the front. Animated: the old front slides out to the presentation width, the new one comes in
    // and the rear closes (will-hide at once when it was open, did-hide at the end). Not animated: the new front
    // takes the old one's place and position, without callbacks. Setting the current front again, animated,
    // only closes the rear.
    void setFrontViewController(std::shared_ptr<ViewController> controller, bool animated);

    std::shared_ptr<RevealContainerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<RevealContainerDelegate> delegate) { delegate_ = std::move(delegate); }

    FrontViewPosition currentFrontViewPosition() const { return position_; }
    bool isAnimating() const { return pending_.has_value(); }

    // Opens the rear when the front is shown, closes it when it is open (asking the delegate first).
    void revealToggle();
    void revealToggleAnimationDuration(double duration);
    // Follows a pan recogniser's drag.
    void revealGesture(PanGestureRecognizer& recognizer);
    // Slides the front completely off screen (nothing when it is already there).
    void hideFrontView();
    // From the front-hidden position only: back to the open position, then, with `completely`, closed.
    void showFrontViewCompletely(bool completely);

    // Geometry and timing.
    double rearViewRevealWidth() const { return rearViewRevealWidth_; }
    void setRearViewRevealWidth(double width) { rearViewRevealWidth_ = width; }
    double maxRearViewRevealOverdraw() const { return maxRearViewRevealOverdraw_; }
    void setMaxRearViewRevealOverdraw(double overdraw) { maxRearViewRevealOverdraw_ = overdraw; }
    double rearViewPresentationWidth() const { return rearViewPresentationWidth_; }
    void setRearViewPresentationWidth(double width) { rearViewPresentationWidth_ = width; }
    double toggleAnimationDuration() const { return toggleAnimationDuration_; }
    void setToggleAnimationDuration(double duration) { toggleAnimationDuration_ = duration; }
    double frontViewShadowRadius() const { return frontViewShadowRadius_; }
    void setFrontViewShadowRadius(double radius);

    // The views that hold the rear and the front controllers' views.
    std::shared_ptr<View> frontView();
    std::shared_ptr<View> rearView();

    void loadView() override;
    void viewDidLoad() override;
    std::vector<std::shared_ptr<ViewController>> childViewControllersForAppearance() const override;

private:
    struct Move {
        unsigned long long generation;
        std::function<void()> finish;
    };

    double offsetForPosition(FrontViewPosition position) const;
    void setFrontOffset(double x);
    void updateRearVisibility();
    // Starts a move of the front to `x`; `finish` runs when it ends (after `duration` on the clock).
    void startMove(double x, double duration, std::function<void()> finish);
    void completePendingMove();
    void reveal(double duration);
    void conceal(double duration, std::function<void()> then = {});
    void installFront(const std::shared_ptr<ViewController>& controller);
    void swapFront(std::shared_ptr<ViewController> controller);
    bool isShown() const;

    std::shared_ptr<ViewController> front_, rear_;
    std::weak_ptr<RevealContainerDelegate> delegate_;
    FrontViewPosition position_ = FrontViewPosition::Left;
    std::shared_ptr<View> frontView_, rearView_;
    std::optional<Move> pending_;
    unsigned long long moveGeneration_ = 0;
    // Drag state.
    double panStartOffset_ = 0;
    bool panning_ = false;

    double rearViewRevealWidth_ = defaultRearViewRevealWidth;
    double maxRearViewRevealOverdraw_ = defaultMaxRearViewRevealOverdraw;
    double rearViewPresentationWidth_ = defaultRearViewPresentationWidth;
    double toggleAnimationDuration_ = defaultToggleAnimationDuration;
    double frontViewShadowRadius_ = defaultFrontViewShadowRadius;
};

}  // namespace platform
