/*
 * Gives the side menu a row with a single picture, which the menu's interface file fills in
 * through a named outlet.
 */
#pragma once
#include <memory>
#include <string>

#include "framework/ui/QXBaseMenuItemCell.h"
#include "platform/ui/ImageView.h"

// A banner row of the side menu: one picture.
class QXBannerMenuItemCell : public QXBaseMenuItemCell {
public:
    static constexpr const char* kReuseIdentifier = "QXBannerMenuItemCell";

    explicit QXBannerMenuItemCell(platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
                                  std::string reuseIdentifier = kReuseIdentifier)
        : QXBaseMenuItemCell(style, std::move(reuseIdentifier)) {
        // The name must equal the one QXInterfaceFiles connects for the banner row, or the picture
        // would not reach this member.
        outlet("appBannerImage", appBannerImage_);
    }

    std::shared_ptr<platform::ImageView> appBannerImage() const { return appBannerImage_; }
    void setAppBannerImage(std::shared_ptr<platform::ImageView> view) { appBannerImage_ = std::move(view); }

private:
    // An owning pointer, unlike the weak outlets of QXCustomTableViewCell, so the picture outlives
    // its removal from the row's views.
    std::shared_ptr<platform::ImageView> appBannerImage_;
};
