/*
 * Shows one limited quota as a table row with a ring, and offers top-ups once enough of the quota
 * is used. configureWithQuota does most of the work: it picks the mode, parses the amounts,
 * derives the used and remaining shares, and sets colours, visibility and texts from them. It
 * leaves results in members that later calls read: progress_ for animateProgress, the two product
 * lists for buyDataPressed. Both therefore expect a configured row, and the subscription has to be
 * in place before configuration, since units and top-up offers are looked up with it.
 */
#include "app/overview/QuotaCell.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "app/look/SelfServiceColors.h"
#include "app/overview/OverviewInterfaceFiles.h"
#include "app/overview/OverviewHelpers.h"
#include "app/overview/QuotasProvider.h"
#include "app/overview/ScreenInputs.h"
#include "data/DataLayerHost.h"
#include "data/DataStorage.h"
#include "data/SelfServiceFormatting.h"
#include "data/SimpleQuota.h"
#include "data/Subscription.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/ViewController.h"

// Runs during static initialization and ties the builder to the same kIdentifier that the
// constructor passes to its base class.
const platform::InterfaceFileRegistration quotaCellInterfaceFile("", QuotaCell::kIdentifier,
                                                                 OverviewInterfaceFiles::buildQuotaCell);

namespace {

// The pattern must take exactly one double. Even the largest float printed with "%.0f" has 39
// digits, so the buffer holds it; snprintf would cut longer text rather than overrun.
std::string format(const char* pattern, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

bool config(const char* key) { return DataStorage::sharedInstance()->configurationBoolForKey(key); }
// A setting whose absence means YES.
bool configDefaultYes(const char* key) {
    auto storage = DataStorage::sharedInstance();
    return !storage->configurationForKey(key) || storage->configurationBoolForKey(key);
}

}  // namespace

// Outlets are matched by string, so the compiler does not notice a name that differs from the
// interface file's. An outlet may stay null, which is why the methods below test each part before
// using it.
QuotaCell::QuotaCell() : BaseQuotaCell(kIdentifier) {
    outlet("maxLabel", maxLabel_);
    outlet("overQuotaImage", overQuotaImage_);
    outlet("overQuotaLabel", overQuotaLabel_);
    outlet("circleImageView", circleImageView_);
    outlet("getInfoLabel", getInfoLabel_);
    outlet("remainingLabel", remainingLabel_);
    outlet("middleLine", middleLine_);
}

void QuotaCell::awakeFromNib() {
    BaseQuotaCell::awakeFromNib();
    subscriptions_.clear();
    // The button gets a weak pointer to its row, so that the two do not keep each other alive.
    std::weak_ptr<QuotaCell> weak = self<QuotaCell>();
    if (auto button = buyDataButton())
        button->addTarget(weak, &QuotaCell::buyDataPressed, platform::ControlEventTouchUpInside);
}

void QuotaCell::configureWithQuota(const std::shared_ptr<SimpleQuota>& quota) {
    BaseQuotaCell::configureWithQuota(quota);
    // With no quota the base class has still been told, but this class's figures, texts and
    // product lists stay as they were.
    if (!quota) return;
    // Remaining mode needs both the setting and an allowance of type "QUOTA"; every other quota is
    // drawn in used mode. It is decided first because the ring's parts, progress_ and the written
    // figure all depend on it.
    isRemaining_ = config("showRemainingForDonut") && quota->allowanceType.value_or("") == "QUOTA";
    // A row the table hands out again starts from what a new row knows: no category of an earlier quota
    // (top-up look-up and analytics), and the ring's caption and divider of this quota's mode.
    quotaType_.clear();
    applyRingDecorations();
    contentView()->setBackgroundColor(platform::Color::whiteColor());
    if (auto button = buyDataButton()) button->setTitle(platform::localizedString("BUY_DATA", ""));
    // The threshold is a percentage kept as a whole number, so "79.9" becomes 79. A setting that
    // is absent or has no text gives 0, which keeps the buy button hidden.
    auto threshold = DataStorage::sharedInstance()->configurationForKey("showQuotaTopupBuyButtonThreshold");
    const auto thresholdText = threshold ? platform::values::textOf(*threshold) : std::nullopt;
    thresholdValue_ = thresholdText ? static_cast<int>(platform::text::doubleValue(*thresholdText)) : 0;

    const std::string code = upper(quota->Category.value_or(""));
    if (titleLabel_) {
        // Only the last branch fills quotaType_, in the category's own spelling rather than the
        // upper-case code. With a description or price title it stays empty, and then the top-up
        // look-up gets no type and the press event no "Quota type".
        if (config("useQuotaDescription")) {
            titleLabel_->setText(quota->Description.value_or(""));
        } else if (code == "PRICE") {
            titleLabel_->setText(platform::localizedString("PRICE_QUOTAS", ""));
        } else {
            quotaType_ = quota->Category.value_or("");
            titleLabel_->setText(titleStringForType(code));
        }
        setQuotaTitle(titleLabel_->text());
    }
    setCellColor(SelfServiceColors::colorWithCategory(quota->Category));
    // Puts the reused row back to its normal colours and hides the over-quota image, so it has to
    // come before the used-up block below, which overrides some of this.
    setupCellColor(*cellColor());

    currentValue_ = std::max(0.f, platform::text::floatValue(quota->Used.value_or("")));
    maxValue_ = platform::text::floatValue(quota->Limit.value_or(""));
    remainingValue_ = std::max(0.f, platform::text::floatValue(quota->Remaining.value_or("")));
    // Use is capped at the limit: 1200 used of 1000 counts as 1000, a share of exactly 1. With a
    // limit of 0 it becomes 0, which writeFigures relies on to recognise a quota without a limit.
    if (currentValue_ > maxValue_) currentValue_ = std::max(0.f, maxValue_);
    // A zero limit would divide by zero; it counts as a share of 0 instead, so such a quota never
    // appears used up.
    const float usedShare = maxValue_ == 0 ? 0 : currentValue_ / maxValue_;
    const float remainingShare = maxValue_ == 0 ? 0 : remainingValue_ / maxValue_;
    progress_ = isRemaining_ ? remainingShare : usedShare;

    auto button = buyDataButton();
    // The used share decides here even in remaining mode, because the threshold is about
    // consumption. The call also reads thresholdValue_ and quotaType_, so both must be set by now.
    if (button) button->setHidden(shouldHideBuyDataButtonWithProgress(usedShare));
    if (minLabel_) minLabel_->setHidden(false);
    const bool over = usedShare >= 1;
    if (overQuotaLabel_) {
        overQuotaLabel_->setText(upper(platform::localizedString("QUOTA_OVER", "")));
        overQuotaLabel_->setHidden(!over);
    }
    if (overQuotaImage_) overQuotaImage_->setHidden(!over);
    // The ring's caption introduces the remaining figure, which the used-up text replaces (grey on the purple mark
    // it would be unreadable besides).
    if (remainingLabel_) remainingLabel_->setHidden(over || !isRemaining_);
    // The limit turns white and the button takes the purple image for this state. Neither needs
    // undoing here, since the next configuration's setupCellColor sets both again.
    if (over) {
        if (minLabel_) minLabel_->setHidden(true);
        if (maxLabel_) maxLabel_->setTextColor(platform::Color::whiteColor());
        if (button) button->setBackgroundImage(platform::Image::named("Purple_arrow_button"));
    }

    // The unit is settled before the caption and the figures because both print it. It is chosen
    // from the limit, so the current amount and the limit share one unit.
    std::string unit;
    if (configDefaultYes("showQuotaDetails")) {
        if (curLabel_) curLabel_->setHidden(false);
        unit = SelfServiceFormatting::unitForSubscription(subscription_, quota->Unit.value_or(""),
                                                          quota->Category.value_or(""), maxValue_);
        if (curLabel_)
            curLabel_->setText(
                config("showUsedInQuotaBar")
                    ? SelfServiceFormatting::usedValueForSubscription(subscription_, quota->Unit.value_or(""),
                                                                      currentValue_, unit)
                    : SelfServiceFormatting::remainValueForType(quota->Unit.value_or(""), remainingValue_, unit, code));
    } else {
        if (curLabel_) curLabel_->setHidden(true);
        unit = platform::localizedString("PRICE_UNIT", "");
    }
    // The separate wording needs both the stored brand name and a subscription whose payment is
    // "POST" in any letter case; without a subscription the usual wording is used.
    const bool postVarko = platform::UserDefaults::standard()->stringForKey("BRAND_NAME").value_or("") == "Varko" &&
                           subscription_ && upper(subscription_->Payment().value_or("")) == "POST";
    if (descriptionLabel_)
        descriptionLabel_->setText(platform::localizedString(postVarko ? "QUOTA_USED_POST" : "QUOTA_USED", "") + " " +
                                   unit);
    writeFigures(*quota, unit);

    const bool noLimit = platform::text::floatValue(quota->Limit.value_or("")) == 0;
    if (circleImageView_) circleImageView_->setHidden(!noLimit);
    if (getInfoLabel_) {
        getInfoLabel_->setHidden(!noLimit);
        if (noLimit) getInfoLabel_->setText(platform::localizedString("GET_INFO", ""));
    }
    updateTitlePosition();
    // Has to follow writeFigures, because it measures the limit text written there.
    fitLimitIntoRing();
}

void QuotaCell::fitLimitIntoRing() {
    if (!maxLabel_) return;
    // The frame is remembered the first time, before this method changes it. Later calls start
    // from that copy, so the height given to a two-line limit does not carry over to the next
    // quota.
    if (!limitFrame_) limitFrame_ = maxLabel_->frame();
    auto frame = *limitFrame_;
    const auto font = maxLabel_->font().withSize(kLimitFontSize);
    maxLabel_->setFont(font);
    // A limit with a long unit ("1000 text messages") that the ring's width does not hold on one line takes two,
    // in the ring's lower half.
    const bool twoLines = platform::TextLayout(maxLabel_->text(), font).size().width > frame.width();
    maxLabel_->setNumberOfLines(twoLines ? 2 : 1);
    maxLabel_->setLineBreakMode(twoLines ? platform::LineBreakMode::WordWrap : platform::LineBreakMode::TruncateTail);
    // A seven-figure count with its unit that even two lines do not hold takes a smaller size.
    maxLabel_->setAdjustsFontSizeToFitWidth(twoLines);
    // From 12 points the text may shrink to 9.
    maxLabel_->setMinimumScaleFactor(0.75);
    if (twoLines)
        frame.size.height = std::ceil(platform::TextLayout(maxLabel_->text(), font, frame.width(), 2).size().height);
    maxLabel_->setFrame(frame);
}

// Writes the amount for the current mode and the limit with its unit. Seconds are shown as
// minutes, so a limit of 5400 reads "90" plus the unit.
void QuotaCell::writeFigures(const SimpleQuota& quota, const std::string& unit) {
    const float v = isRemaining_ ? remainingValue_ : currentValue_;
    const std::string type = quota.Unit.value_or("");
    std::string minText, maxText;
    if (type == "NUMBER") {
        minText = format("%.0f", v);
        maxText = format("%.0f", maxValue_) + " " + unit;
    } else if (type == "SECOND") {
        minText = format("%.0f", v / 60);
        maxText = format("%.0f", maxValue_ / 60) + " " + unit;
    } else if (type == "BYTE") {
        // The formatter receives a pointer and may change the unit, so it works on a copy. If it
        // does not return both figures, the two texts stay empty.
        std::string byteUnit = unit;
        auto figures = SelfServiceFormatting::formattedValueStringsForBytes({v, maxValue_}, &byteUnit, true);
        if (figures.size() == 2) {
            minText = stringForValue(platform::text::floatValue(figures[0]), byteUnit);
            maxText = stringForValue(platform::text::floatValue(figures[1]), byteUnit) + " " + byteUnit;
        }
    } else {
        minText = SelfServiceFormatting::stringToCurrencyString(format("%.0f", v), "", false, false);
        maxText = SelfServiceFormatting::stringToCurrencyString(format("%.0f", maxValue_), unit, false, false);
    }
    // Replaces the limit text when there is no limit. Use was capped at the limit earlier, so 5
    // used of 0 arrives here as 0 of 0 and matches too.
    if (currentValue_ == 0 && maxValue_ == 0) maxText = platform::localizedString("QUOTA_REMAINING", "");
    if (minLabel_) minLabel_->setText(minText);
    if (maxLabel_) maxLabel_->setText(maxText);
}

void QuotaCell::setupCellColor(platform::Color color) {
    BaseQuotaCell::setupCellColor(color);
    if (overQuotaImage_) overQuotaImage_->setHidden(true);
    if (maxLabel_) maxLabel_->setTextColor(SelfServiceColors::selfServiceGreyQuotaColor());
    if (minLabel_) minLabel_->setTextColor(color);
    if (curLabel_) curLabel_->setTextColor(color);
    if (auto button = buyDataButton()) button->setBackgroundImage(buttonImageForColor(color));
    if (circleImageView_) circleImageView_->setImage(circleImageForColor(color));
}

std::shared_ptr<platform::Image> QuotaCell::circleImageForColor(const platform::Color& color) {
    return platform::Image::named(imageNameForColor(color, 3));
}

bool QuotaCell::shouldHideBuyDataButtonWithProgress(float progress) {
    if (thresholdValue_ < 1) return true;
    // With a threshold of 80, a share of 0.75 hides the button at once, while 0.85 goes on to the
    // offers. No look-up is made below the threshold.
    if (static_cast<double>(thresholdValue_) / 100.0 > static_cast<double>(progress)) return true;
    std::optional<std::string> type;
    if (!quotaType_.empty()) type = quotaType_;
    auto provider = quotasProvider();
    // The provider's offers are used if it serves this very subscription object; otherwise they
    // are looked up by the subscription's number. Either way the lists are kept for
    // buyDataPressed.
    if (provider && provider->subscription() == subscription_) {
        const auto& offers = provider->topUpOffers(type);
        localProducts_ = offers.local;
        roamingProducts_ = offers.roaming;
    } else {
        auto offers = QuotasProvider::lookUpTopUpOffers(type, subscription_ ? subscription_->msisdn() : std::nullopt);
        localProducts_ = std::move(offers.local);
        roamingProducts_ = std::move(offers.roaming);
    }
    return localProducts_.empty() && roamingProducts_.empty();
}

void QuotaCell::buyDataPressed() {
    platform::Value properties = platform::Value::object();
    if (!quotaType_.empty()) properties["Quota type"] = quotaType_;
    DataLayerHost::current()->addStatisticEvent("Buy data button next to donut", properties);
    std::shared_ptr<platform::Object> screen;
    // With both kinds on offer the user first chooses between them; with one kind its list opens
    // directly.
    if (!localProducts_.empty() && !roamingProducts_.empty()) {
        screen = ScreenInputs::screenNamed("TopUpTypesViewController");
        ScreenInputs::giveSubscription(screen, subscription_);
        if (auto inputs = ScreenInputs::inputsOf(screen)) {
            inputs->setLocalProducts(localProducts_);
            inputs->setRoamingProducts(roamingProducts_);
        }
    } else {
        screen = ScreenInputs::screenNamed("TopUpsViewController");
        ScreenInputs::giveSubscription(screen, subscription_);
        if (auto inputs = ScreenInputs::inputsOf(screen)) {
            const bool local = !localProducts_.empty();
            inputs->setIsLocalData(local);
            inputs->setSectionsData(local ? localProducts_ : roamingProducts_);
        }
    }
    auto controller = std::dynamic_pointer_cast<platform::ViewController>(screen);
    auto navigation = navigationController();
    // Without a navigation controller, or if the named screen is not a view controller, the press
    // leaves nothing but the statistics event.
    if (controller && navigation) navigation->pushViewController(controller, true);
}

void QuotaCell::applyRingDecorations() {
    if (isRemaining_) {
        if (middleLine_) middleLine_->setHidden(true);
        if (remainingLabel_) {
            // Called from animateProgress, this must not bring the caption back over the used-up
            // text, so it follows that label's visibility.
            remainingLabel_->setHidden(overQuotaLabel_ && !overQuotaLabel_->isHidden());
            remainingLabel_->setText(platform::localizedString("QUOTA_LEFT_OF", ""));
        }
        if (auto ring = progressLabel()) {
            ring->setStartDegree(0);
            ring->setEndDegree(360);
        }
    } else {
        if (middleLine_) middleLine_->setHidden(false);
        if (remainingLabel_) remainingLabel_->setHidden(true);
    }
}

void QuotaCell::animateProgress() {
    auto ring = progressLabel();
    if (!ring) return;
    const std::string msisdn = subscription_ ? subscription_->msisdn().value_or("") : "";
    // A number not seen before fills the ring from 0 to progress_. A known number, or a row
    // without one, gets its value at once, so scrolling back does not replay the animation.
    if (!msisdn.empty() && std::find(subscriptions_.begin(), subscriptions_.end(), msisdn) == subscriptions_.end()) {
        subscriptions_.push_back(msisdn);
        ring->setProgress(0);
        applyRingDecorations();
        ring->setProgressLinear(progress_, kAnimationDuration, kAnimationDelay);
    } else {
        ring->setProgress(progress_);
    }
}
