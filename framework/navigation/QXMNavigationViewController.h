#pragma once
#include <memory>

#include "platform/ui/NavigationController.h"

// The navigation controller of the menu side. A screen pushed over the menu alone slides the front off
// screen first, so it is seen over the full width; coming back to the menu brings the front back to the
// open position.
class QXMNavigationViewController : public platform::NavigationController {
public:
    static std::shared_ptr<QXMNavigationViewController> create(std::shared_ptr<platform::ViewController> root) {
        return std::make_shared<QXMNavigationViewController>(std::move(root));
    }
    explicit QXMNavigationViewController(std::shared_ptr<platform::ViewController> root)
        : platform::NavigationController(std::move(root)) {}

    void pushViewController(const std::shared_ptr<platform::ViewController>& controller, bool animated) override;
    std::shared_ptr<platform::ViewController> popViewControllerAnimated(bool animated) override;
    std::vector<std::shared_ptr<platform::ViewController>> popToRootViewControllerAnimated(bool animated) override;
};
