#pragma once
#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

// A row of a framework list: icon, title and subtitle. The rows live in the list's interface file
// "QXListView", told apart by tag (1: a support-hub row, 2: a phone-support row).
class QXListViewCell : public platform::TableViewCell {
public:
    static std::string defaultNibName() { return "QXListView"; }

    explicit QXListViewCell(platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
                            std::string reuseIdentifier = "");

    std::shared_ptr<platform::ImageView> iconImage() const { return iconImage_; }
    void setIconImage(std::shared_ptr<platform::ImageView> view) { iconImage_ = std::move(view); }
    std::shared_ptr<platform::Label> titleText() const { return titleText_; }
    void setTitleText(std::shared_ptr<platform::Label> label) { titleText_ = std::move(label); }
    std::shared_ptr<platform::Label> subtitleText() const { return subtitleText_; }
    void setSubtitleText(std::shared_ptr<platform::Label> label) { subtitleText_ = std::move(label); }

private:
    std::shared_ptr<platform::ImageView> iconImage_;
    std::shared_ptr<platform::Label> titleText_;
    std::shared_ptr<platform::Label> subtitleText_;
};
