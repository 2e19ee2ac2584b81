/*
 * Binds the row's three outlets and, at each layout, places the title by whether the subtitle has
 * text.
 */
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
    auto frame = titleText_->frame();
    // Read once, before the title is first moved; a later read could take the centred position for
    // the file's. Centring a 20 high title in a 60 high row gives y = 20.
    if (!titleTopFromFile_) titleTopFromFile_ = frame.origin.y;
    // A reused row gets its place back when it has a subtitle again.
    frame.origin.y = subtitleText_->text().empty() ? std::round((contentView()->bounds().height() - frame.height()) / 2)
                                                   : *titleTopFromFile_;
    titleText_->setFrame(frame);
}
