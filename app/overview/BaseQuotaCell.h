#pragma once
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/overview/CircleProgressLabel.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableViewCell.h"

class QuotasProvider;
class SimpleQuota;
class Subscription;

// What every quota row shares: the title rule, the category colour and its images, the chevron after the
// title, the title block's height, the figure text and the extra-cost label. The creator sets `subscription`
// and `navigationController` before `configureWithQuota`; the page then sets `prefWidth`.
//
// The layout constraints of the title block are kept as plain values (`titleHeight`, `titleWidth`,
// `dataViewHeight`) and applied to the frames of the title label and the block.
class BaseQuotaCell : public platform::TableViewCell {
public:
    static constexpr double kArrowGap = 5;
    static constexpr double kTitleFitWidth = 146;

    explicit BaseQuotaCell(std::string reuseIdentifier = "");

    virtual void configureWithQuota(const std::shared_ptr<SimpleQuota>& quota);
    // Colours the ring, title, description, cost and chevron on a later turn (after the configuration).
    virtual void setupCellColor(platform::Color color);
    std::string titleStringForType(const std::string& type) const;
    static std::shared_ptr<platform::Image> arrowImageForColor(const platform::Color& color);
    static std::shared_ptr<platform::Image> buttonImageForColor(const platform::Color& color);
    // The image names by colour, in the order chevron, button, small circle, full circle.
    static std::string imageNameForColor(const platform::Color& color, int column);
    void setupArrowWithColor(platform::Color color);
    // Sizes the title, stacks the block's shown parts (title, caption, cost) top to bottom and sizes the block
    // to their sum; the figure and the buy button below the block move down as far as a taller block needs.
    void updateTitlePosition();
    // The one-line texts whose words the row does not choose (figures with their unit, the caption with it) keep
    // their whole text in their place: each font goes down from its interface file's size as far as its text
    // needs, to 60 % of that size.
    void fitTextsToTheirPlaces();
    static constexpr double kLeastFontScale = 0.6;
    // The height the row needs for what it shows: the lowest of its shown parts and the margin below the ring.
    double neededHeight() const;
    static constexpr double kBottomMargin = 7;
    // A row made only to answer neededHeight (QuotasProvider): the fonts that fit one-line texts to their places
    // move no frame, so such a row leaves them at their interface file's sizes.
    void setMeasuresHeightOnly(bool only) { measuresHeightOnly_ = only; }
    // Whether configureWithQuota sets again everything neededHeight reads (texts, shown parts, frames), so that
    // one row can measure quota after quota and answer what a new row would. A class whose configuration leaves
    // some of it as the quota before left it answers no, and each of its quotas is measured on a row of its own.
    virtual bool measuresQuotaAfterQuota() const { return false; }
    static std::string stringForValue(float value, const std::string& unit);
    // The amount used as the simple rows write it, and the unit text (replaced for bytes).
    std::string usedAmountText(const SimpleQuota& quota, std::string& unit) const;
    void layoutSubviews() override;
    void awakeFromNib() override;

    std::shared_ptr<CircleProgressLabel> progressLabel() const { return progressLabel_.lock(); }
    std::shared_ptr<platform::Label> curLabel() const { return curLabel_; }
    std::shared_ptr<platform::Label> titleLabel() const { return titleLabel_; }
    std::shared_ptr<platform::Label> descriptionLabel() const { return descriptionLabel_; }
    std::shared_ptr<platform::Label> minLabel() const { return minLabel_; }
    std::shared_ptr<platform::Button> buyDataButton() const { return buyDataButton_.lock(); }
    std::shared_ptr<platform::ImageView> arrowImage() const { return arrowImage_.lock(); }
    std::shared_ptr<platform::Label> costLabel() const { return costLabel_.lock(); }
    std::shared_ptr<platform::View> dataView() const { return dataView_.lock(); }
    double dataViewHeight() const { return dataViewHeight_; }
    double titleHeight() const { return titleHeight_; }
    double titleWidth() const { return titleWidth_; }

    std::shared_ptr<platform::NavigationController> navigationController() const {
        return navigationController_.lock();
    }
    void setNavigationController(std::shared_ptr<platform::NavigationController> n) {
        navigationController_ = std::move(n);
    }
    double prefWidth() const { return prefWidth_; }
    void setPrefWidth(double width) {
        prefWidth_ = width;
        setNeedsLayout();
    }
    std::optional<platform::Color> cellColor() const { return cellColor_; }
    void setCellColor(platform::Color color) { cellColor_ = color; }
    const std::string& quotaTitle() const { return quotaTitle_; }
    void setQuotaTitle(std::string title) { quotaTitle_ = std::move(title); }
    std::shared_ptr<Subscription> subscription() const { return subscription_; }
    void setSubscription(std::shared_ptr<Subscription> s) { subscription_ = std::move(s); }
    // The provider that made the row, which keeps the top-ups it looks up for the turn (none: looked up here).
    std::shared_ptr<QuotasProvider> quotasProvider() const { return quotasProvider_.lock(); }
    void setQuotasProvider(const std::shared_ptr<QuotasProvider>& provider) { quotasProvider_ = provider; }

protected:
    // The chevron 5 points after the title as it is laid out.
    void placeArrow();
    // The interface file's tops of the figure and the buy button, which a taller title block pushes down.
    void keepBelowTitleBlock(const platform::Rect& block);

    std::weak_ptr<CircleProgressLabel> progressLabel_;
    std::shared_ptr<platform::Label> curLabel_;
    std::shared_ptr<platform::Label> titleLabel_;
    std::shared_ptr<platform::Label> descriptionLabel_;
    std::shared_ptr<platform::Label> minLabel_;
    std::weak_ptr<platform::Button> buyDataButton_;
    std::weak_ptr<platform::ImageView> arrowImage_;
    std::weak_ptr<platform::Label> costLabel_;
    std::weak_ptr<platform::View> dataView_;
    double dataViewHeight_ = 0;
    double titleHeight_ = 0;
    double titleWidth_ = 0;
    std::weak_ptr<platform::NavigationController> navigationController_;  // not owned: it owns the row's table
    double prefWidth_ = 0;
    std::optional<platform::Color> cellColor_;
    std::string quotaTitle_;
    std::shared_ptr<Subscription> subscription_;
    std::weak_ptr<QuotasProvider> quotasProvider_;  // not owned: the page owns it and the rows
    std::optional<double> figureTop_;
    std::optional<double> buttonTop_;
    // The one-line labels of the row (not a button's title) and the font sizes the interface file gave them.
    std::vector<std::pair<std::weak_ptr<platform::Label>, double>> designFontSizes_;
    bool measuresHeightOnly_ = false;
};
