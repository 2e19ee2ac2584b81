#pragma once
#include <memory>

#include "app/screenbase/DynamicContentHolder.h"

class BillCell;
class Invoice;

// One invoice of the invoice list as a block of title and value pairs between content sections above and
// below. An object of the invoice list's interface file: the list hands it the tapped invoice with setInvoice
// and pushes it, so one details screen serves every invoice opened from one list. The block is filled again
// before every appearance; it reads only the store.
class InvoiceDetailsViewController : public DynamicContentHolder {
public:
    static constexpr const char* kClassName = "InvoiceDetailsViewController";
    static constexpr const char* kNibName = "InvoiceDetailsViewController";
    static constexpr const char* kPage = "invoicedetails";
    static constexpr double kContentRowHeight = 60;
    enum Section { TopContent = 0, Block = 1, BottomContent = 2 };

    static std::shared_ptr<InvoiceDetailsViewController> create();
    InvoiceDetailsViewController();

    // Shown on the next appearance.
    void setInvoice(std::shared_ptr<Invoice> invoice) { invoice_ = std::move(invoice); }
    std::shared_ptr<Invoice> invoice() const { return invoice_; }
    std::shared_ptr<BillCell> billCell() const { return billCell_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    int numberOfSectionsInTableView(platform::TableView&) override { return 3; }
    int numberOfRowsInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView&, platform::IndexPath) override;
    double heightForRowAtIndexPath(platform::TableView&, platform::IndexPath) override;

private:
    std::shared_ptr<Invoice> invoice_;
    std::shared_ptr<BillCell> billCell_;  // loaded once, with the view
};
