/*
 * Loads the expired-session footer from its registered interface file, gives it localized texts
 * and turns a tap on its button into a delegate call. The constructor names the outlets, loading
 * connects them, and awakeFromNib() then fills those that are present. The subscription and the
 * delegate are first needed at the tap, so both can be set after loading.
 */
#include "app/overview/ExpiredSubscriptionView.h"

#include "app/overview/OverviewInterfaceFiles.h"
#include "data/EntitiesAggregator.h"
#include "data/Subscription.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/InterfaceFile.h"

const platform::InterfaceFileRegistration expiredSubscriptionViewInterfaceFile(
    "", ExpiredSubscriptionView::kNibName, OverviewInterfaceFiles::buildExpiredSubscriptionView);

std::shared_ptr<ExpiredSubscriptionView> ExpiredSubscriptionView::view() {
    return platform::InterfaceFile::loadFirst<ExpiredSubscriptionView>(kNibName);
}

ExpiredSubscriptionView::ExpiredSubscriptionView(platform::Rect frame) : platform::View(frame) {
    outlet("loginExpiredLabel", loginExpiredLabel_);
    outlet("expiredTextLabel", expiredTextLabel_);
    outlet("loginButton", loginButton_);
}

void ExpiredSubscriptionView::awakeFromNib() {
    platform::View::awakeFromNib();
    if (loginExpiredLabel_) loginExpiredLabel_->setText(platform::localizedString("LOGIN_EXPIRED", ""));
    if (expiredTextLabel_) expiredTextLabel_->setText(platform::localizedString("LOGIN_EXPIRED_DESCRIPTION", ""));
    if (!loginButton_) return;
    loginButton_->setTitle(platform::localizedString("LOGIN_AGAIN", ""));
    // The view owns the button through loginButton_, so the button's target is weak to avoid a
    // cycle between the two.
    std::weak_ptr<ExpiredSubscriptionView> weak = self<ExpiredSubscriptionView>();
    loginButton_->addTarget(weak, &ExpiredSubscriptionView::loginButtonPressed, platform::ControlEventTouchUpInside);
}

void ExpiredSubscriptionView::loginButtonPressed() {
    // The user is looked up at the tap, not stored earlier, so it follows the subscription set
    // last.
    auto user = EntitiesAggregator::shared()->primaryUserForSubscriptionWithMSISDN(
        subscription_ ? subscription_->msisdn().value_or("") : "");
    auto self = this->self<ExpiredSubscriptionView>();  // the delegate may drop the footer
    if (auto delegate = delegate_.lock()) delegate->expiredViewDidSelectLoginWithUser(*this, user);
}
