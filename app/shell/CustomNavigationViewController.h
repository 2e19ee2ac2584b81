#pragma once
#include <memory>

#include "platform/ui/NavigationController.h"

// The host navigation controller: the application's bar look (customize) and no rotation of its own
// (rotation as a whole is the framework core's switch).
class CustomNavigationViewController : public platform::NavigationController {
public:
    static constexpr const char* kTopBarImage = "app_top_bar";

    static std::shared_ptr<CustomNavigationViewController> create(std::shared_ptr<platform::ViewController> root);
    using platform::NavigationController::NavigationController;

    // Newer look: a white, opaque, black-style bar with white texts; older look: tinted with "TINTCOLOR".
    // Then the image "app_top_bar", when the bundle has one, as the bar's background.
    void customize();

    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation) override { return false; }
};
