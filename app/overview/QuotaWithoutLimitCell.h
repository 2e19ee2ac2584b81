#pragma once
#include <optional>

#include "app/overview/BaseQuotaCell.h"

// The row of an unlimited quota: the amount used, the word for unlimited and a full coloured circle.
class QuotaWithoutLimitCell : public BaseQuotaCell {
public:
    static constexpr const char* kIdentifier = "QuotaWithoutLimitCell";
    QuotaWithoutLimitCell() : BaseQuotaCell(kIdentifier) {
        outlet("unlimitedLabel", unlimitedLabel_);
        outlet("dividerView", dividerView_);
        outlet("circleImageView", circleImageView_);
        outlet("getInfoLabel", getInfoLabel_);
    }
    void configureWithQuota(const std::shared_ptr<SimpleQuota>& quota) override;
    void setupCellColor(platform::Color color) override;
    // Brand "Varko": the empty ring with the figure in its middle.
    void updateDonutLayout();
    // The layout the row's file gives it, back on a reused row that had the ring layout.
    void restoreStandardLayout();
    static std::shared_ptr<platform::Image> circleImageForColor(const platform::Color& color);
    std::shared_ptr<platform::Label> unlimitedLabel() const { return unlimitedLabel_; }
    std::shared_ptr<platform::View> dividerView() const { return dividerView_; }
    std::shared_ptr<platform::ImageView> circleImageView() const { return circleImageView_; }
    std::shared_ptr<platform::Label> getInfoLabel() const { return getInfoLabel_; }

private:
    std::shared_ptr<platform::Label> unlimitedLabel_;
    std::shared_ptr<platform::View> dividerView_;
    std::shared_ptr<platform::ImageView> circleImageView_;
    std::shared_ptr<platform::Label> getInfoLabel_;
    // How the row's file lays the figure out, kept at the first configuration.
    struct FigureLayout {
        platform::Rect frame;
        platform::TextAlignment alignment;
        bool fitsWidth;
    };
    std::optional<FigureLayout> standardFigure_;
    bool inRingLayout_ = false;
};
