#pragma once
#include <memory>
#include <vector>

#include "app/overview/LabelValue.h"
#include "platform/ui/TableViewCell.h"

// One quota block of the package details screen: the package name, price and average lines, and five labelled
// lines (included, used, remaining, days left, new period) of which only those with a value other than "0" show,
// stacked without gaps from the included line down. Loaded from the interface file "PackageDetailsCell" (also its
// reuse identifier).
class PackageDetailsCell : public platform::TableViewCell {
public:
    static constexpr const char* kNibName = "PackageDetailsCell";

    static std::shared_ptr<PackageDetailsCell> cell();
    // True when the text's first blank-separated word is "0".
    static bool isZeroValueInString(const std::string& text);
    explicit PackageDetailsCell(std::string reuseIdentifier = kNibName);

    void awakeFromNib() override;
    void layoutSubviews() override;

    // Included, used, remaining, remaining days, new period.
    const std::vector<std::shared_ptr<LabelValue>>& widgets() const { return widgets_; }

    std::shared_ptr<platform::Label> curPkgLabel, curPriceLabel, curPriceValueLabel, curIncludedLabel,
        curIncludedValueLabel, curUsedLabel, curUsedValueLabel, curRemainLabel, curRemainValueLabel, curAvarageLabel,
        curAvarageValueLabel, curRemainDaysLabel, curRemainDaysValueLabel, curNewPeriodLabel, curNewPeriodValueLabel;

private:
    std::vector<std::shared_ptr<LabelValue>> widgets_;
};
