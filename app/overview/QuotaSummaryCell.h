#pragma once
#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class SimpleQuota;
class Subscription;

// The first row of the quota usage details: used, left and total amounts of the merged quota with its expiry date,
// on the quota's category colour. Loaded from the interface file "QuotaSummaryCell" (also its reuse identifier).
// The top offset of the total line is kept as a plain value (`totalTopConstraint`) applied to the label's frame.
// The quota given to setQuota fills the row and is not kept; set the subscription first.
class QuotaSummaryCell : public platform::TableViewCell {
public:
    static constexpr const char* kNibName = "QuotaSummaryCell";
    static constexpr double kHeightWithDate = 140;
    static constexpr double kHeightWithoutDate = 100;
    static constexpr double kNothingLeftReduction = 32;
    static constexpr double kNoLimitReduction = 21;
    static constexpr double kOtherAllowanceHeight = 70;
    static constexpr double kTotalTopWithRemaining = 58;
    static constexpr double kTotalTopWithoutRemaining = 26;
    static constexpr int kHiddenExpiryYears = 5;
    // The design sizes of the used line and of the remaining and total lines.
    static constexpr double kUsedFontSize = 20;
    static constexpr double kLineFontSize = 17;
    // The expiry block (divider, then the expiry line) sits at the bottom of the row, whatever its height: the
    // divider this far above the bottom, the expiry line this far. A row of another allowance than a quota
    // grows by the block when it shows the expiry.
    static constexpr double kDividerAboveBottom = 44;
    static constexpr double kExpiryAboveBottom = 34;
    static constexpr double kExpiryBlockHeight = kHeightWithDate - kHeightWithoutDate;

    static std::shared_ptr<QuotaSummaryCell> cell();
    static double summaryCellHeightForQuota(const SimpleQuota& quota);
    explicit QuotaSummaryCell(std::string reuseIdentifier = kNibName);

    void awakeFromNib() override;

    const std::shared_ptr<Subscription>& subscription() const { return subscription_; }
    void setSubscription(std::shared_ptr<Subscription> subscription) { subscription_ = std::move(subscription); }
    void setQuota(const SimpleQuota& quota);
    void fillFieldsWithQuota(const SimpleQuota& quota);
    static std::string quotaValueStringForType(const std::string& type, float current, float max,
                                               const std::string& unit);

    std::shared_ptr<platform::Label> quotaUsedLabel() const { return quotaUsedLabel_.lock(); }
    std::shared_ptr<platform::Label> quotaRemainingLabel() const { return quotaRemainingLabel_.lock(); }
    std::shared_ptr<platform::Label> quotaTotalLabel() const { return quotaTotalLabel_.lock(); }
    std::shared_ptr<platform::Label> expirationTitleLabel() const { return expirationTitleLabel_.lock(); }
    std::shared_ptr<platform::Label> expirationDateLabel() const { return expirationDateLabel_.lock(); }
    std::shared_ptr<platform::View> dividerView() const { return dividerView_.lock(); }
    double totalTopConstraint() const { return totalTopConstraint_; }

private:
    void setTotalTopConstraint(double top);
    // Whether the expiry line shows: a date that reads, less than kHiddenExpiryYears ahead.
    static bool showsExpiry(const SimpleQuota& quota);

    std::shared_ptr<Subscription> subscription_;
    std::weak_ptr<platform::Label> quotaUsedLabel_;
    std::weak_ptr<platform::Label> quotaRemainingLabel_;
    std::weak_ptr<platform::Label> quotaTotalLabel_;
    std::weak_ptr<platform::Label> expirationTitleLabel_;
    std::weak_ptr<platform::Label> expirationDateLabel_;
    std::weak_ptr<platform::View> dividerView_;
    double totalTopConstraint_ = kTotalTopWithRemaining;
};
