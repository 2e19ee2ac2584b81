#pragma once
#include <string>
#include <vector>

#include "app/overview/BaseQuotaCell.h"

class Product;

// The row of a limited quota: a ring filled to the used (or remaining) share, the amount and the limit, a
// caption, the over-quota state and a buy-data button shown from the configured threshold when top-ups exist.
// The ring animates once per subscription number for the row's whole life; everything else, the category and
// the ring's caption included, is set again by every configureWithQuota.
class QuotaCell : public BaseQuotaCell {
public:
    static constexpr const char* kIdentifier = "QuotaCell";
    static constexpr double kAnimationDelay = 0.5;
    static constexpr double kAnimationDuration = 0.5;

    QuotaCell();
    void awakeFromNib() override;
    void configureWithQuota(const std::shared_ptr<SimpleQuota>& quota) override;
    // Every configuration sets the shown parts, the title block and the figure's, button's and limit's frames anew.
    bool measuresQuotaAfterQuota() const override { return true; }
    void setupCellColor(platform::Color color) override;
    static std::shared_ptr<platform::Image> circleImageForColor(const platform::Color& color);
    void animateProgress();
    // Loads the row's top-ups as a side effect.
    bool shouldHideBuyDataButtonWithProgress(float progress);
    void buyDataPressed();

    std::shared_ptr<platform::Label> maxLabel() const { return maxLabel_; }
    std::shared_ptr<platform::ImageView> overQuotaImage() const { return overQuotaImage_; }
    std::shared_ptr<platform::Label> overQuotaLabel() const { return overQuotaLabel_; }
    std::shared_ptr<platform::ImageView> circleImageView() const { return circleImageView_; }
    std::shared_ptr<platform::Label> getInfoLabel() const { return getInfoLabel_; }
    std::shared_ptr<platform::Label> remainingLabel() const { return remainingLabel_; }
    std::shared_ptr<platform::View> middleLine() const { return middleLine_; }
    int thresholdValue() const { return thresholdValue_; }
    const std::string& quotaType() const { return quotaType_; }
    const std::vector<std::shared_ptr<Product>>& localProducts() const { return localProducts_; }
    const std::vector<std::shared_ptr<Product>>& roamingProducts() const { return roamingProducts_; }
    float currentValue() const { return currentValue_; }
    float maxValue() const { return maxValue_; }
    float remainingValue() const { return remainingValue_; }
    float progress() const { return progress_; }
    const std::vector<std::string>& subscriptions() const { return subscriptions_; }

private:
    static constexpr double kLimitFontSize = 12;
    void writeFigures(const SimpleQuota& quota, const std::string& unit);
    // The limit under the ring's middle line on one line, or on two where its unit is long.
    void fitLimitIntoRing();
    // The middle line (used mode) or the "left of" caption (remaining mode) inside the ring.
    void applyRingDecorations();

    std::shared_ptr<platform::Label> maxLabel_;
    std::shared_ptr<platform::ImageView> overQuotaImage_;
    std::shared_ptr<platform::Label> overQuotaLabel_;
    std::shared_ptr<platform::ImageView> circleImageView_;
    std::shared_ptr<platform::Label> getInfoLabel_;
    std::shared_ptr<platform::Label> remainingLabel_;
    std::shared_ptr<platform::View> middleLine_;
    int thresholdValue_ = 0;
    std::string quotaType_;
    std::vector<std::shared_ptr<Product>> localProducts_;
    std::vector<std::shared_ptr<Product>> roamingProducts_;
    float currentValue_ = 0;
    float maxValue_ = 0;
    float remainingValue_ = 0;
    float progress_ = 0;
    std::vector<std::string> subscriptions_;
    bool isRemaining_ = false;
    std::optional<platform::Rect> limitFrame_;  // the interface file's frame of the limit
};
