/*
 * Builds the invoice block and fills it again for each invoice. The kPairs table drives both the
 * builder and the title texts, while the two outlet collections hold the same pairs for showing,
 * hiding and stacking. setInvoice first shows every pair, then lets the fill methods write values
 * and hide what does not apply, and finally calls updateViewHeight, which needs the finished texts
 * and visibility. The resulting content height is what cellHeight returns, so it has to be read
 * after the filling.
 */
#include "app/account/BillCell.h"

#include <algorithm>
#include <cmath>

#include "app/account/InvoicePaymentState.h"
#include "app/look/SelfServiceColors.h"
#include "data/DataStorage.h"
#include "data/Info.h"
#include "data/Invoice.h"
#include "data/SelfServiceFormatting.h"
#include "data/Subscription.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Font.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/graphics/TextMeasure.h"
#include "platform/ui/InterfaceFile.h"

using platform::Rect;

namespace {

// The pairs in stacking order: outlet names of title and value, and the title's text key.
struct Pair {
    // Both outlet names have to match the ones the constructor passes to outlet().
    const char* titleOutlet;
    const char* valueOutlet;
    const char* titleKey;
};
// The position in this table ties the pairs together: layoutSubviews lists its title labels in the
// same order, and the builder fills both collections in it. A new or moved row needs the same
// change there.
constexpr Pair kPairs[] = {
    {"nameTitleLabel", "nameLabel", "SUBSCRIPTION_USER"},
    {"numberTitleLabel", "numberLabel", "CONTACT_PHONE"},
    {"subscriptionLabel", "varkoLabel", "SUBSCRIPTION"},
    {"invCreationLabel", "invCreationValueLabel", "INVOICE_CREATION_DATE"},
    {"invExpirationLabel", "invExpirationValueLabel", "INVOICE_EXPIRATION_DATE"},
    {"invStatusLabel", "invStatusValueLabel", "INVOICE_STATUS"},
    {"totalWithoutTaxesLabel", "totalWithoutTaxesValueLabel", "TOTAL_WITHOUT_TAXES"},
    {"taxesLabel", "taxesValueLabel", "TAXES"},
    {"totalLabel", "totalValueLabel", "TOTAL"},
};

// Used for new value labels and again when clearInvoiceValues takes the payment state's colour off
// the status.
platform::Color valueColor() { return SelfServiceColors::selfServiceBlackColor(); }

void buildBillCell(platform::InterfaceBuilder& file) {
    auto cell = file.make<BillCell>();
    // 10 + 9 * (20 + 8) = 262, with the spacing under the last pair included, just as
    // updateViewHeight counts it.
    const double height = BillCell::kTopMargin + std::size(kPairs) * (BillCell::kPairHeight + BillCell::kPairSpacing);
    cell->setFrame(Rect::make(0, 0, 320, height));
    cell->contentView()->setFrame(Rect::make(0, 0, 320, height));
    std::vector<std::shared_ptr<platform::Object>> titles, values;
    double y = BillCell::kTopMargin;
    for (const auto& pair : kPairs) {
        auto title = file.make<platform::Label>(Rect::make(12, y, 140, BillCell::kPairHeight));
        title->setFont(platform::Font::named("HelveticaNeue", 14));
        title->setTextColor(SelfServiceColors::selfServiceGreyCellLabels());
        auto value = file.make<platform::Label>(Rect::make(156, y, 152, BillCell::kPairHeight));
        value->setFont(platform::Font::named("HelveticaNeue-Medium", BillCell::kValueSize));
        value->setTextColor(valueColor());
        value->setTextAlignment(platform::TextAlignment::Right);
        // A value may shrink to 0.7 of its size, from 14 to 9.8 points. updateViewHeight reads
        // this factor back to decide between shrinking and wrapping.
        value->setAdjustsFontSizeToFitWidth(true);
        value->setMinimumScaleFactor(0.7);
        cell->contentView()->addSubview(title);
        cell->contentView()->addSubview(value);
        file.connect(cell, pair.titleOutlet, title);
        file.connect(cell, pair.valueOutlet, value);
        titles.push_back(title);
        values.push_back(value);
        y += BillCell::kPairHeight + BillCell::kPairSpacing;
    }
    // The file's outlet collections, in stacking order.
    cell->connectOutletCollection("titleLabels", titles);
    cell->connectOutletCollection("valueLabels", values);
    file.addTopLevel(cell);
}

// Looks the invoice up by its object ID, without reading any of its values. A missing context, an
// unregistered ID and an object marked as deleted all count as not held.
bool heldByStore(const std::shared_ptr<Invoice>& invoice) {
    if (!invoice) return false;
    auto context = DataStorage::sharedInstance()->managedObjectContext();
    auto held = context ? context->objectRegisteredForID(invoice->objectID()) : nullptr;
    return held && !held->isDeleted();
}

void setText(const std::shared_ptr<platform::Label>& label, std::string text) {
    if (label) label->setText(std::move(text));
}

// A date that is missing or cannot be read becomes an empty text.
std::string displayDate(const std::optional<std::string>& text) {
    auto date = SelfServiceFormatting::dateFromSelfServiceString(text);
    return date ? SelfServiceFormatting::selfServiceFormattedStringFromDate(*date) : std::string();
}

std::string amount(const std::optional<std::string>& text) {
    return SelfServiceFormatting::stringToCurrencyString(text.value_or(""), true);
}

bool isEmpty(const std::optional<std::string>& text) { return !text || text->empty(); }

}  // namespace

