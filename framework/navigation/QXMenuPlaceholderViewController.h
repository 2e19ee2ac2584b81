#pragma once
#include <memory>
#include <vector>

#include "framework/navigation/IQXMenu.h"
#include "framework/ui/QXBaseViewController.h"

// The menu side used while no "QXMenuViewController" class is registered: it keeps the host entries and
// counts reloads, and shows nothing.
class QXMenuPlaceholderViewController : public QXBaseViewController, public IQXMenu {
public:
    static std::shared_ptr<QXMenuPlaceholderViewController> create() {
        return std::make_shared<QXMenuPlaceholderViewController>();
    }
    std::vector<std::shared_ptr<QXCustomMenuItem>>& customMenuItems() override { return items_; }
    void updateMenuAnimated(bool animated) override {
        ++reloadCount_;
        lastReloadAnimated_ = animated;
    }
    int reloadCount() const { return reloadCount_; }
    bool lastReloadAnimated() const { return lastReloadAnimated_; }

private:
    std::vector<std::shared_ptr<QXCustomMenuItem>> items_;
    int reloadCount_ = 0;
    bool lastReloadAnimated_ = false;
};
