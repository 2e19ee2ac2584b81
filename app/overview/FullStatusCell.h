#pragma once
#include <memory>
#include <optional>
#include <string>

#include "app/overview/LastUpdatedHeaderView.h"
#include "app/overview/SubscriptionDetailsViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class FullStatusCell;
class Subscription;

class FullStatusCellDelegate {
public:
    virtual ~FullStatusCellDelegate() = default;
    virtual void cellWillMoveToIndex(FullStatusCell& cell, int index) = 0;
};

// The collapsible header of an overview page: the display name, the number and package, the days to the next
// invoice, the data's time stamp and the buttons to the previous and next page. The page sets the count and
// index before the subscription, then the heights and the divider position; collapsing shrinks the title
// and hides the lower lines step by step.
//
// The display name may come from the address book. It is looked up once per subscription and kept: the page
// hands the header out again on every scroll step of a collapse, and that must not read the address book
// each time. It is looked up afresh when the subscription, its number or its nickname changes, and after the
// application becomes active again (contacts are edited outside the application).
class FullStatusCell : public platform::View, public SubscriptionDetailsViewControllerDelegate {
public:
    static constexpr const char* kNibName = "FullStatusCell";
    static constexpr double kTitleSize = 32;
    static constexpr double kTitleShrink = 6;
    // The number and package line: one line in its full size, or two in a smaller size (down to the floor) for a
    // long package name, which makes the header that much higher.
    static constexpr double kSubtitleSize = 14;
    static constexpr double kSubtitleFloor = 11;
    static constexpr double kSubtitleWidth = 248;
    static constexpr double kSubtitleLineHeight = 20;
    static constexpr double kSubtitleSecondLine = 16;
    static std::string subtitleText(const std::shared_ptr<Subscription>& subscription);
    // What the number and package line adds to the header's height: 0 when it fits on one line.
    static double subtitleExtraHeight(const std::shared_ptr<Subscription>& subscription);

    static std::shared_ptr<FullStatusCell> cell();
    explicit FullStatusCell(platform::Rect frame = {});
    ~FullStatusCell() override;
    void awakeFromNib() override;

    std::shared_ptr<Subscription> subscription() const { return subscription_; }
    void setSubscription(std::shared_ptr<Subscription> subscription);
    void fillAllFields();
    double dividerPosition() const { return dividerPosition_; }
    void setDividerPosition(double position);
    void collapseViewWithDelta(double delta);
    void nextButtonAction();
    void previousButtonAction();
    // The subscription details screen renamed the subscription.
    void subscriptionDetailsControllerDidChangeSubscriptionName(const std::string& name);
    void subscriptionDetailsControllerDidChangeSubscriptionName(SubscriptionDetailsViewController&,
                                                                const std::string& name) override {
        subscriptionDetailsControllerDidChangeSubscriptionName(name);
    }

    int allSubscriptionsCount() const { return allSubscriptionsCount_; }
    void setAllSubscriptionsCount(int count) { allSubscriptionsCount_ = count; }
    int currentIndex() const { return currentIndex_; }
    void setCurrentIndex(int index) { currentIndex_ = index; }
    double maxHeight() const { return maxHeight_; }
    void setMaxHeight(double height) { maxHeight_ = height; }
    double minHeight() const { return minHeight_; }
    void setMinHeight(double height) { minHeight_ = height; }
    void setDelegate(std::weak_ptr<FullStatusCellDelegate> delegate) { delegate_ = std::move(delegate); }

    std::shared_ptr<platform::Label> titleLabel() const { return titleLabel_; }
    std::shared_ptr<platform::Label> subtitleLable() const { return subtitleLable_; }
    std::shared_ptr<platform::Label> datePeriodLabel() const { return datePeriodLabel_; }
    std::shared_ptr<platform::Button> leftButton() const { return leftButton_; }
    std::shared_ptr<platform::Button> rightButton() const { return rightButton_; }
    std::shared_ptr<platform::View> divider() const { return divider_; }
    std::shared_ptr<LastUpdatedHeaderView> lastUpdatedView() const { return lastUpdatedView_; }

private:
    bool hasNextInvoiceDate() const;

    std::shared_ptr<Subscription> subscription_;
    int allSubscriptionsCount_ = 0;
    int currentIndex_ = 0;
    double dividerPosition_ = 0;
    double maxHeight_ = 0;
    double minHeight_ = 60;
    std::weak_ptr<FullStatusCellDelegate> delegate_;
    std::shared_ptr<platform::Label> titleLabel_;
    std::shared_ptr<platform::Label> subtitleLable_;
    std::shared_ptr<platform::Label> datePeriodLabel_;
    std::shared_ptr<platform::Button> leftButton_;
    std::shared_ptr<platform::Button> rightButton_;
    std::shared_ptr<platform::View> divider_;
    std::shared_ptr<LastUpdatedHeaderView> lastUpdatedView_;
    // What the kept display name belongs to.
    struct NameSource {
        const Subscription* subscription = nullptr;
        std::string msisdn;
        std::string nickname;
        bool operator==(const NameSource&) const = default;
    };
    void fillTitle();

    int fillGeneration_ = 0;                  // the display name of the latest look-up wins
    std::optional<NameSource> nameSource_;    // none: the next fill looks the name up
    std::optional<std::string> displayName_;  // none while its look-up is under way
};
