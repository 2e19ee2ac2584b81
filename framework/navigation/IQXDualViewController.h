#pragma once
#include <memory>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ViewController.h"

// What the core hands out of the reveal container: the moves of the front and its enable switch.
class IQXDualViewController {
public:
    virtual ~IQXDualViewController() = default;
    virtual void revealToggle() = 0;
    virtual void revealGesture(platform::PanGestureRecognizer& recognizer) = 0;
    virtual void hideFrontView() = 0;
    virtual void showFrontViewCompletely(bool completely) = 0;
    virtual bool enabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual std::shared_ptr<platform::ViewController> frontViewController() const = 0;
    virtual std::shared_ptr<platform::ViewController> rearViewController() const = 0;
};
