#pragma once
#include <memory>
#include <string>

#include "platform/graphics/Color.h"

class Invoice;

// The payment state of one invoice as the invoice row and the invoice details show it: paid when `Payed` reads
// as true; otherwise late from the due moment on; otherwise (due later, or no readable due date) not paid.
// Every state has its own fixed colour, so a label shown for one invoice and then another never keeps the
// previous state's colour. Brand "Ruvesa" shows no payment state at all.
class InvoicePaymentState {
public:
    enum State { Payed, Late, NotPayed };
    static constexpr const char* kNoPaymentStateBrand = "Ruvesa";

    static State stateOfInvoice(const Invoice& invoice);
    // The localised PAYED, LATE or NOT_PAYED.
    static std::string text(State state);
    // Turquoise for paid, the platform's red for late and not paid.
    static platform::Color color(State state);
    // NO for the brand that shows no payment state.
    static bool brandShowsPaymentState();
};
