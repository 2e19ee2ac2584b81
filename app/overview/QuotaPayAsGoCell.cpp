/*
 * Fills the row of a pay-as-you-go quota. The base cell is configured first, then the title,
 * category colour, unit and used amount are set over it, and the texts are fitted last, once their
 * contents are known.
 */
#include "app/overview/QuotaPayAsGoCell.h"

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

const platform::InterfaceFileRegistration quotaPayAsGoCellInterfaceFile("", QuotaPayAsGoCell::kIdentifier,
                                                                        OverviewInterfaceFiles::buildQuotaPayAsGoCell);

namespace {}  // namespace

void QuotaPayAsGoCell::configureWithQuota(const std::shared_ptr<SimpleQuota>& quota) {
    BaseQuotaCell::configureWithQuota(quota);
    // A null quota still reaches the base class, but nothing further is set here.
    if (!quota) return;
    // The upper-cased category is the key of the localized title, and that text is upper-cased
    // again before titleStringForType gets it.
    const std::string category = upper(quota->Category.value_or(""));
    setQuotaTitle(titleStringForType(upper(platform::localizedString(category, ""))));
    setCellColor(SelfServiceColors::colorWithCategory(quota->Category));
    setupCellColor(*cellColor());
    if (titleLabel_) titleLabel_->setText(quotaTitle());
    updateTitlePosition();
    std::string unit;
    // The call also fills in the unit, so it must come before the unit label is set.
    const std::string figure = usedAmountText(*quota, unit);
    if (unitLabel_) unitLabel_->setText(unit);
    if (curLabel_) curLabel_->setText(figure);
    fitTextsToTheirPlaces();
}

void QuotaPayAsGoCell::setupCellColor(platform::Color color) {
    BaseQuotaCell::setupCellColor(color);
    if (auto cost = costLabel()) cost->setTextColor(color);
    if (circleImageView_) circleImageView_->setImage(circleImageForColor(color));
}

std::shared_ptr<platform::Image> QuotaPayAsGoCell::circleImageForColor(const platform::Color& color) {
    return platform::Image::named(imageNameForColor(color, 2));
}
