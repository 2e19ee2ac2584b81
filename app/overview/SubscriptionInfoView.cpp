/*
 * Lists the facts of a subscription in a column of labels and sizes itself to fit them. Setting
 * the subscription first fills the labels, hiding those without a value, and then stacks the
 * visible ones from the top. The labels are reached in two ways: by outlet name for their text,
 * and through the ordered labels_ list for the layout. Whoever places something below the view has
 * to read its height after the subscription is set.
 */
#include "app/overview/SubscriptionInfoView.h"

#include <limits>

#include "app/look/SelfServiceColors.h"
#include "data/Info.h"
#include "data/Product.h"
#include "data/SelfServiceFormatting.h"
#include "data/Subscription.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/TextMeasure.h"
#include "platform/ui/InterfaceFile.h"

using platform::Rect;

namespace {

constexpr const char* kBrandNameKey = "BRAND_NAME";
constexpr const char* kBrandWithoutPackages = "Dalmor";

void buildSubscriptionInfoView(platform::InterfaceBuilder& file) {
    auto info = file.make<SubscriptionInfoView>(Rect::make(0, 0, 320, 200));
    info->setBackgroundColor(platform::Color::clear());
    // The file's outlet collection "labels", in this order, which is also the vertical order.
    std::vector<std::shared_ptr<platform::Label>> labels;
    // Each name has to match an outlet of the constructor. A new label also needs its place in
    // this order, since updateViewHeight stacks them by it.
    const char* names[] = {"nameLabel",       "phoneNumberLabel", "packageNameLabel",
                           "datePeriodLabel", "pukCodeLabel",     "productLabel"};
    double y = SubscriptionInfoView::kTopMargin;
    for (const char* name : names) {
        auto label = file.make<platform::Label>(Rect::make(12, y, SubscriptionInfoView::kMeasureWidth, 20));
        label->setFont(
            platform::Font::named(SubscriptionInfoView::kProductFontName, SubscriptionInfoView::kProductFontSize));
        label->setTextColor(SelfServiceColors::selfServiceGreyCellLabels());
        label->setBackgroundColor(platform::Color::clear());
        // Zero means as many lines as the text needs; the layout later gives the label the height
        // for them.
        label->setNumberOfLines(0);
        label->setAccessibilityIdentifier(name);
        info->addSubview(label);
        file.connect(info, name, label);
        labels.push_back(label);
        // A provisional step: updateViewHeight sets new positions from the measured heights.
        y += 28;
    }
    info->setLabels(std::move(labels));
    file.addTopLevel(info);
}

}  // namespace

const platform::InterfaceFileRegistration subscriptionInfoViewInterfaceFile("", SubscriptionInfoView::kNibName,
                                                                            buildSubscriptionInfoView);

std::shared_ptr<SubscriptionInfoView> SubscriptionInfoView::view() {
    return platform::InterfaceFile::loadFirst<SubscriptionInfoView>(kNibName);
}

SubscriptionInfoView::SubscriptionInfoView(Rect frame) : platform::View(frame) {
    outlet("nameLabel", nameLabel_);
    outlet("phoneNumberLabel", phoneNumberLabel_);
    outlet("packageNameLabel", packageNameLabel_);
    outlet("datePeriodLabel", datePeriodLabel_);
    outlet("pukCodeLabel", pukCodeLabel_);
    outlet("productLabel", productLabel_);
}

void SubscriptionInfoView::setSubscription(std::shared_ptr<Subscription> subscription) {
    subscription_ = std::move(subscription);
    // Filling comes before the layout, which depends on both the texts and the hidden flags.
    fillInfoFileds();
    updateViewHeight();
}

namespace {

// A false hidden leaves the label's visibility as it is; it does not show a label hidden before.
void showText(const std::shared_ptr<platform::Label>& label, const std::string& text, bool hidden) {
    if (!label) return;
    label->setText(text);
    if (hidden) label->setHidden(true);
}

}  // namespace

