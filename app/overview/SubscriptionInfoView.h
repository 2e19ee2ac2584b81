#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class Subscription;

// The facts of one subscription on its details screen: holder, number, package, contract end, PUK code and
// current packages, one label each, stacked from the top in the order of `labels`; a label without a fact
// is hidden and takes no room. First object of the interface file "SubscriptionInfoView"; a new view is made
// for every screen, so labels are only ever hidden here.
class SubscriptionInfoView : public platform::View {
public:
    static constexpr const char* kNibName = "SubscriptionInfoView";
    static constexpr double kTopMargin = 15;
    static constexpr double kLabelSpacing = 8;
    static constexpr double kMeasureWidth = 296;
    static constexpr double kProductMeasureWidth = 280;
    static constexpr const char* kProductFontName = "HelveticaNeue";
    static constexpr double kProductFontSize = 14;

    static std::shared_ptr<SubscriptionInfoView> view();
    explicit SubscriptionInfoView(platform::Rect frame = {});

    std::shared_ptr<Subscription> subscription() const { return subscription_; }
    void setSubscription(std::shared_ptr<Subscription> subscription);
    void fillInfoFileds();
    // The names of the subscription's current packages, one a line; only decides whether productLabel shows.
    std::string productStringForSubscription() const;
    void updateViewHeight();

    std::shared_ptr<platform::Label> nameLabel() const { return nameLabel_.lock(); }
    std::shared_ptr<platform::Label> phoneNumberLabel() const { return phoneNumberLabel_.lock(); }
    std::shared_ptr<platform::Label> packageNameLabel() const { return packageNameLabel_.lock(); }
    std::shared_ptr<platform::Label> datePeriodLabel() const { return datePeriodLabel_.lock(); }
    std::shared_ptr<platform::Label> pukCodeLabel() const { return pukCodeLabel_.lock(); }
    std::shared_ptr<platform::Label> productLabel() const { return productLabel_.lock(); }
    const std::vector<std::shared_ptr<platform::Label>>& labels() const { return labels_; }
    void setLabels(std::vector<std::shared_ptr<platform::Label>> labels) { labels_ = std::move(labels); }

private:
    std::shared_ptr<Subscription> subscription_;
    std::weak_ptr<platform::Label> nameLabel_;
    std::weak_ptr<platform::Label> phoneNumberLabel_;
    std::weak_ptr<platform::Label> packageNameLabel_;
    std::weak_ptr<platform::Label> datePeriodLabel_;
    std::weak_ptr<platform::Label> pukCodeLabel_;
    std::weak_ptr<platform::Label> productLabel_;
    std::vector<std::shared_ptr<platform::Label>> labels_;  // vertical order
};
