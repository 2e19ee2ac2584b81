#pragma once
#include <memory>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class Subscription;

// The footer under the balance total: the subscriber's name, the price plan (as many lines as it needs) and
// the additional-fees note. Loaded from the interface file "BalanceFooterView".
class BalanceFooterView : public platform::View {
public:
    static constexpr const char* kNibName = "BalanceFooterView";
    static constexpr double kBaseHeight = 115;
    static constexpr double kOneLineHeight = 21;
    static constexpr double kPlanWidth = 140;
    static constexpr double kFeesTop = 70;

    static std::shared_ptr<BalanceFooterView> view();
    explicit BalanceFooterView(platform::Rect frame = {}) : platform::View(frame) { connectOutlets(); }

    // 115, plus what the package name needs beyond one line at width 140 in HelveticaNeue 15.
    static double viewHeightForSubscription(const std::shared_ptr<Subscription>& subscription);

    void awakeFromNib() override;
    const std::shared_ptr<Subscription>& subscription() const { return subscription_; }
    void setSubscription(std::shared_ptr<Subscription> subscription);

    std::shared_ptr<platform::Label> subscriptionTitle() const { return subscriptionTitle_.lock(); }
    std::shared_ptr<platform::Label> pricePlanTitle() const { return pricePlanTitle_.lock(); }
    std::shared_ptr<platform::Label> subscriptionNameLabel() const { return subscriptionNameLabel_.lock(); }
    std::shared_ptr<platform::Label> subscriptionPlanLable() const { return subscriptionPlanLable_.lock(); }
    std::shared_ptr<platform::Label> additionalFeesLabel() const { return additionalFeesLabel_.lock(); }

private:
    void connectOutlets();
    static double planTextHeight(const std::string& text);

    std::shared_ptr<Subscription> subscription_;
    std::weak_ptr<platform::Label> subscriptionTitle_;
    std::weak_ptr<platform::Label> pricePlanTitle_;
    std::weak_ptr<platform::Label> subscriptionNameLabel_;
    std::weak_ptr<platform::Label> subscriptionPlanLable_;
    std::weak_ptr<platform::Label> additionalFeesLabel_;
};
