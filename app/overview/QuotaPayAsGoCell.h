#pragma once
#include "app/overview/BaseQuotaCell.h"

// The row of a pay-as-you-go quota: the amount used with its unit and a small coloured circle.
class QuotaPayAsGoCell : public BaseQuotaCell {
public:
    static constexpr const char* kIdentifier = "QuotaPayAsGoCell";
    QuotaPayAsGoCell() : BaseQuotaCell(kIdentifier) {
        outlet("unitLabel", unitLabel_);
        outlet("circleImageView", circleImageView_);
    }
    void configureWithQuota(const std::shared_ptr<SimpleQuota>& quota) override;
    // Nothing of the row moves or hides with its quota but the title block, which every configuration sets anew.
    bool measuresQuotaAfterQuota() const override { return true; }
    void setupCellColor(platform::Color color) override;
    static std::shared_ptr<platform::Image> circleImageForColor(const platform::Color& color);
    std::shared_ptr<platform::Label> unitLabel() const { return unitLabel_; }
    std::shared_ptr<platform::ImageView> circleImageView() const { return circleImageView_; }

private:
    std::shared_ptr<platform::Label> unitLabel_;
    std::shared_ptr<platform::ImageView> circleImageView_;
};
