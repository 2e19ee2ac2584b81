#include "app/overview/QuotaSummaryCell.h"

#include <cstdio>

#include "app/look/SelfServiceColors.h"
#include "app/overview/OverviewHelpers.h"
#include "data/SelfServiceDate.h"
#include "data/SelfServiceFormatting.h"
#include "data/SimpleQuota.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Font.h"
#include "platform/ui/InterfaceFile.h"

using platform::Rect;

namespace {

float amount(const std::optional<std::string>& text) { return platform::text::floatValue(text.value_or("")); }

std::string wholeNumberText(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

// The expiry as a date, none when it does not read as one.
std::optional<double> expiry(const SimpleQuota& quota) {
    return SelfServiceFormatting::dateFromSelfServiceString(quota.expireDate);
}

void buildQuotaSummaryCell(platform::InterfaceBuilder& file) {
    auto cell = file.make<QuotaSummaryCell>();
    cell->setFrame(Rect::make(0, 0, 320, QuotaSummaryCell::kHeightWithDate));
    auto content = cell->contentView();
    // Dark texts on the category's colour, as the service page has them: white falls short of 3:1 on the green
    // of text messages (2.4:1) and the turquoise, the dark grey reads on each of the four at 3.8:1 or more.
    auto label = [&](Rect frame, const char* font, double size) {
        auto l = file.make<platform::Label>(frame);
        l->setFont(platform::Font::named(font, size));
        l->setTextColor(SelfServiceColors::selfServiceBlackColor());
        l->setBackgroundColor(platform::Color::clear());
        content->addSubview(l);
        return l;
    };
    auto used = label(Rect::make(15, 4, 290, 24), "HelveticaNeue-Medium", QuotaSummaryCell::kUsedFontSize);
    auto remaining = label(Rect::make(15, 30, 290, 24), "HelveticaNeue", QuotaSummaryCell::kLineFontSize);
    auto total = label(Rect::make(15, QuotaSummaryCell::kTotalTopWithRemaining, 290, 24), "HelveticaNeue",
                       QuotaSummaryCell::kLineFontSize);
    auto divider = file.make<platform::View>(Rect::make(15, 96, 290, 1));
    divider->setBackgroundColor(platform::Color::whiteColor().withAlpha(0.6));
    content->addSubview(divider);
    auto expiryTitle = label(Rect::make(15, 106, 150, 22), "HelveticaNeue", 14);
    auto expiryDate = label(Rect::make(165, 106, 140, 22), "HelveticaNeue-Medium", 14);
    expiryDate->setTextAlignment(platform::TextAlignment::Right);
    file.connect(cell, "quotaUsedLabel", used);
    file.connect(cell, "quotaRemainingLabel", remaining);
    file.connect(cell, "quotaTotalLabel", total);
    file.connect(cell, "expirationTitleLabel", expiryTitle);
    file.connect(cell, "expirationDateLabel", expiryDate);
    file.connect(cell, "dividerView", divider);
    file.addTopLevel(cell);
}

}  // namespace

const platform::InterfaceFileRegistration quotaSummaryCellInterfaceFile("", QuotaSummaryCell::kNibName,
                                                                        buildQuotaSummaryCell);

std::shared_ptr<QuotaSummaryCell> QuotaSummaryCell::cell() {
    return platform::InterfaceFile::loadFirst<QuotaSummaryCell>(kNibName);
}

QuotaSummaryCell::QuotaSummaryCell(std::string reuseIdentifier)
    : platform::TableViewCell(platform::TableViewCellStyle::Default, std::move(reuseIdentifier)) {
    outlet("quotaUsedLabel", weakOutlet(quotaUsedLabel_));
    outlet("quotaRemainingLabel", weakOutlet(quotaRemainingLabel_));
    outlet("quotaTotalLabel", weakOutlet(quotaTotalLabel_));
    outlet("expirationTitleLabel", weakOutlet(expirationTitleLabel_));
    outlet("expirationDateLabel", weakOutlet(expirationDateLabel_));
    outlet("dividerView", weakOutlet(dividerView_));
}

void QuotaSummaryCell::awakeFromNib() {
    platform::TableViewCell::awakeFromNib();
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    if (auto l = expirationTitleLabel()) l->setText(platform::localizedString("QUOTA_EXPIRE_DATE", ""));
}

double QuotaSummaryCell::summaryCellHeightForQuota(const SimpleQuota& quota) {
    // A date years away is how the back end writes "no expiry": the row has no room for a line it hides.
    double height = showsExpiry(quota) ? kHeightWithDate : kHeightWithoutDate;
    const std::string allowance = quota.allowanceType.value_or("");
    if (amount(quota.Remaining) <= 0) height -= kNothingLeftReduction;
    if (amount(quota.Limit) == 0 && allowance != "UNLIMITED") height -= kNoLimitReduction;
    if (allowance == "QUOTA") return height;
    // The expiry of another allowance (a prepaid balance's) needs its block below the used line.
    return kOtherAllowanceHeight + (showsExpiry(quota) ? kExpiryBlockHeight : 0);
}

bool QuotaSummaryCell::showsExpiry(const SimpleQuota& quota) {
    const auto date = expiry(quota);
    return date && SelfServiceDate::yearsFromDateToDate(platform::Clock::current()->now(), date) < kHiddenExpiryYears;
}

void QuotaSummaryCell::setTotalTopConstraint(double top) {
    totalTopConstraint_ = top;
    if (auto l = quotaTotalLabel()) {
        auto frame = l->frame();
        frame.origin.y = top;
        l->setFrame(frame);
    }
}

void QuotaSummaryCell::setQuota(const SimpleQuota& quota) {
    setBackgroundColor(SelfServiceColors::colorWithCategory(quota.Category));
    if (auto content = contentView()) content->setBackgroundColor(SelfServiceColors::colorWithCategory(quota.Category));
    // The divider stands above the expiry line only: with that line hidden, a row has no room for it.
    if (auto divider = dividerView()) divider->setHidden(!showsExpiry(quota));
    fillFieldsWithQuota(quota);
}

void QuotaSummaryCell::fillFieldsWithQuota(const SimpleQuota& quota) {
    const float used = amount(quota.Used), limit = amount(quota.Limit), remaining = amount(quota.Remaining);
    const float usedShown = used < 0 ? 0 : used;
    const std::string type = quota.Unit.value_or(""), category = quota.Category.value_or("");
    const std::string allowance = quota.allowanceType.value_or("");
    auto usedLabel = quotaUsedLabel(), remainingLabel = quotaRemainingLabel(), totalLabel = quotaTotalLabel();

    // Every visibility is set both ways: the row may be handed out again.
    if (remainingLabel) remainingLabel->setHidden(remaining <= 0);
    if (totalLabel) totalLabel->setHidden(false);
    setTotalTopConstraint(remaining <= 0 ? kTotalTopWithoutRemaining : kTotalTopWithRemaining);

    std::string unit = SelfServiceFormatting::unitForSubscription(subscription_, type, category, limit);
    std::string usedText, remainingText, totalText;
    if (type == "BYTE") {
        auto amounts = SelfServiceFormatting::formattedValueStringsForBytes({usedShown, remaining, limit}, &unit, true);
        amounts.resize(3);
        usedText = amounts[0] + " " + unit + " " + platform::localizedString("QUOTA_USED", "");
        remainingText = amounts[1] + " " + unit + " " + platform::localizedString("QUOTA_LEFT", "");
        totalText = amounts[2] + " " + unit;
    } else {
        usedText = SelfServiceFormatting::usedValueForSubscription(subscription_, type, usedShown, unit);
        remainingText =
            SelfServiceFormatting::remainValueForType(type, remaining, unit, platform::text::uppercased(category));
        totalText = quotaValueStringForType(type, usedShown, limit, unit);
    }
    if (usedLabel) usedLabel->setText(usedText);
    if (remainingLabel) remainingLabel->setText(remainingText);
    if (totalLabel) totalLabel->setText(totalText);
    // A long unit ("112 text messages used this month") keeps its whole text in a smaller font.
    // Six-figure counts of a long unit ("999999 text messages used this month") need the lower floor.
    if (usedLabel) shrinkFontToFit(*usedLabel, kUsedFontSize, kUsedFontSize * 0.6);
    for (auto& l : {remainingLabel, totalLabel})
        if (l) shrinkFontToFit(*l, kLineFontSize, kLineFontSize * 0.6);
    if (allowance != "UNLIMITED" && limit == 0 && totalLabel) totalLabel->setHidden(true);

    const auto date = expiry(quota);
    const bool hideExpiry = !showsExpiry(quota);
    // The expiry block at the bottom of the row, which is shorter when lines above are left out: inside it,
    // never over the next row.
    const double height = summaryCellHeightForQuota(quota);
    auto moveTo = [](const std::shared_ptr<platform::View>& view, double y) {
        if (!view) return;
        auto frame = view->frame();
        frame.origin.y = y;
        view->setFrame(frame);
    };
    moveTo(dividerView(), height - kDividerAboveBottom);
    if (auto l = expirationDateLabel()) {
        l->setText(date ? SelfServiceFormatting::selfServiceFormattedStringFromDate(*date) : std::string());
        l->setHidden(hideExpiry);
        moveTo(l, height - kExpiryAboveBottom);
    }
    if (auto l = expirationTitleLabel()) {
        l->setHidden(hideExpiry);
        moveTo(l, height - kExpiryAboveBottom);
    }
    if (auto title = expirationTitleLabel(), date = expirationDateLabel(); title && date)
        shareLine(*title, *date, 14, 14);

    if (allowance != "QUOTA") {
        if (remainingLabel) remainingLabel->setHidden(true);
        if (totalLabel) totalLabel->setHidden(true);
    }
}

std::string QuotaSummaryCell::quotaValueStringForType(const std::string& type, float current, float max,
                                                      const std::string& unit) {
    if (type == "NUMBER") return wholeNumberText(max) + " " + unit;
    if (type == "SECOND") return wholeNumberText(max / 60) + " " + unit;
    if (type == "BYTE") {
        std::string byteUnit = unit;
        auto amounts = SelfServiceFormatting::formattedValueStringsForBytes({current, max}, &byteUnit, true);
        return (amounts.size() > 1 ? amounts[1] : std::string()) + " " + byteUnit;
    }
    return SelfServiceFormatting::stringToCurrencyString(platform::text::formatFixed(max, 2), unit, false, false);
}
