#pragma once
#include <memory>
#include <string>
#include <vector>

#include "framework/navigation/QXCustomMenuItem.h"

namespace platform {
class Image;
}

// What the core and the host application ask of the side menu: its host-application entries, a reload, and
// the header texts and the return row (row 0 of section 0) that the host application sets at start-up.
class IQXMenu {
public:
    virtual ~IQXMenu() = default;
    virtual std::vector<std::shared_ptr<QXCustomMenuItem>>& customMenuItems() = 0;
    virtual void updateMenuAnimated(bool animated) = 0;
    virtual void setTitle(const std::string& title) = 0;
    virtual void setSubtitle(const std::string& subtitle) = 0;
    virtual void setReturnTitle(const std::string& title) = 0;
    virtual void setReturnImage(std::shared_ptr<platform::Image> image) = 0;
};
