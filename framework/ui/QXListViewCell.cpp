#include "framework/ui/QXListViewCell.h"

QXListViewCell::QXListViewCell(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    outlet("iconImage", iconImage_);
    outlet("titleText", titleText_);
    outlet("subtitleText", subtitleText_);
}
