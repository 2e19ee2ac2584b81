#include "app/account/BaseDynamicCell.h"

#include "platform/graphics/TextMeasure.h"

using platform::Rect;

BaseDynamicCell::BaseDynamicCell(std::string reuseIdentifier)
    : platform::TableViewCell(platform::TableViewCellStyle::Default, std::move(reuseIdentifier)) {
    outlet("dynamicLabel", dynamicLabel_);
    outlet("bottomView", bottomView_);
}

void BaseDynamicCell::layoutSubviews() {
    platform::TableViewCell::layoutSubviews();
    auto content = contentView();
    if (dynamicLabel_ && !dynamicLabel_->text().empty()) {
        // Drawn without wrapping: only explicit line breaks add lines.
        const auto size = platform::measureText(dynamicLabel_->text(), dynamicLabel_->font());
        auto frame = dynamicLabel_->frame();
        frame.size.height = size.height;
        dynamicLabel_->setFrame(frame);
    }
    if (!bottomView_) return;
    if (dynamicLabel_) {
        auto frame = bottomView_->frame();
        frame.origin.y = dynamicLabel_->frame().maxY();
        bottomView_->setFrame(frame);
    }
    const double height = bottomView_->frame().maxY();
    auto setContentHeight = [&] {
        auto frame = content->frame();
        frame.size.height = height;
        content->setFrame(frame);
    };
    setContentHeight();
    platform::TableViewCell::layoutSubviews();
    const double laidOut = content->frame().height();
    setContentHeight();
    // The row keeps the margin that the platform's layout leaves below the content view.
    auto row = frame();
    row.size.height = row.height() - laidOut + height;
    setFrame(row);
    setContentHeight();  // a new row frame lays the content view out to the row again
}
