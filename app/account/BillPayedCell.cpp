/*
 * Builds and fills one row of the invoice list: date, payment state and total. The registered
 * builder makes the row and connects its views by name, and awakeFromNib adds the arrow image and
 * places the divider. setInvoice then writes the invoice's values, taking the state's text and
 * colour from InvoicePaymentState as the invoice block does. Rows are filled repeatedly, so every
 * value is written each time, even when it is empty.
 */
#include "app/account/BillPayedCell.h"

#include "app/account/InvoicePaymentState.h"
#include "app/look/SelfServiceColors.h"
#include "data/Invoice.h"
#include "data/SelfServiceFormatting.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/InterfaceFile.h"

using platform::Rect;

namespace {

std::shared_ptr<platform::Label> label(platform::InterfaceBuilder& file, Rect frame, double size) {
    auto l = file.make<platform::Label>(frame);
    l->setFont(platform::Font::named("HelveticaNeue", size));
    return l;
}

void buildBillPayedCell(platform::InterfaceBuilder& file) {
    auto cell = file.make<BillPayedCell>();
    cell->setFrame(Rect::make(0, 0, 320, 60));
    auto content = cell->contentView();
    auto date = label(file, Rect::make(12, 8, 150, 22), 16);
    date->setTextColor(SelfServiceColors::selfServicePurpleColor());
    auto payed = label(file, Rect::make(12, 32, 150, 20), 13);
    auto total = label(file, Rect::make(150, 0, 140, 60), 16);
    total->setTextAlignment(platform::TextAlignment::Right);
    auto arrow = file.make<platform::ImageView>(Rect::make(298, 23, 8, 14));
    auto divider = file.make<platform::View>(Rect::make(0, 59, 320, 0.5));
    divider->setBackgroundColor(platform::Color::rgba255(200, 200, 200));
    for (auto& v : std::vector<std::shared_ptr<platform::View>>{date, payed, total, arrow, divider})
        content->addSubview(v);
    // The names have to match those the constructor passes to outlet().
    file.connect(cell, "billDateValueLabel", date);
    file.connect(cell, "payedValueLabel", payed);
    file.connect(cell, "totalValueLabel", total);
    file.connect(cell, "rightArrowView", arrow);
    file.connect(cell, "dividerView", divider);
    file.addTopLevel(cell);
}

// Tries the pattern with a time zone first and the plain one second, and returns the first date
// that can be read. Text that fits neither gives no value.
std::optional<double> readInvoiceDate(const std::string& text) {
    for (const char* pattern : {BillPayedCell::kDateWithZonePattern, BillPayedCell::kDatePattern}) {
        platform::DateFormatter formatter;
        formatter.setDateFormat(pattern);
        if (auto date = formatter.dateFromString(text)) return date;
    }
    return std::nullopt;
}

}  // namespace

// cell() loads by the same name that is registered here, so both go through kNibName.
const platform::InterfaceFileRegistration billPayedCellInterfaceFile("", BillPayedCell::kNibName, buildBillPayedCell);

std::shared_ptr<BillPayedCell> BillPayedCell::cell() {
    return platform::InterfaceFile::loadFirst<BillPayedCell>(kNibName);
}

BillPayedCell::BillPayedCell(std::string reuseIdentifier)
    : platform::TableViewCell(platform::TableViewCellStyle::Default, std::move(reuseIdentifier)) {
    outlet("billDateValueLabel", billDateValueLabel_);
    outlet("payedValueLabel", payedValueLabel_);
    outlet("totalValueLabel", totalValueLabel_);
    outlet("rightArrowView", rightArrowView_);
    outlet("dividerView", dividerView_);
}

void BillPayedCell::awakeFromNib() {
    platform::TableViewCell::awakeFromNib();
    if (auto arrow = rightArrowView()) arrow->setImage(platform::Image::named("purple_arrow_right"));
    // Placed from the row's actual frame, which the builder has set by now: a row of 320 by 60
    // puts the line at y 59 with a height of 0.5.
    if (auto divider = dividerView()) divider->setFrame(Rect::make(0, frame().height() - 1, frame().width(), 0.5));
}

// Text that cannot be read gives no value instead of the raw text; setInvoice turns that into an
// empty label.
std::optional<std::string> BillPayedCell::displayDate(const std::string& invoiceDate) {
    auto date = readInvoiceDate(invoiceDate);
    if (!date) return std::nullopt;
    return SelfServiceFormatting::selfServiceFormattedStringFromDate(*date);
}

void BillPayedCell::setInvoice(const std::shared_ptr<Invoice>& invoice) {
    if (!invoice) return;
    // A row handed out again shows nothing of the invoice it showed before: empty values clear their labels.
    const std::string date = invoice->InvoiceDate().value_or("");
    if (billDateValueLabel_)
        billDateValueLabel_->setText(date.empty() ? std::string() : displayDate(date).value_or(""));

    // Text and colour are set for every brand, and the visibility is written both ways, so nothing
    // depends on what the row showed before.
    if (payedValueLabel_) {
        const auto state = InvoicePaymentState::stateOfInvoice(*invoice);
        payedValueLabel_->setText(InvoicePaymentState::text(state));
        payedValueLabel_->setTextColor(InvoicePaymentState::color(state));
        payedValueLabel_->setHidden(!InvoicePaymentState::brandShowsPaymentState());
    }

    // A missing total leaves the label empty here, unlike in BillCell, where it is shown as zero.
    // Otherwise the formatted amount is put into the placeholder of the localized text.
    const std::string total = invoice->Total().value_or("");
    if (totalValueLabel_)
        totalValueLabel_->setText(
            total.empty()
                ? std::string()
                : platform::text::fillPlaceholder(platform::localizedString("STATUS_", ""),
                                                  SelfServiceFormatting::stringToCurrencyString(total, true)));
}
