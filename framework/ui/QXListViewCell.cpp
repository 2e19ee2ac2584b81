#include "framework/ui/QXListViewCell.h"

#include <cmath>

QXListViewCell::QXListViewCell(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    outlet("iconImage", iconImage_);
    outlet("titleText", titleText_);
    outlet("subtitleText", subtitleText_);
}

void QXListViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    if (!titleText_ || !subtitleText_) return;
    if (!titleFrameFromFile_) titleFrameFromFile_ = titleText_->frame();
    auto frame = *titleFrameFromFile_;
    // A reused row gets its place back when it has a subtitle again.
    if (subtitleText_->text().empty())
        frame.origin.y = std::round((contentView()->bounds().height() - frame.height()) / 2);
    titleText_->setFrame(frame);
}
