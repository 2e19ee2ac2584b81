/*
 * Shows who owns the logged-in account and passes touches on to an action. The builder connects
 * the image and label to the outlets declared in the constructor, and awakeFromNib then fills them
 * from the shared aggregator. The owners are read at that one point, so a header already made
 * keeps its text when they change.
 */
#include "app/overview/SubscriptionHeaderView.h"

#include "app/look/SelfServiceColors.h"
#include "data/EntitiesAggregator.h"
#include "data/User.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Image.h"
#include "platform/ui/InterfaceFile.h"

using platform::Rect;

namespace {

void buildSubscriptionHeaderView(platform::InterfaceBuilder& file) {
    auto header = file.make<SubscriptionHeaderView>(Rect::make(0, 0, 320, 32));
    header->setBackgroundColor(SelfServiceColors::selfServiceGreyTableViewBackground());
    // The header is both the parent and the object whose outlet is filled, so the names must match
    // those in its constructor.
    file.addView<platform::ImageView>(header, Rect::make(12, 8, 16, 16), header, "keyImageView");
    // A long owner's name takes a second line in a smaller size, within the header's height.
    auto label = file.addView<platform::Label>(header, Rect::make(36, 2, 272, 28), header, "accountLabel");
    label->setFont(platform::Font::named("HelveticaNeue", 13));
    label->setNumberOfLines(2);
    label->setAdjustsFontSizeToFitWidth(true);
    // At 13 points this lets the text shrink to about 9.1 points before it is cut off.
    label->setMinimumScaleFactor(0.7);
    label->setTextColor(SelfServiceColors::selfServiceGreyCellLabels());
    label->setBackgroundColor(platform::Color::clear());
    label->setAccessibilityIdentifier("accountLabel");
    file.addTopLevel(header);
}

}  // namespace

const platform::InterfaceFileRegistration subscriptionHeaderViewInterfaceFile("", SubscriptionHeaderView::kNibName,
                                                                              buildSubscriptionHeaderView);

std::shared_ptr<SubscriptionHeaderView> SubscriptionHeaderView::view() {
    return platform::InterfaceFile::loadFirst<SubscriptionHeaderView>(kNibName);
}

// Outlets are declared on construction because the builder connects them right after it makes the
// view.
SubscriptionHeaderView::SubscriptionHeaderView(Rect frame) : platform::View(frame) {
    outlet("keyImageView", keyImageView_);
    outlet("accountLabel", accountLabel_);
}

void SubscriptionHeaderView::awakeFromNib() {
    platform::View::awakeFromNib();
    if (auto key = keyImageView()) key->setImage(platform::Image::named("Owner_icon"));
    const auto owners = EntitiesAggregator::shared()->ownerUsers();
    std::string accounts;
    // No owner leaves the text after the caption empty, one gives the name, and more give a count:
    // three owners show as 3 followed by the localized word for users.
    if (owners.size() < 2) {
        if (!owners.empty()) accounts = owners.front()->ownerName().value_or("");
    } else {
        accounts = std::to_string(owners.size()) + " " + platform::localizedString("USERS", "");
    }
    if (auto label = accountLabel()) label->setText(platform::localizedString("ACCOUNT_OWNER", "") + " " + accounts);
}

void SubscriptionHeaderView::touchesEnded(const platform::Touches& touches, const platform::Event* event) {
    platform::View::touchesEnded(touches, event);
    // An unset action is skipped, so the header may be shown without one.
    if (auto action = onTap_) action();  // a copy: the action may replace itself
}