const platform::InterfaceFileRegistration billCellInterfaceFile("", BillCell::kNibName, buildBillCell);

std::shared_ptr<BillCell> BillCell::cell() { return platform::InterfaceFile::loadFirst<BillCell>(kNibName); }

BillCell::BillCell() {
    outletCollection("titleLabels", titleLabels_);
    outletCollection("valueLabels", valueLabels_);
    outlet("nameTitleLabel", nameTitleLabel_);
    outlet("nameLabel", nameLabel_);
    outlet("numberTitleLabel", numberTitleLabel_);
    outlet("numberLabel", numberLabel_);
    outlet("subscriptionLabel", subscriptionLabel_);
    outlet("varkoLabel", varkoLabel_);
    outlet("invCreationLabel", invCreationLabel_);
    outlet("invCreationValueLabel", invCreationValueLabel_);
    outlet("invExpirationLabel", invExpirationLabel_);
    outlet("invExpirationValueLabel", invExpirationValueLabel_);
    outlet("invStatusLabel", invStatusLabel_);
    outlet("invStatusValueLabel", invStatusValueLabel_);
    outlet("totalWithoutTaxesLabel", totalWithoutTaxesLabel_);
    outlet("totalWithoutTaxesValueLabel", totalWithoutTaxesValueLabel_);
    outlet("taxesLabel", taxesLabel_);
    outlet("taxesValueLabel", taxesValueLabel_);
    outlet("totalLabel", totalLabel_);
    outlet("totalValueLabel", totalValueLabel_);
}

// Leaves out the inherited layout on purpose of the stacking: that layout sizes the content view
// to the row and would replace the height set by updateViewHeight.
void BillCell::layoutSubviews() {
    // Same order as kPairs, since the loop below matches the two by index.
    const std::shared_ptr<platform::Label> titles[] = {
        nameTitleLabel(), numberTitleLabel(),      subscriptionLabel(), invCreationLabel_, invExpirationLabel_,
        invStatusLabel_,  totalWithoutTaxesLabel_, taxesLabel_,         totalLabel()};
    for (size_t i = 0; i < std::size(kPairs); ++i)
        setText(titles[i], platform::localizedString(kPairs[i].titleKey, ""));
}

// Hiding leaves texts and frames as they are; the gap closes only at the next updateViewHeight.
void BillCell::showPair(const std::shared_ptr<platform::Label>& title, const std::shared_ptr<platform::Label>& value,
                        bool shown) {
    if (title) title->setHidden(!shown);
    if (value) value->setHidden(!shown);
}

void BillCell::setInvoice(const std::shared_ptr<Invoice>& invoice) {
    if (!heldByStore(invoice)) {
        // A refresh removed the invoice: nothing of it is read, and nothing of the invoice before stays, its
        // total included: an amount left from an earlier filling could belong to another invoice.
        clearInvoiceValues();
        updateViewHeight();
        return;
    }
    // The fill methods only ever hide pairs. Without this step, taxes hidden for one invoice would
    // stay hidden for the next one that has them.
    for (size_t i = 0; i < titleLabels_.size() && i < valueLabels_.size(); ++i)
        showPair(titleLabels_[i], valueLabels_[i], true);
    fillSubscriptionValues(*invoice);
    fillDates(*invoice);
    fillAmounts(*invoice);
    updateViewHeight();
}

// A missing subscription or user blanks the values, but these pairs stay visible.
void BillCell::fillSubscriptionValues(const Invoice& invoice) {
    auto subscription = invoice.subscription();
    auto user = subscription ? subscription->User() : nullptr;
    setText(nameLabel(), user ? user->Name().value_or("") : "");
    setText(numberLabel_,
            subscription ? SelfServiceFormatting::formatPhoneNumber(subscription->msisdn().value_or("")) : "");
    setText(varkoLabel_, SelfServiceFormatting::packageNameForSubscription(subscription));
}

