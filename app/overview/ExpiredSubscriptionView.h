/*
 * Declares the footer view and the delegate interface through which it reports a tap. The owner
 * gets the footer from view(), hands it a subscription and a delegate, and is called back with the
 * footer and the user found for the subscription's number. The footer shares ownership of the
 * subscription but holds the delegate weakly, so a page can own its footer and be its delegate
 * without a cycle.
 */
#pragma once
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class ExpiredSubscriptionView;
class Subscription;
class User;

class ExpiredSubscriptionViewDelegate {
public:
    virtual ~ExpiredSubscriptionViewDelegate() = default;
    // Called synchronously from loginButtonPressed(), which keeps the view alive until this
    // returns, so an implementation may release the footer here.
    virtual void expiredViewDidSelectLoginWithUser(ExpiredSubscriptionView& view,
                                                   const std::shared_ptr<User>& user) = 0;
};

// The footer of a page whose session has expired: LOGIN_EXPIRED, its explanation and a LOGIN_AGAIN button
// that asks for a log-in of the user through whom the subscription is reached.
class ExpiredSubscriptionView : public platform::View {
public:
    static constexpr const char* kNibName = "ExpiredSubscriptionView";
    static constexpr double kViewHeight = 252;

    static std::shared_ptr<ExpiredSubscriptionView> view();
    static double viewHeight() { return kViewHeight; }
    explicit ExpiredSubscriptionView(platform::Rect frame = {});
    void awakeFromNib() override;
    void loginButtonPressed();

    std::shared_ptr<Subscription> subscription() const { return subscription_; }
    // Stores the pointer and refreshes nothing, because the footer's texts do not depend on the
    // subscription.
    void setSubscription(std::shared_ptr<Subscription> s) { subscription_ = std::move(s); }
    void setDelegate(std::weak_ptr<ExpiredSubscriptionViewDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<platform::Label> loginExpiredLabel() const { return loginExpiredLabel_; }
    std::shared_ptr<platform::Label> expiredTextLabel() const { return expiredTextLabel_; }
    std::shared_ptr<platform::Button> loginButton() const { return loginButton_; }

private:
    std::shared_ptr<Subscription> subscription_;
    std::weak_ptr<ExpiredSubscriptionViewDelegate> delegate_;
    std::shared_ptr<platform::Label> loginExpiredLabel_;
    std::shared_ptr<platform::Label> expiredTextLabel_;
    std::shared_ptr<platform::Button> loginButton_;
};
