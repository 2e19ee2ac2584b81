/*
 * Extends the menu's base cell with an icon and a title, which are bound as outlets by name when
 * the cell is constructed and are null until connected or set.
 */
#pragma once
#include <memory>
#include <string>

#include "framework/ui/QXBaseMenuItemCell.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

// A link row of the side menu (and its return row): an icon and a title.
class QXMenuItemCell : public QXBaseMenuItemCell {
public:
    static constexpr const char* kReuseIdentifier = "QXMenuItemCell";

    // A cell made without arguments carries kReuseIdentifier, so it matches a lookup under that
    // same constant.
    explicit QXMenuItemCell(platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
                            std::string reuseIdentifier = kReuseIdentifier)
        : QXBaseMenuItemCell(style, std::move(reuseIdentifier)) {
        outlet("iconImage", iconImage_);
        outlet("titleText", titleText_);
    }

    std::shared_ptr<platform::ImageView> iconImage() const { return iconImage_; }
    // Swaps the held pointer only; the view is not added to the cell's subviews here.
    void setIconImage(std::shared_ptr<platform::ImageView> view) { iconImage_ = std::move(view); }
    std::shared_ptr<platform::Label> titleText() const { return titleText_; }
    void setTitleText(std::shared_ptr<platform::Label> label) { titleText_ = std::move(label); }

private:
    std::shared_ptr<platform::ImageView> iconImage_;
    std::shared_ptr<platform::Label> titleText_;
};
