#pragma once
#include <memory>
#include <vector>

#include "framework/navigation/QXCustomMenuItem.h"

// What the core asks of the side menu: its host-application entries and a reload.
class IQXMenu {
public:
    virtual ~IQXMenu() = default;
    virtual std::vector<std::shared_ptr<QXCustomMenuItem>>& customMenuItems() = 0;
    virtual void updateMenuAnimated(bool animated) = 0;
};