void BillCell::fillDates(const Invoice& invoice) {
    // Brands that show the payment state keep both date pairs even when a date is empty; for the
    // others an empty date takes its pair away.
    const bool showsState = InvoicePaymentState::brandShowsPaymentState();
    if (!showsState && isEmpty(invoice.InvoiceDate())) {
        showPair(invCreationLabel_, invCreationValueLabel_, false);
    }
    // Written even when the pair was just hidden, so the label does not keep the previous
    // invoice's date.
    setText(invCreationValueLabel_, displayDate(invoice.InvoiceDate()));

    if (!showsState && isEmpty(invoice.DueDate())) {
        showPair(invExpirationLabel_, invExpirationValueLabel_, false);
    }
    setText(invExpirationValueLabel_, displayDate(invoice.DueDate()));
    const auto state = InvoicePaymentState::stateOfInvoice(invoice);
    setText(invStatusValueLabel_, InvoicePaymentState::text(state));
    if (invStatusValueLabel_) invStatusValueLabel_->setTextColor(InvoicePaymentState::color(state));
    // Comes after the text and the colour, which are set for every brand; only the visibility
    // depends on the brand.
    if (!showsState) showPair(invStatusLabel_, invStatusValueLabel_, false);
}

void BillCell::fillAmounts(const Invoice& invoice) {
    // The total is always an amount: one the back end left empty reads as zero, as a missing one is stored.
    setText(totalValueLabel(), amount(invoice.Total()));
    // The test for empty comes before the formatting because amount() would show an empty text as
    // zero, and a missing subtotal is to be left out instead.
    setText(totalWithoutTaxesValueLabel_, isEmpty(invoice.SubTotal()) ? std::string() : amount(invoice.SubTotal()));
    if (isEmpty(invoice.SubTotal())) showPair(totalWithoutTaxesLabel_, totalWithoutTaxesValueLabel_, false);
    setText(taxesValueLabel_, isEmpty(invoice.Vat()) ? std::string() : amount(invoice.Vat()));
    if (isEmpty(invoice.Vat())) showPair(taxesLabel_, taxesValueLabel_, false);
}

// Empties the invoice's own values and leaves the visibility of the pairs alone; updateViewHeight
// then restacks whichever pairs were showing.
void BillCell::clearInvoiceValues() {
    for (auto& label : {invCreationValueLabel_, invExpirationValueLabel_, invStatusValueLabel_,
                        totalWithoutTaxesValueLabel_, taxesValueLabel_, totalValueLabel()})
        setText(label, "");
    if (invStatusValueLabel_) invStatusValueLabel_->setTextColor(valueColor());
}

// Walks the pairs from the top with y as the next free position. Nine visible pairs of one line
// end at 10 + 9 * 28 = 262; with the subtotal and taxes hidden, seven end at 206.
void BillCell::updateViewHeight() {
    double y = kTopMargin;
    for (size_t i = 0; i < titleLabels_.size() && i < valueLabels_.size(); ++i) {
        const auto& title = titleLabels_[i];
        if (!title || title->isHidden()) continue;
        // The title's height is the least a pair takes up; a wrapped value can only raise it.
        double height = title->frame().height();
        if (const auto& value = valueLabels_[i]) {
            // A value that does not fit its line even in the smallest size (a long name or plan) wraps over more
            // lines in its full size, and the pairs below move down.
            const auto font = value->font().withSize(kValueSize);
            value->setFont(font);
            // With a width of 152 and a factor of 0.7, text up to about 217 wide at full size
            // still fits one line by shrinking.
            const bool oneLine =
                platform::singleLineWidth(value->text(), font) * value->minimumScaleFactor() <= value->frame().width();
            // Line limit and shrinking are set in both cases, because the label may still carry
            // the choice made for an earlier invoice.
            value->setNumberOfLines(oneLine ? 1 : 0);
            value->setAdjustsFontSizeToFitWidth(oneLine);
            // Rounded up so that a fraction of a point does not cut the last line. A measured 33.4
            // becomes 34, and the next pair starts 42 further down instead of 28.
            if (!oneLine)
                height = std::max(height, std::ceil(platform::measureText(value->text(), font, value->frame().width(),
                                                                          0, platform::LineBreakMode::WordWrap)
                                                        .height));
            auto frame = value->frame();
            frame.origin.y = y;
            // A value back on one line returns to 20, also after it was taller for another
            // invoice.
            frame.size.height = oneLine ? BillCell::kPairHeight : height;
            value->setFrame(frame);
        }
        // Only the position changes. The title's height has to stay as built, because the next
        // pass starts from it.
        auto frame = title->frame();
        frame.origin.y = y;
        title->setFrame(frame);
        y += height + kPairSpacing;
    }
    // y already includes the spacing below the last visible pair, which serves as the bottom
    // margin.
    auto content = contentView()->frame();
    content.size.height = y;
    contentView()->setFrame(content);
}

double BillCell::cellHeight() const { return contentView()->frame().height(); }
