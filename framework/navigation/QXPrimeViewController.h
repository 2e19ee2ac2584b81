#pragma once
#include <memory>

#include "framework/navigation/IQXDualViewController.h"
#include "framework/navigation/QXRevealContainer.h"
#include "platform/ui/GestureRecognizer.h"

// The window's root: the reveal container with a front screen over the side menu. While `enabled` is off
// the toggles and drags do nothing. A tap on the visible strip of the front closes an open menu, and so does a
// drag on it: while the menu is open a cover lies over the front, so that the front's own content (pages that
// scroll across) does not take the drag. Rotation
// follows the core's allowRotation; a coming rotation is announced with kWillRotateNotification.
class QXPrimeViewController : public QXRevealContainer, public IQXDualViewController, public QXRevealContainerDelegate {
public:
    static constexpr const char* kWillRotateNotification = "QuarvoPrimeViewControllerWillRotateNotification";
    static constexpr const char* kOrientationKey = "orientation";

    static std::shared_ptr<QXPrimeViewController> create(std::shared_ptr<platform::ViewController> front,
                                                         std::shared_ptr<platform::ViewController> rear);
    QXPrimeViewController(std::shared_ptr<platform::ViewController> front,
                          std::shared_ptr<platform::ViewController> rear);

    // Wraps the screen as the root of a new navigation controller and puts that in front.
    void setFrontViewControllerAsNavigationWithRoot(std::shared_ptr<platform::ViewController> controller,
                                                    bool animated);
    // Replaces the front without hearing the container's callbacks made meanwhile.
    void setFrontViewController(std::shared_ptr<platform::ViewController> controller, bool animated);

    // IQXDualViewController (toggles and drags gated by `enabled`).
    void revealToggle() override;
    void revealToggleAnimationDuration(double duration);
    void revealGesture(platform::PanGestureRecognizer& recognizer) override;
    void hideFrontView() override { QXRevealContainer::hideFrontView(); }
    void showFrontViewCompletely(bool completely) override { QXRevealContainer::showFrontViewCompletely(completely); }
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override { enabled_ = enabled; }
    std::shared_ptr<platform::ViewController> frontViewController() const override {
        return QXRevealContainer::frontViewController();
    }
    std::shared_ptr<platform::ViewController> rearViewController() const override {
        return QXRevealContainer::rearViewController();
    }
    int currentFrontViewPositionValue() const { return static_cast<int>(currentFrontViewPosition()); }

    const std::shared_ptr<platform::TapGestureRecognizer>& closeTapGestureRecognizer() const { return closeTap_; }
    void setCloseTapGestureRecognizer(std::shared_ptr<platform::TapGestureRecognizer> recognizer) {
        closeTap_ = std::move(recognizer);
    }

    // Rotation.
    bool shouldAutorotate() override;
    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation) override;
    unsigned supportedInterfaceOrientations() override { return platform::InterfaceOrientationMaskAll; }
    void willRotateToInterfaceOrientation(platform::InterfaceOrientation orientation, double duration) override;

    // Container delegate.
    void willRevealRearViewController(QXRevealContainer&, platform::ViewController&) override;
    void didHideRearViewController(QXRevealContainer&, platform::ViewController&) override;

private:
    void setUp();
    // Puts the cover over the front screen's view (or takes it away).
    void coverFront(bool covered);

    bool enabled_ = true;
    std::shared_ptr<platform::TapGestureRecognizer> closeTap_;
    std::shared_ptr<platform::View> frontCover_;  // made on first use; its pan drags the front
};
