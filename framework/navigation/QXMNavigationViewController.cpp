/*
 * Moves the front view in step with the depth of the menu's navigation stack.
 */
#include "framework/navigation/QXMNavigationViewController.h"

#include "framework/navigation/QXPrimeViewController.h"
#include "framework/navigation/QuarvoCore.h"

void QXMNavigationViewController::pushViewController(const std::shared_ptr<platform::ViewController>& controller,
                                                     bool animated) {
    // Counted before the push: going from 1 screen to 2 hides the front, going from 2 to 3 leaves
    // it alone.
    if (viewControllers().size() == 1) QuarvoCore::instance()->primeViewController()->hideFrontView();
    platform::NavigationController::pushViewController(controller, animated);
}

std::shared_ptr<platform::ViewController> QXMNavigationViewController::popViewControllerAnimated(bool animated) {
    auto popped = platform::NavigationController::popViewControllerAnimated(animated);
    // Counted after the pop, so 2 to 1 brings the front back and 3 to 2 does not.
    if (viewControllers().size() == 1) QuarvoCore::instance()->primeViewController()->showFrontViewCompletely(false);
    return popped;
}

std::vector<std::shared_ptr<platform::ViewController>> QXMNavigationViewController::popToRootViewControllerAnimated(
    bool animated) {
    // Needs no count, since this call ends at the root from any depth.
    QuarvoCore::instance()->primeViewController()->showFrontViewCompletely(false);
    return platform::NavigationController::popToRootViewControllerAnimated(animated);
}
