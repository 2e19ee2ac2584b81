/*
 * Fills a quota row with its title, colours, used amount and labels, and moves the amount between
 * two layouts. configureWithQuota drives everything: it remembers where the interface file put the
 * figure, sets the contents, then calls either updateDonutLayout or restoreStandardLayout. Those
 * two share standardFigure_ and inRingLayout_, so a reused row can switch back and forth without
 * losing its first layout.
 */
#include "app/overview/QuotaWithoutLimitCell.h"

#include <algorithm>
#include <cctype>

#include "app/look/SelfServiceColors.h"
#include "app/overview/OverviewInterfaceFiles.h"
#include "app/overview/OverviewHelpers.h"
#include "data/SimpleQuota.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Value.h"
#include "platform/ui/InterfaceFile.h"

const platform::InterfaceFileRegistration quotaWithoutLimitCellInterfaceFile(
    "", QuotaWithoutLimitCell::kIdentifier, OverviewInterfaceFiles::buildQuotaWithoutLimitCell);

namespace {}  // namespace

// Without a quota only the base class's configuration runs, and this row's own labels and layout
// stay as they were.
void QuotaWithoutLimitCell::configureWithQuota(const std::shared_ptr<SimpleQuota>& quota) {
    if (!standardFigure_ && curLabel_)  // as the file lays it out: nothing has moved it yet
        standardFigure_ =
            FigureLayout{curLabel_->frame(), curLabel_->textAlignment(), curLabel_->adjustsFontSizeToFitWidth()};
    BaseQuotaCell::configureWithQuota(quota);
    if (!quota) return;
    setQuotaTitle(titleStringForType(platform::localizedString(upper(quota->Category.value_or("")), "")));
    setCellColor(SelfServiceColors::colorWithCategory(quota->Category));
    setupCellColor(*cellColor());
    if (unlimitedLabel_) unlimitedLabel_->setText(platform::localizedString("UNLIMITED", ""));
    if (getInfoLabel_) getInfoLabel_->setText(platform::localizedString("GET_INFO", ""));
    if (titleLabel_) titleLabel_->setText(quotaTitle());
    std::string unit;
    // Must come before the description is set below: the unit used there is handed to this call to
    // be filled in, and stays empty if there is no figure label.
    if (curLabel_) curLabel_->setText(usedAmountText(*quota, unit));
    if (circleImageView_) {
        const float limit = platform::text::floatValue(quota->Limit.value_or(""));
        // The circle shows only for a quota that has no positive limit and whose allowance type is
        // not "UNLIMITED".
        circleImageView_->setHidden(limit > 0 || quota->allowanceType.value_or("") == "UNLIMITED");
        // The get-info text is white on the full circle; without the circle it stands on the row's white.
        if (getInfoLabel_)
            getInfoLabel_->setTextColor(circleImageView_->isHidden() ? SelfServiceColors::selfServiceGreyCellLabels()
                                                                     : platform::Color::whiteColor());
    }
    const float used = platform::text::floatValue(quota->Used.value_or(""));
    // Zero use counts for the ring layout, a negative figure does not. The choice is made on each
    // configuration, because a reused row may still have the other layout.
    if (platform::UserDefaults::standard()->stringForKey("BRAND_NAME").value_or("") == "Varko" && used >= 0)
        updateDonutLayout();
    else
        restoreStandardLayout();
    if (descriptionLabel_) descriptionLabel_->setText(platform::localizedString("QUOTA_USED", "") + " " + unit);
    // The title is placed in a later main-queue turn, and the captured shared pointer keeps the
    // row alive until then.
    auto self = this->self<QuotaWithoutLimitCell>();
    platform::dispatchMain([self] { self->updateTitlePosition(); });
}

void QuotaWithoutLimitCell::updateDonutLayout() {
    for (auto view :
         std::vector<std::shared_ptr<platform::View>>{circleImageView_, dividerView_, getInfoLabel_, unlimitedLabel_})
        if (view) view->setHidden(true);
    // Set before the early return, because the views above are already hidden and
    // restoreStandardLayout shows them again only when this flag is set.
    inRingLayout_ = true;
    auto ring = progressLabel();
    if (!ring || !curLabel_) return;
    // The figure takes the ring's place: centred on it both ways, as wide as the inside of the track.
    const auto circle = ring->frame();
    auto frame = curLabel_->frame();
    // The width is set first because the x origin depends on it. For a ring at x 10, 100 wide,
    // with a track 5 wide, the figure is 100 - 2 * 5 = 90 wide and starts at 60 - 45 = 15. A ring
    // narrower than its two track sides gives 0, not a negative width.
    frame.size.width = std::max(0.0, circle.width() - 2 * CircleProgressLabel::kRingWidth);
    frame.origin.x = circle.midX() - frame.width() / 2;
    frame.origin.y = circle.minY() + circle.height() / 2 - frame.height() / 2;
    curLabel_->setFrame(frame);
    curLabel_->setTextAlignment(platform::TextAlignment::Center);
    curLabel_->setAdjustsFontSizeToFitWidth(true);
}

void QuotaWithoutLimitCell::restoreStandardLayout() {
    // A row that never had the ring layout is left alone.
    if (!inRingLayout_ || !standardFigure_) return;
    inRingLayout_ = false;
    // circleImageView_ is left out on purpose: configureWithQuota has just decided its visibility
    // from the quota, and showing it here would undo that.
    for (auto view : std::vector<std::shared_ptr<platform::View>>{dividerView_, getInfoLabel_, unlimitedLabel_})
        if (view) view->setHidden(false);
    if (curLabel_) {
        curLabel_->setFrame(standardFigure_->frame);
        curLabel_->setTextAlignment(standardFigure_->alignment);
        curLabel_->setAdjustsFontSizeToFitWidth(standardFigure_->fitsWidth);
    }
}

// Overrides the base colouring to include the figure, its description and the circle, whose image
// is chosen by colour and not tinted.
void QuotaWithoutLimitCell::setupCellColor(platform::Color color) {
    BaseQuotaCell::setupCellColor(color);
    if (curLabel_) curLabel_->setTextColor(color);
    if (descriptionLabel_) descriptionLabel_->setTextColor(color);
    if (circleImageView_) circleImageView_->setImage(circleImageForColor(color));
}

std::shared_ptr<platform::Image> QuotaWithoutLimitCell::circleImageForColor(const platform::Color& color) {
    return platform::Image::named(imageNameForColor(color, 3));
}