void SubscriptionInfoView::fillInfoFileds() {
    const auto& s = subscription_;
    // Without a subscription the labels keep what they had, and the caller still runs the layout.
    if (!s) return;
    const auto holder = s->User();
    const std::string holderName = holder ? holder->Name().value_or("") : "";
    showText(nameLabel(), holderName, holderName.empty());

    const std::string number = SelfServiceFormatting::formatPhoneNumber(s->msisdn().value_or(""));
    showText(phoneNumberLabel(), number, number.empty());

    // The text comes from the formatter, but whether the row shows depends on the subscription's
    // own name being present.
    showText(packageNameLabel(), SelfServiceFormatting::packageNameForSubscription(s), s->Name().value_or("").empty());

    std::string end;
    // A missing or unreadable end date leaves end empty, and the text for an unbound contract
    // takes its place. This row is therefore not hidden for lack of a date.
    if (auto date = SelfServiceFormatting::dateFromSelfServiceString(s->CommitmentEnd()))
        end = SelfServiceFormatting::selfServiceFormattedStringFromDate(*date);
    if (end.empty()) end = platform::localizedString("UNBOUND_SUBSCRIPTION", "");
    showText(datePeriodLabel(), platform::localizedString("CONTRACT_END_DATE", "") + " " + end, false);

    const std::string puk = s->simCardPuk().value_or("");
    // The caption makes the text non-empty in any case, so the hiding goes by the bare code.
    showText(pukCodeLabel(), platform::localizedString("PUK_CODE", "") + " " + puk, puk.empty());

    if (auto product = productLabel()) {
        // Compares optionals: with no brand stored the two differ, and the packages are not hidden
        // on the brand's account.
        const bool noPackages = platform::UserDefaults::standard()->stringForKey(kBrandNameKey) ==
                                std::optional<std::string>(kBrandWithoutPackages);
        // productStringForSubscription only decides whether the row shows; the text set below
        // comes from the formatter's list of current packages.
        if (productStringForSubscription().empty() || noPackages) product->setHidden(true);
        product->setText(SelfServiceFormatting::allCurrentPackagesStringForSubscription(s, false, true));
        product->sizeToFit();
    }
}

std::string SubscriptionInfoView::productStringForSubscription() const {
    if (!subscription_) return "";
    const auto type = subscription_->SubscriptionType();
    std::string text;
    for (const auto& product : subscription_->products()) {
        // Keeps the products whose ID equals the subscription type, one name per line: two matches
        // named A and B give A, a line break and B. A subscription without a type gives an empty
        // string.
        if (!type || product->ID() != type) continue;
        if (!text.empty()) text += "\n";
        text += product->name().value_or("");
    }
    return text;
}

void SubscriptionInfoView::updateViewHeight() {
    // y is the top of the next visible label. Hidden labels are skipped and take no room, so the
    // ones below move up.
    double y = kTopMargin;
    const auto product = productLabel();
    for (const auto& label : labels_) {
        if (!label || label->isHidden()) continue;
        // The unlimited height lets the label report the full height of its wrapped text at this
        // width.
        const double h = label->sizeThatFits({kMeasureWidth, std::numeric_limits<double>::max()}).height;
        Rect frame = label->frame();
        label->setFrame(Rect::make(frame.origin.x, y, frame.size.width, h));
        // The product label gets its frame from sizeThatFits like the others, but the room it
        // takes in the column is measured at kProductMeasureWidth. A change of its font must reach
        // both the label and this call.
        if (label == product) {
            const auto measured =
                platform::measureText(label->text(), platform::Font::named(kProductFontName, kProductFontSize),
                                      kProductMeasureWidth);
            y += measured.height + kLabelSpacing;
        } else {
            y += h + kLabelSpacing;
        }
        Rect own = this->frame();
        own.size.height = y;
        setFrame(own);
    }
    Rect own = frame();
    // One more spacing goes below the last label, so the bottom gap is two spacings. With labels
    // 16 and 32 high, neither the product one, the height is kTopMargin + 48 + 3 * kLabelSpacing;
    // with none visible it is kTopMargin + kLabelSpacing.
    own.size.height = y + kLabelSpacing;
    setFrame(own);
}
