#pragma once
#include <memory>
#include <string>

#include "framework/ui/QXBaseMenuItemCell.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

// A host-application row of the side menu. Its views belong to the cell's own view tree, so the outlets
// do not own them.
class QXCustomTableViewCell : public QXBaseMenuItemCell {
public:
    static constexpr const char* kReuseIdentifier = "CustomCell";

    explicit QXCustomTableViewCell(platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
                                   std::string reuseIdentifier = kReuseIdentifier)
        : QXBaseMenuItemCell(style, std::move(reuseIdentifier)) {
        outlet("titleLable", titleLable_);
        outlet("iconImage", iconImage_);
    }

    std::shared_ptr<platform::Label> titleLable() const { return titleLable_.lock(); }
    std::shared_ptr<platform::ImageView> iconImage() const { return iconImage_.lock(); }

private:
    std::weak_ptr<platform::Label> titleLable_;
    std::weak_ptr<platform::ImageView> iconImage_;
};
