/*
 * Drives a reveal container that acts as its own delegate, so that an open menu can be closed from
 * the front screen. When an opening is announced, the close tap and a cover carrying a pan go onto
 * the front's view; when the menu is reported hidden, both come off. Replacing the front handles
 * them by hand, because the delegate is detached meanwhile. Toggles and drags check enabled_
 * before they reach the container, and a coming rotation is announced and then passed on to both
 * child screens.
 */
#include "framework/navigation/QXPrimeViewController.h"

#include "framework/navigation/QuarvoCore.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"

std::shared_ptr<QXPrimeViewController> QXPrimeViewController::create(std::shared_ptr<platform::ViewController> front,
                                                                     std::shared_ptr<platform::ViewController> rear) {
    // setUp is a separate step because it needs a shared pointer to the object, which does not
    // exist yet while the constructor runs.
    auto prime = std::make_shared<QXPrimeViewController>(std::move(front), std::move(rear));
    prime->setUp();
    return prime;
}

QXPrimeViewController::QXPrimeViewController(std::shared_ptr<platform::ViewController> front,
                                             std::shared_ptr<platform::ViewController> rear)
    : QXRevealContainer(std::move(front), std::move(rear)) {}

void QXPrimeViewController::setUp() {
    // The handler holds the prime weakly, since the prime owns the recogniser and a strong capture
    // would keep both alive for ever.
    std::weak_ptr<QXPrimeViewController> weak = self<QXPrimeViewController>();
    closeTap_ = platform::TapGestureRecognizer::create(weak, [weak](platform::GestureRecognizer&) {
        if (auto prime = weak.lock()) prime->revealToggle();
    });
    setDelegate(std::weak_ptr<QXRevealContainerDelegate>(self<QXPrimeViewController>()));
}

void QXPrimeViewController::setFrontViewControllerAsNavigationWithRoot(
    std::shared_ptr<platform::ViewController> controller, bool animated) {
    setFrontViewController(platform::NavigationController::create(std::move(controller)), animated);
}

void QXPrimeViewController::setFrontViewController(std::shared_ptr<platform::ViewController> controller,
                                                   bool animated) {
    auto keep = self<QXPrimeViewController>();
    // The close tap leaves the old front's view before that view may go away with its controller, and
    // follows to the new front while the menu stays open.
    bool tapAttached = closeTap_ && closeTap_->viewPointer();
    if (tapAttached) closeTap_->viewPointer()->removeGestureRecognizer(closeTap_.get());
    QXRevealContainer::setDelegate({});
    QXRevealContainer::setFrontViewController(std::move(controller), animated);
    QXRevealContainer::setDelegate(std::weak_ptr<QXRevealContainerDelegate>(keep));
    // An animated change closes the menu, so the new front gets neither tap nor cover in that
    // case.
    if (tapAttached && !animated && currentFrontViewPosition() != QXFrontViewPosition::Left) {
        if (auto front = frontViewController()) front->view()->addGestureRecognizer(closeTap_);
        coverFront(true);
    } else {
        coverFront(false);
    }
}

// The close tap also comes through here, so it does nothing while enabled_ is off.
void QXPrimeViewController::revealToggle() {
    if (enabled_) QXRevealContainer::revealToggle();
}

void QXPrimeViewController::revealToggleAnimationDuration(double duration) {
    if (enabled_) QXRevealContainer::revealToggleAnimationDuration(duration);
}

void QXPrimeViewController::revealGesture(platform::PanGestureRecognizer& recognizer) {
    if (enabled_) QXRevealContainer::revealGesture(recognizer);
}

bool QXPrimeViewController::shouldAutorotate() { return QuarvoCore::instance()->allowRotation(); }

bool QXPrimeViewController::shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation) {
    return QuarvoCore::instance()->allowRotation();
}

void QXPrimeViewController::willRotateToInterfaceOrientation(platform::InterfaceOrientation orientation,
                                                             double duration) {
    auto keep = self<QXPrimeViewController>();
    // The orientation travels as a plain int, which QXViewControllerRotationResponder reads back
    // under the same key.
    platform::NotificationCenter::defaultCenter().post(kWillRotateNotification, keep,
                                                       {{kOrientationKey, static_cast<int>(orientation)}});
    if (auto rear = rearViewController()) rear->willRotateToInterfaceOrientation(orientation, duration);
    if (auto front = frontViewController()) front->willRotateToInterfaceOrientation(orientation, duration);
}

void QXPrimeViewController::willRevealRearViewController(QXRevealContainer&, platform::ViewController&) {
    if (auto front = frontViewController()) front->view()->addGestureRecognizer(closeTap_);
    coverFront(true);
}

// Comes when the close has ended, so the tap and the cover stay in place while the menu is still
// closing.
void QXPrimeViewController::didHideRearViewController(QXRevealContainer&, platform::ViewController&) {
    if (auto front = frontViewController()) front->view()->removeGestureRecognizer(closeTap_.get());
    coverFront(false);
}

void QXPrimeViewController::coverFront(bool covered) {
    // Taken off first in either case, so the one reused cover does not stay behind on a former
    // front.
    if (frontCover_) frontCover_->removeFromSuperview();
    auto front = covered ? frontViewController() : nullptr;
    if (!front) return;
    if (!frontCover_) {
        frontCover_ = platform::View::create();
        frontCover_->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
        std::weak_ptr<QXPrimeViewController> weak = self<QXPrimeViewController>();
        frontCover_->addGestureRecognizer(
            platform::PanGestureRecognizer::create(weak, [weak](platform::GestureRecognizer& r) {
                auto prime = weak.lock();
                if (auto* pan = dynamic_cast<platform::PanGestureRecognizer*>(&r); prime && pan)
                    prime->revealGesture(*pan);
            }));
    }
    auto view = front->view();
    // Sized anew at each use, because the front may be another view by now or have changed its
    // size.
    frontCover_->setFrame(view->bounds());
    view->addSubview(frontCover_);
}
