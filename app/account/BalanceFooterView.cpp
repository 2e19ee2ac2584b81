/*
 * Builds, measures and fills the footer. The registered builder lays out the labels and connects
 * them by name to the outlets that the constructor declared; awakeFromNib writes the fixed texts,
 * and setSubscription later adds the subscriber's name and the plan. The height calculation is
 * static, so a height can be had before a footer exists. setSubscription uses the same calculation
 * to place the note, which keeps the note and the announced height in step.
 */
#include "app/account/BalanceFooterView.h"

#include "app/look/SelfServiceColors.h"
#include "data/SelfServiceFormatting.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextMeasure.h"
#include "platform/ui/InterfaceFile.h"

using platform::Rect;

namespace {

std::shared_ptr<platform::Label> label(platform::InterfaceBuilder& file, Rect frame, const char* font, bool purple) {
    auto l = file.make<platform::Label>(frame);
    l->setFont(platform::Font::named(font, 15));
    if (purple) l->setTextColor(SelfServiceColors::selfServicePurpleColor());
    return l;
}

void buildBalanceFooterView(platform::InterfaceBuilder& file) {
    auto footer = file.make<BalanceFooterView>(Rect::make(0, 0, 320, BalanceFooterView::kBaseHeight));
    footer->setBackgroundColor(platform::Color::whiteColor());
    auto nameTitle = label(file, Rect::make(12, 10, 150, 21), "HelveticaNeue", true);
    // A long name takes two lines in a smaller size (down to the floor) rather than losing its end.
    auto name = label(file, Rect::make(168, 4, 140, 32), "HelveticaNeue-Medium", false);
    name->setNumberOfLines(2);
    name->setAdjustsFontSizeToFitWidth(true);
    name->setMinimumScaleFactor(0.6);
    auto planTitle = label(file, Rect::make(12, 38, 150, 21), "HelveticaNeue", true);
    auto plan = label(file, Rect::make(168, 38, 140, 21), "HelveticaNeue", false);
    // Zero lines means no limit: the plan wraps, and setSubscription gives the label the height
    // for it.
    plan->setNumberOfLines(0);
    auto fees = file.make<platform::Label>(Rect::make(12, BalanceFooterView::kFeesTop, 296, 36));
    fees->setFont(platform::Font::named("HelveticaNeue", 12));
    fees->setNumberOfLines(0);
    fees->setTextColor(platform::Color::white(0.4));
    for (auto& v : std::vector<std::shared_ptr<platform::View>>{nameTitle, name, planTitle, plan, fees})
        footer->addSubview(v);
    // These names have to match those in connectOutlets letter for letter, "subscriptionPlanLable"
    // included. The footer holds its labels weakly, so it is their place among its subviews that
    // keeps them alive.
    file.connect(footer, "subscriptionTitle", nameTitle);
    file.connect(footer, "subscriptionNameLabel", name);
    file.connect(footer, "pricePlanTitle", planTitle);
    file.connect(footer, "subscriptionPlanLable", plan);
    file.connect(footer, "additionalFeesLabel", fees);
    file.addTopLevel(footer);
}

}  // namespace

const platform::InterfaceFileRegistration balanceFooterViewInterfaceFile("", BalanceFooterView::kNibName,
                                                                         buildBalanceFooterView);

std::shared_ptr<BalanceFooterView> BalanceFooterView::view() {
    return platform::InterfaceFile::loadFirst<BalanceFooterView>(kNibName);
}

void BalanceFooterView::connectOutlets() {
    outlet("subscriptionTitle", subscriptionTitle_);
    outlet("pricePlanTitle", pricePlanTitle_);
    outlet("subscriptionNameLabel", subscriptionNameLabel_);
    outlet("subscriptionPlanLable", subscriptionPlanLable_);
    outlet("additionalFeesLabel", additionalFeesLabel_);
}

void BalanceFooterView::awakeFromNib() {
    platform::View::awakeFromNib();
    if (auto l = subscriptionTitle()) l->setText(platform::localizedString("SUBSCRIPTION_NAME", ""));
    if (auto l = pricePlanTitle()) l->setText(platform::localizedString("PRICE_PLAN", ""));
    if (auto l = additionalFeesLabel()) l->setText(platform::localizedString("ADDITIONAL_FEES", ""));
}

// The font and the width are those of the plan label in the builder. Change them together, or the
// measured height no longer fits the drawn text.
double BalanceFooterView::planTextHeight(const std::string& text) {
    return platform::measureText(text, platform::Font::named("HelveticaNeue", 15), kPlanWidth, 0,
                                 platform::LineBreakMode::TruncateTail)
        .height;
}

// Without a subscription or a package name the base height of 115 applies, as it does for text up
// to 21 high. A name measuring 36 gives 115 + 36 - 21 = 130.
double BalanceFooterView::viewHeightForSubscription(const std::shared_ptr<Subscription>& subscription) {
    const std::string name = subscription ? SelfServiceFormatting::packageNameForSubscription(subscription) : "";
    if (name.empty()) return kBaseHeight;
    const double h = planTextHeight(name);
    return h <= kOneLineHeight ? kBaseHeight : kBaseHeight + h - kOneLineHeight;
}

void BalanceFooterView::setSubscription(std::shared_ptr<Subscription> subscription) {
    subscription_ = std::move(subscription);
    if (!subscription_) return;
    // The name arrives through a callback. A weak reference keeps that callback from extending the
    // footer's life, and a name that comes after the footer is gone is dropped.
    std::weak_ptr<BalanceFooterView> weak = self<BalanceFooterView>();
    SelfServiceFormatting::userNameFromSubscription(subscription_, [weak](const std::string& name) {
        if (auto footer = weak.lock())
            if (auto l = footer->subscriptionNameLabel()) l->setText(name);
    });
    if (auto plan = subscriptionPlanLable()) {
        const std::string name = SelfServiceFormatting::packageNameForSubscription(subscription_);
        plan->setText(name);
        auto frame = plan->frame();
        // An empty name keeps the present height rather than collapsing the label.
        frame.size.height = name.empty() ? frame.height() : planTextHeight(name);
        plan->setFrame(frame);
        // The note under a plan name of more lines moves down by as much as the footer grows.
        if (auto fees = additionalFeesLabel()) {
            auto below = fees->frame();
            // Counted from kFeesTop and not from the present position, so repeated fillings do not
            // push the note further down. With a plan 36 high it lands at 70 + 130 - 115 = 85.
            below.origin.y = kFeesTop + viewHeightForSubscription(subscription_) - kBaseHeight;
            fees->setFrame(below);
        }
    }
}
