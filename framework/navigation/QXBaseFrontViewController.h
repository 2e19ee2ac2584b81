#pragma once
#include <memory>

#include "framework/ui/QXBaseViewController.h"

// Base of the screens reached from the side menu: the default menu button, pans and rotation handling, a
// white background and the application's display name as the title (subclasses set their own afterwards).
class QXBaseFrontViewController : public QXBaseViewController {
public:
    static std::shared_ptr<QXBaseFrontViewController> create() { return std::make_shared<QXBaseFrontViewController>(); }
    void viewDidLoad() override;
};
