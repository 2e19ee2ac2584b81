#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class Quota;
class Subscription;

// One source quota of the quota usage details: its title and limit over up to four labelled lines (used this
// month, left this month, top-up amount, expiry date), the visible lines stacked without gaps. Loaded from the
// interface file "QuotaDetailsCell" (also its reuse identifier). The lines' top offsets are kept as plain values
// (`topConstraints`, one per title label) applied to the frames of each title and the value beside it.
// Set the subscription before the quota.
class QuotaDetailsCell : public platform::TableViewCell {
public:
    static constexpr const char* kNibName = "QuotaDetailsCell";
    static constexpr double kFullHeight = 155;
    static constexpr double kLineHeight = 25;
    static constexpr double kFirstLineTop = 35;
    static constexpr int kHiddenExpiryYears = 5;
    // The title line: the title at the left, the limit at the right. A title longer than its column wraps over
    // more lines of the column (the limit beside its first line), and the lines below move down.
    static constexpr double kTitleTop = 8;
    static constexpr double kTitleHeight = 22;
    static constexpr double kTitleSize = 16;
    static constexpr double kTitleX = 15;
    static constexpr double kTitleColumn = 160;
    static constexpr double kLimitWidth = 130;
    static std::string titleForQuota(const Quota& quota);
    static double titleExtraHeight(const Quota& quota);

    static std::shared_ptr<QuotaDetailsCell> cell();
    static double cellHeightForQuota(const Quota& quota);
    // Whether the date line shows: a date that reads, less than kHiddenExpiryYears ahead.
    static bool showsDate(const Quota& quota);
    // By position in valueLabels: "Used", "Remaining", "topupLimit", "Limit".
    static const std::vector<std::string>& valueKeys();
    // The fields that each take a line of the height: "Used", "Remaining", "topupLimit", "ExpireDate".
    static const std::vector<std::string>& heightKeys();
    explicit QuotaDetailsCell(std::string reuseIdentifier = kNibName);

    void awakeFromNib() override;

    const std::shared_ptr<Quota>& quota() const { return quota_; }
    const std::shared_ptr<Subscription>& subscription() const { return subscription_; }
    void setSubscription(std::shared_ptr<Subscription> subscription) { subscription_ = std::move(subscription); }
    void setQuota(std::shared_ptr<Quota> quota);
    void fillFieldsWithQuota(const Quota& quota);
    void updateViewHeight();

    std::shared_ptr<platform::Label> usedLabel() const { return usedLabel_.lock(); }
    std::shared_ptr<platform::Label> usedValueLabel() const { return usedValueLabel_.lock(); }
    std::shared_ptr<platform::Label> remainingLabel() const { return remainingLabel_.lock(); }
    std::shared_ptr<platform::Label> remainingValueLabel() const { return remainingValueLabel_.lock(); }
    std::shared_ptr<platform::Label> totalLabel() const { return totalLabel_.lock(); }
    std::shared_ptr<platform::Label> totalValueLabel() const { return totalValueLabel_.lock(); }
    std::shared_ptr<platform::Label> dateTitleLabel() const { return dateTitleLabel_.lock(); }
    std::shared_ptr<platform::Label> dateValueLabel() const { return dateValueLabel_.lock(); }
    std::shared_ptr<platform::Label> subquotaTitleLabel() const { return subquotaTitleLabel_.lock(); }
    std::shared_ptr<platform::Label> limitQuotaLabel() const { return limitQuotaLabel_.lock(); }
    const std::vector<std::shared_ptr<platform::Label>>& valueLabels() const { return valueLabels_; }
    const std::vector<std::shared_ptr<platform::Label>>& titleLabels() const { return titleLabels_; }
    const std::vector<double>& topConstraints() const { return topConstraints_; }

private:
    // The value label that stands on the same line as title label i.
    std::shared_ptr<platform::Label> lineValueLabel(size_t i) const;

    std::shared_ptr<Quota> quota_;
    std::shared_ptr<Subscription> subscription_;
    std::weak_ptr<platform::Label> usedLabel_, usedValueLabel_, remainingLabel_, remainingValueLabel_, totalLabel_,
        totalValueLabel_, dateTitleLabel_, dateValueLabel_, subquotaTitleLabel_, limitQuotaLabel_;
    std::vector<std::shared_ptr<platform::Label>> valueLabels_;
    std::vector<std::shared_ptr<platform::Label>> titleLabels_;
    std::vector<double> topConstraints_;
};
