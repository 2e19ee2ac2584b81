#pragma once
#include <memory>
#include <string>

#include "app/look/RoundedImageVIew.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class Subscription;

// A row of the subscription list: the display name and picture of the subscription's person, its package,
// its number and a "log-in expired" mark. Interface file "SubscriptionTableViewCell" (reuse identifier
// "subscriptionCell").
//
// The store records are read on the main thread only; the address-book look-ups behind the name and the
// picture run on the address book's background queue and answer on the main thread. A late answer for a row
// that has meanwhile been given another subscription (or number) is dropped, and a row that is gone receives
// nothing.
class SubscriptionTableViewCell : public platform::TableViewCell {
public:
    static constexpr const char* kNibName = "SubscriptionTableViewCell";
    static constexpr const char* kReuseIdentifier = "subscriptionCell";
    static constexpr double kNameSize = 17;
    static constexpr double kPackageSize = 14;

    static std::shared_ptr<SubscriptionTableViewCell> cell();
    SubscriptionTableViewCell();
    void awakeFromNib() override;
    // The texts reach to the arrow, or, in editing mode where the arrow is hidden, to the content's right edge.
    void layoutSubviews() override;

    std::shared_ptr<Subscription> subscription() const { return subscription_; }
    void setSubscription(std::shared_ptr<Subscription> subscription);
    const std::string& userAccount() const { return userAccount_; }
    void setUserAccount(std::string userAccount);

    std::shared_ptr<RoundedImageVIew> avatarImageView() const { return avatarImageView_.lock(); }
    std::shared_ptr<platform::ImageView> rightArrowView() const { return rightArrowView_.lock(); }
    std::shared_ptr<platform::Label> userNameLabel() const { return userNameLabel_.lock(); }
    std::shared_ptr<platform::Label> subscriptionLabel() const { return subscriptionLabel_.lock(); }
    std::shared_ptr<platform::Label> userAccountLabel() const { return userAccountLabel_.lock(); }
    std::shared_ptr<platform::Label> loginExpiredLabel() const { return loginExpiredLabel_.lock(); }
    std::shared_ptr<platform::ImageView> loginExpiredIcon() const { return loginExpiredIcon_.lock(); }

private:
    void placeLines();
    std::shared_ptr<Subscription> subscription_;
    std::string userAccount_;
    int nameGeneration_ = 0;    // answers of older subscriptions are dropped
    int avatarGeneration_ = 0;  // answers for older numbers are dropped
    std::weak_ptr<RoundedImageVIew> avatarImageView_;
    std::weak_ptr<platform::ImageView> rightArrowView_;
    std::weak_ptr<platform::Label> userNameLabel_;
    std::weak_ptr<platform::Label> subscriptionLabel_;
    std::weak_ptr<platform::Label> userAccountLabel_;
    std::weak_ptr<platform::Label> loginExpiredLabel_;
    std::weak_ptr<platform::ImageView> loginExpiredIcon_;
};
