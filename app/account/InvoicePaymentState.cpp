/*
 * Derives an invoice's payment state from its paid flag and due date, and maps that state to a
 * text and a colour. The flag is tested first, so the date matters for unpaid invoices alone.
 * Nothing is stored: the same invoice can turn late between two calls.
 */
#include "app/account/InvoicePaymentState.h"

#include "app/look/SelfServiceColors.h"
#include "data/Invoice.h"
#include "data/SelfServiceFormatting.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"

InvoicePaymentState::State InvoicePaymentState::stateOfInvoice(const Invoice& invoice) {
    if (platform::text::boolValue(invoice.Payed().value_or(""))) return Payed;
    const auto due = SelfServiceFormatting::dateFromSelfServiceString(invoice.DueDate());
    // An invoice due at exactly the current moment is already late.
    if (due && *due <= platform::Clock::current()->now()) return Late;
    return NotPayed;
}

std::string InvoicePaymentState::text(State state) {
    switch (state) {
        case Payed: return platform::localizedString("PAYED", "");
        case Late: return platform::localizedString("LATE", "");
        case NotPayed: break;
    }
    return platform::localizedString("NOT_PAYED", "");
}

platform::Color InvoicePaymentState::color(State state) {
    return state == Payed ? SelfServiceColors::selfServiceTurquoiseColor() : platform::Color::redColor();
}

bool InvoicePaymentState::brandShowsPaymentState() {
    const auto brand = platform::UserDefaults::standard()->stringForKey(SelfServiceFormatting::kBrandNameKey);
    return brand.value_or("") != kNoPaymentStateBrand;
}
