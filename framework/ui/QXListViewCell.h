#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

// A row of a framework list: icon, title and subtitle. The rows live in the list's interface file
// "QXListView", told apart by tag (1: a support-hub row with a subtitle, 2: a phone-support row, title only).
// A row whose subtitle has no text shows its title in the row's middle, beside the icon, rather than above an
// empty line.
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

    void layoutSubviews() override;

private:
    std::shared_ptr<platform::ImageView> iconImage_;
    std::shared_ptr<platform::Label> titleText_;
    std::shared_ptr<platform::Label> subtitleText_;
    std::optional<double> titleTopFromFile_;  // where the file puts the title over its subtitle
};
