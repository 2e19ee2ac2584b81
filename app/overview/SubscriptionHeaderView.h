#pragma once
#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class SubscriptionsViewController;

// The header of the subscription list's own section: the key image and the logged-in owner account(s). A
// touch that ends on it asks the list to show the accounts pop-over. Interface file "SubscriptionHeaderView".
class SubscriptionHeaderView : public platform::View {
public:
    static constexpr const char* kNibName = "SubscriptionHeaderView";

    static std::shared_ptr<SubscriptionHeaderView> view();
    static void registerInterfaceFile();
    explicit SubscriptionHeaderView(platform::Rect frame = {});
    void awakeFromNib() override;
    void touchesEnded(const platform::Touches& touches, const platform::Event* event) override;

    std::shared_ptr<platform::ImageView> keyImageView() const { return keyImageView_.lock(); }
    std::shared_ptr<platform::Label> accountLabel() const { return accountLabel_.lock(); }
    void setSubscriptionController(std::weak_ptr<SubscriptionsViewController> controller) {
        subscriptionController_ = std::move(controller);
    }

private:
    std::weak_ptr<platform::ImageView> keyImageView_;
    std::weak_ptr<platform::Label> accountLabel_;
    std::weak_ptr<SubscriptionsViewController> subscriptionController_;  // not owned
};
