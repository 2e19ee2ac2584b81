/*
 * Fills the time-stamp strip from its interface file with the view itself as owner. Two routes
 * meet in initalizeSubviews(): create() calls it directly, and awakeFromNib() calls it when the
 * view comes out of another interface file.
 */
#include "app/overview/LastUpdatedHeaderView.h"

#include "app/overview/OverviewInterfaceFiles.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/InterfaceFile.h"

const platform::InterfaceFileRegistration lastUpdatedHeaderViewInterfaceFile(
    "", LastUpdatedHeaderView::kNibName, OverviewInterfaceFiles::buildLastUpdatedHeaderView);

std::shared_ptr<LastUpdatedHeaderView> LastUpdatedHeaderView::create(platform::Rect frame) {
    auto view = std::make_shared<LastUpdatedHeaderView>(frame);
    // Loading passes the view as a shared pointer, so it has to wait until make_shared has
    // finished and cannot move into the constructor.
    view->initalizeSubviews();
    return view;
}

LastUpdatedHeaderView::LastUpdatedHeaderView(platform::Rect frame) : platform::View(frame) {
    outlet("container", container_);
    outlet("lastUpdatedLabel", lastUpdatedLabel_);
    outlet("imageView", imageView_);
}

void LastUpdatedHeaderView::initalizeSubviews() {
    if (subviewsLoaded_) return;
    // Set before the load, so a call that arrives during it, or later, returns at the check above
    // and the content is added once.
    subviewsLoaded_ = true;
    platform::InterfaceFile::load(kNibName, self<LastUpdatedHeaderView>());
    if (container_) {
        auto frame = container_->frame();
        frame.size.width = this->frame().width();
        container_->setFrame(frame);
        addSubview(container_);
    }
}

void LastUpdatedHeaderView::awakeFromNib() {
    platform::View::awakeFromNib();
    // Woken as an object of another interface file: load the strip's own content now.
    initalizeSubviews();
    // Follows the load, because that is what connects imageView_.
    if (imageView_) imageView_->setImage(platform::Image::named("time_stamp"));
}

void LastUpdatedHeaderView::setLastUpdatedString(const std::optional<std::string>& text) {
    // Absent text counts as empty; the label then shows just the localized prefix and a space.
    lastUpdatedString_ = text.value_or("");
    if (lastUpdatedLabel_)
        lastUpdatedLabel_->setText(platform::localizedString("LAST_UPDATED", "") + " " + lastUpdatedString_);
}
