#pragma once
#include <memory>

class Invoice;

// What the invoice list hands to its details screen: the screen that shows one invoice adopts this mix-in.
class InvoiceInputs {
public:
    virtual ~InvoiceInputs() = default;
    virtual void setInvoice(std::shared_ptr<Invoice> invoice) = 0;
};
