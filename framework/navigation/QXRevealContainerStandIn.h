/*
 * Declares a sliding two-screen container and the delegate it consults, both compiled when the
 * platform's own widget header is absent. The container shares ownership of its two child
 * controllers and refers to the delegate weakly. A toggle asks the delegate before it moves the
 * front, then reports the start and the end of the move. The private state keeps the settled
 * position apart from the move in progress, and the two differ until that move ends.
 */
#pragma once
#if !__has_include("platform/widgets/RevealContainerController.h")
#include <functional>
#include <memory>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ViewController.h"

class QXRevealContainerStandIn;

enum class QXStandInFrontViewPosition : int { Left = 0, Right = 1, RightMost = 2 };

// Stand-in for the platform's reveal container until that widget is in the tree (same interface subset
// and contract: positions 0/1/2, 0.25 s toggles, half of that for hiding and showing the front completely,
// will-callbacks at once and did-callbacks when a move ends on the clock).
class QXRevealContainerStandInDelegate {
public:
    virtual ~QXRevealContainerStandInDelegate() = default;
    // Both questions default to yes, so a delegate that overrides nothing lets the toggles
    // through.
    virtual bool shouldRevealRearViewController(QXRevealContainerStandIn&, platform::ViewController&) { return true; }
    virtual bool shouldHideRearViewController(QXRevealContainerStandIn&, platform::ViewController&) { return true; }
    virtual void willRevealRearViewController(QXRevealContainerStandIn&, platform::ViewController&) {}
    virtual void didRevealRearViewController(QXRevealContainerStandIn&, platform::ViewController&) {}
    virtual void willHideRearViewController(QXRevealContainerStandIn&, platform::ViewController&) {}
    virtual void didHideRearViewController(QXRevealContainerStandIn&, platform::ViewController&) {}
    virtual void willEnterPresentationMode(QXRevealContainerStandIn&) {}
    virtual void didEnterPresentationMode(QXRevealContainerStandIn&) {}
    virtual void willLeavePresentationMode(QXRevealContainerStandIn&) {}
    virtual void didLeavePresentationMode(QXRevealContainerStandIn&) {}
};

class QXRevealContainerStandIn : public platform::ViewController {
public:
    // On a front 320 wide, an open menu leaves a strip of 60 visible.
    static constexpr double defaultRearViewRevealWidth = 260;
    // Extra room for drags, which may pull the front as far as 260 + 60 = 320.
    static constexpr double defaultMaxRearViewRevealOverdraw = 60;
    static constexpr double defaultRearViewPresentationWidth = 320;
    static constexpr double defaultToggleAnimationDuration = 0.25;

    QXRevealContainerStandIn(std::shared_ptr<platform::ViewController> front,
                             std::shared_ptr<platform::ViewController> rear);

    std::shared_ptr<platform::ViewController> frontViewController() const { return front_; }
    std::shared_ptr<platform::ViewController> rearViewController() const { return rear_; }
    void setFrontViewController(std::shared_ptr<platform::ViewController> controller, bool animated);

    // Null when no delegate is set or it has gone, so callers test the result at each use.
    std::shared_ptr<QXRevealContainerStandInDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QXRevealContainerStandInDelegate> delegate) { delegate_ = std::move(delegate); }

    // Lags behind the frame: during a move it still gives the position from which the move
    // started.
    QXStandInFrontViewPosition currentFrontViewPosition() const { return position_; }
    bool isAnimating() const { return moving_; }

    void revealToggle();
    void revealToggleAnimationDuration(double duration);
    void revealGesture(platform::PanGestureRecognizer& recognizer);
    void hideFrontView();
    void showFrontViewCompletely(bool completely);

    double toggleAnimationDuration() const { return defaultToggleAnimationDuration; }
    std::shared_ptr<platform::View> frontView();
    std::shared_ptr<platform::View> rearView();

    void loadView() override;

private:
    double offsetFor(QXStandInFrontViewPosition position) const;
    void move(QXStandInFrontViewPosition to, double duration, std::function<void()> finish);
    void completeMove();
    void installFront();

    std::shared_ptr<platform::ViewController> front_, rear_;
    // Weak because the delegate may be the container itself, as with QXPrimeViewController, and a
    // strong pointer would then keep it alive for ever.
    std::weak_ptr<QXRevealContainerStandInDelegate> delegate_;
    QXStandInFrontViewPosition position_ = QXStandInFrontViewPosition::Left;
    std::shared_ptr<platform::View> frontView_, rearView_;
    bool moving_ = false;
    unsigned long long generation_ = 0;
    // The work left for the end of the current move; empty when none is pending.
    std::function<void()> finish_;
    // The front's x when the drag began, to which the drag's translation is added.
    double panStart_ = 0;
};
#endif
