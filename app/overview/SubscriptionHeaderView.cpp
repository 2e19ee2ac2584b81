#include "app/overview/SubscriptionHeaderView.h"

#include "app/look/SelfServiceColors.h"
#include "app/overview/SubscriptionsViewController.h"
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
    auto key = file.make<platform::ImageView>(Rect::make(12, 8, 16, 16));
    auto label = file.make<platform::Label>(Rect::make(36, 6, 272, 20));
    label->setFont(platform::Font::named("HelveticaNeue", 13));
    label->setTextColor(SelfServiceColors::selfServiceGreyCellLabels());
    label->setBackgroundColor(platform::Color::clear());
    label->setAccessibilityIdentifier("accountLabel");
    header->addSubview(key);
    header->addSubview(label);
    file.connect(header, "keyImageView", key);
    file.connect(header, "accountLabel", label);
    file.addTopLevel(header);
}

}  // namespace

void SubscriptionHeaderView::registerInterfaceFile() {
    if (!platform::InterfaceFile::exists(kNibName))
        platform::InterfaceFile::registerFile("", kNibName, buildSubscriptionHeaderView);
}

std::shared_ptr<SubscriptionHeaderView> SubscriptionHeaderView::view() {
    registerInterfaceFile();
    return platform::InterfaceFile::loadFirst<SubscriptionHeaderView>(kNibName);
}

SubscriptionHeaderView::SubscriptionHeaderView(Rect frame) : platform::View(frame) {
    outlet("keyImageView", keyImageView_);
    outlet("accountLabel", accountLabel_);
}

void SubscriptionHeaderView::awakeFromNib() {
    platform::View::awakeFromNib();
    if (auto key = keyImageView()) key->setImage(platform::Image::named("Owner_icon"));
    const auto owners = EntitiesAggregator::shared()->ownerUsers();
    std::string accounts;
    if (owners.size() < 2) {
        if (!owners.empty()) accounts = owners.front()->ownerName().value_or("");
    } else {
        accounts = std::to_string(owners.size()) + " " + platform::localizedString("USERS", "");
    }
    if (auto label = accountLabel()) label->setText(platform::localizedString("ACCOUNT_OWNER", "") + " " + accounts);
}

void SubscriptionHeaderView::touchesEnded(const platform::Touches& touches, const platform::Event* event) {
    platform::View::touchesEnded(touches, event);
    if (auto list = subscriptionController_.lock()) list->showPopover();
}
