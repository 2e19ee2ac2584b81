/*
 * Shows one invoice as a single table row between two sections of page content. The row's cell is
 * loaded once with the view and filled from invoice_ on each appearance, so a screen that is
 * pushed again shows whichever invoice was set last. Calls for the block section are answered
 * here; row counts and cells of the other sections come from the base class.
 */
#include "app/account/InvoiceDetailsViewController.h"

#include "app/account/BillCell.h"
#include "app/screenbase/Replacement.h"
#include "app/screenbase/TableScreenInterface.h"
#include "data/Invoice.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/ui/InterfaceFile.h"

namespace {}  // namespace

const platform::InterfaceFileRegistration invoiceDetailsViewControllerInterfaceFile(
    "", InvoiceDetailsViewController::kNibName, buildTableScreenInterface);
const platform::ClassRegistration<InvoiceDetailsViewController> invoiceDetailsViewControllerRegistration(
    InvoiceDetailsViewController::kClassName);

std::shared_ptr<InvoiceDetailsViewController> InvoiceDetailsViewController::create() {
    return std::make_shared<InvoiceDetailsViewController>();
}

InvoiceDetailsViewController::InvoiceDetailsViewController() {
    outlet("tableView", [this](const std::shared_ptr<platform::Object>& o) {
        setTableView(
            Replacement::checkAndReplaceTableViewWithCorrectStyle(std::dynamic_pointer_cast<platform::TableView>(o)));
    });
}

void InvoiceDetailsViewController::viewDidLoad() {
    DynamicContentHolder::viewDidLoad();
    if (auto table = tableView()) {
        table->setAccessibilityIdentifier("invoiceDetailsTable");
        table->setDataSource(self<InvoiceDetailsViewController>());
        table->setDelegate(self<InvoiceDetailsViewController>());
    }
    // No title text: the bar shows the screen's title image.
    setTitle("");
    setPages({kPage});
    // The keys are the table's own section numbers, 0 and 2, which lets the methods below pass a
    // section on to the base class unchanged. Section 1 has no provider, because the block is
    // answered here.
    setDynamicContentProviders({{TopContent, createDynamicContentProviderForPage(kPage, "top")},
                                {BottomContent, createDynamicContentProviderForPage(kPage, "bottom")}});
    billCell_ = BillCell::cell();
    if (billCell_) {
        billCell_->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
        // The layout is marked as needed first, because layoutIfNeeded does nothing when no layout
        // is pending.
        billCell_->setNeedsLayout();
        billCell_->layoutIfNeeded();
    }
}

void InvoiceDetailsViewController::viewWillAppear(bool animated) {
    DynamicContentHolder::viewWillAppear(animated);
    // Filled before the reload, which makes the table ask for the cell and its height again.
    if (billCell_) billCell_->setInvoice(invoice_);
    if (auto table = tableView()) table->reloadData();
}

int InvoiceDetailsViewController::numberOfRowsInSection(platform::TableView& table, int section) {
    // If the cell could not be loaded the section has no row, so the table does not ask for a cell
    // that would be null.
    if (section == Block) return billCell_ ? 1 : 0;
    return DynamicContentHolder::numberOfRowsInSection(table, section);
}

std::shared_ptr<platform::TableViewCell> InvoiceDetailsViewController::cellForRowAtIndexPath(platform::TableView& table,
                                                                                             platform::IndexPath path) {
    if (path.section == Block) return billCell_;
    return DynamicContentHolder::cellForRowAtIndexPath(table, path);
}

double InvoiceDetailsViewController::heightForRowAtIndexPath(platform::TableView&, platform::IndexPath path) {
    if (path.section == Block) return billCell_ ? billCell_->cellHeight() : 0;
    return kContentRowHeight;
}
