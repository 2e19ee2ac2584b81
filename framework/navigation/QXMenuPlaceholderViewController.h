/*
 * Stores what callers hand over through the menu interface and gives it back through plain
 * getters, with no view work of its own. A reload request only moves a counter and a flag, so a
 * caller can compare them before and after a call.
 */
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "framework/navigation/IQXMenu.h"
#include "framework/ui/QXBaseViewController.h"

// The menu side used while no "QXMenuViewController" class is registered: it keeps the host entries and
// counts reloads, keeps the header texts and the return row, and shows nothing.
class QXMenuPlaceholderViewController : public QXBaseViewController, public IQXMenu {
public:
    static std::shared_ptr<QXMenuPlaceholderViewController> create() {
        return std::make_shared<QXMenuPlaceholderViewController>();
    }
    // Hands out the stored list itself, so entries added or removed through the reference change
    // the menu's own list; no reload follows from that.
    std::vector<std::shared_ptr<QXCustomMenuItem>>& customMenuItems() override { return items_; }
    void updateMenuAnimated(bool animated) override {
        ++reloadCount_;
        lastReloadAnimated_ = animated;
    }
    void setTitle(const std::string& title) override { QXBaseViewController::setTitle(title); }
    void setSubtitle(const std::string& subtitle) override { subtitle_ = subtitle; }
    void setReturnTitle(const std::string& title) override { returnTitle_ = title; }
    void setReturnImage(std::shared_ptr<platform::Image> image) override { returnImage_ = std::move(image); }
    const std::string& subtitle() const { return subtitle_; }
    const std::string& returnTitle() const { return returnTitle_; }
    const std::shared_ptr<platform::Image>& returnImage() const { return returnImage_; }

    int reloadCount() const { return reloadCount_; }
    bool lastReloadAnimated() const { return lastReloadAnimated_; }

private:
    std::vector<std::shared_ptr<QXCustomMenuItem>> items_;
    int reloadCount_ = 0;
    // Holds the flag of the latest request alone and is also false before the first one, so it
    // says something only once reloadCount_ is above 0.
    bool lastReloadAnimated_ = false;
    std::string subtitle_;
    std::string returnTitle_;
    std::shared_ptr<platform::Image> returnImage_;
};
