#pragma once
#include <memory>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Object.h"
#include "platform/ui/ViewController.h"

// Turns a screen's menu button and pan recognisers off while the prime rotates to landscape, and back on
// (per the screen's own switch) for the portrait orientations. Owned by its screen; observes while it lives.
class QXViewControllerRotationResponder : public platform::Object {
public:
    static std::shared_ptr<QXViewControllerRotationResponder> create() {
        return std::shared_ptr<QXViewControllerRotationResponder>(new QXViewControllerRotationResponder);
    }
    ~QXViewControllerRotationResponder() override { unsubscribe(); }

    void subscribeWithController(const std::shared_ptr<platform::ViewController>& controller);
    void unsubscribe();
    void handlePrimeUIRotationNotification(const platform::Notification& notification);
    std::shared_ptr<platform::ViewController> targetController() const { return target_.lock(); }

private:
    QXViewControllerRotationResponder() = default;
    std::weak_ptr<platform::ViewController> target_;  // the screen owns the responder
};
