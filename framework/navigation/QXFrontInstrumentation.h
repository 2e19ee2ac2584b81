#pragma once
#include <memory>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ViewController.h"

class QXViewControllerRotationResponder;

// What any screen can call to take part in the reveal: the menu button, the pan recognisers that drag the
// menu open, the screen's enable switch and the rotation handling. The values are attached to the screen
// and live as long as it does.
class QXFrontInstrumentation {
public:
    // Menu button and view pan for a root (or stand-alone) screen; always the bar pan and rotation handler.
    static void qxCreateAllDefaultBehaviour(platform::ViewController& controller);
    static void qxCreateDefaultMenuButton(platform::ViewController& controller);
    static void qxCreateDefaultViewPanRecognizer(platform::ViewController& controller);
    static void qxCreateDefaultNavBarPanRecognizer(platform::ViewController& controller);
    static void qxAddDefaultRotationHandler(platform::ViewController& controller);
    static void qxRemoveDefaultRotationHandler(platform::ViewController& controller);

    // YES when never set (and stored from that first question on).
    static bool qxQuarvoEnabled(platform::ViewController& controller);
    static void setQxQuarvoEnabled(platform::ViewController& controller, bool enabled);

    static std::shared_ptr<platform::BarButtonItem> qxMenuBarButton(platform::ViewController& controller);
    static void setQxMenuBarButton(platform::ViewController& controller, std::shared_ptr<platform::BarButtonItem> item);
    static std::shared_ptr<platform::GestureRecognizer> qxViewPanGestureRecognizer(
        platform::ViewController& controller);
    static void setQxViewPanGestureRecognizer(platform::ViewController& controller,
                                              std::shared_ptr<platform::GestureRecognizer> recognizer);
    static std::shared_ptr<platform::GestureRecognizer> qxNavBarPanGestureRecognizer(
        platform::ViewController& controller);
    static void setQxNavBarPanGestureRecognizer(platform::ViewController& controller,
                                                std::shared_ptr<platform::GestureRecognizer> recognizer);
    static std::shared_ptr<QXViewControllerRotationResponder> qxRotationResponder(platform::ViewController& controller);

    // Shows or hides the menu button's view and enables or disables both pans.
    static void applyEnabled(platform::ViewController& controller, bool enabled);

    static constexpr const char* kNewerMenuOffImage = "QuarvoBundle.bundle/Images~iOS7.bundle/menu_off.png";
    static constexpr const char* kNewerMenuPressImage = "QuarvoBundle.bundle/Images~iOS7.bundle/menu_press.png";
    static constexpr const char* kOlderMenuOffImage = "QuarvoBundle.bundle/menu_off.png";
    static constexpr const char* kOlderMenuPressImage = "QuarvoBundle.bundle/menu_press.png";
};
