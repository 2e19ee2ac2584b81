/*
 * Listens for the prime's announcement of a coming rotation and switches one screen's menu
 * controls through QXFrontInstrumentation. subscribeWithController() has to run first, as it both
 * sets the target and registers the observer.
 */
#include "framework/navigation/QXViewControllerRotationResponder.h"

#include "framework/navigation/QXFrontInstrumentation.h"
#include "framework/navigation/QXPrimeViewController.h"

void QXViewControllerRotationResponder::subscribeWithController(
    const std::shared_ptr<platform::ViewController>& controller) {
    target_ = controller;
    std::weak_ptr<QXViewControllerRotationResponder> weak = self<QXViewControllerRotationResponder>();
    platform::NotificationCenter::defaultCenter().addObserver(weak, QXPrimeViewController::kWillRotateNotification,
                                                              [weak](const platform::Notification& notification) {
                                                                  if (auto responder = weak.lock())
                                                                      responder->handlePrimeUIRotationNotification(
                                                                          notification);
                                                              });
}

// Removes by raw address, because this also runs from the destructor, where weak pointers to the
// object have already expired.
void QXViewControllerRotationResponder::unsubscribe() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void QXViewControllerRotationResponder::handlePrimeUIRotationNotification(const platform::Notification& notification) {
    auto target = target_.lock();
    // The screen is held weakly and may be gone by the time a rotation is announced.
    if (!target) return;
    auto orientation = platform::values::integer(notification.userInfo, QXPrimeViewController::kOrientationKey);
    // Orientation 3 or 4 turns the controls off whatever the screen's own switch says; with 1 the
    // switch decides.
    bool landscape = orientation == 3 || orientation == 4;
    QXFrontInstrumentation::applyEnabled(*target, landscape ? false : QXFrontInstrumentation::qxQuarvoEnabled(*target));
}
