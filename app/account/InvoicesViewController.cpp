/*
 * Lists a subscription's invoices, newest first, under a graph of the latest ones, with page
 * content around them. loadInvoices copies the invoices from the store and derives from that copy
 * the graph's values, the row count and whether the no-invoices page is hidden. The table
 * callbacks read these results, so a call to it must be followed by a table reload. A tap looks
 * the invoice up in the store again before handing it to the one details screen.
 */
#include "app/account/InvoicesViewController.h"

#include <algorithm>

#include "app/account/BillPayedCell.h"
#include "app/account/GraphBillTableViewCell.h"
#include "app/account/InvoiceDetailsViewController.h"
#include "app/screenbase/HeaderView.h"
#include "app/screenbase/Replacement.h"
#include "app/screenbase/RowHeights.h"
#include "data/DataLayerHost.h"
#include "data/DataStorage.h"
#include "data/Invoice.h"
#include "data/Subscription.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Paths.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/NavigationController.h"

using platform::Rect;

namespace {

void buildInvoicesViewController(platform::InterfaceBuilder& file) {
    auto root = file.make<platform::View>(Rect::make(0, 0, 320, 504));
    auto table = file.make<platform::TableView>(Rect::make(0, 0, 320, 504));
    table->setAccessibilityIdentifier("invoicesTable");
    // The no-invoices page stands in the empty invoice section, under the graph row and above the content rows
    // below it (the section's footer).
    auto page = platform::WebView::create(Rect::make(0, 0, 320, InvoicesViewController::kNoInvoicesPageHeight));
    file.add(page);
    page->setAccessibilityIdentifier("noInvoicesWebView");
    // Stays hidden until loadInvoices has found the list empty.
    page->setHidden(true);
    root->addSubview(table);
    file.connect("view", root);
    // The name must match an outlet registered in the constructor, as must "noInvoicesWebView" and
    // "detailsViewController".
    file.connect("tableView", table);
    file.connect("noInvoicesWebView", page);
    // The one details screen, reused for every invoice opened from this list.
    auto details = file.make<InvoiceDetailsViewController>();
    file.connect("detailsViewController", details);
    file.addTopLevel(details);
    file.addTopLevel(root);
}

// The comparison is strict, as the sort requires: equal dates are false both ways, and the stable
// sort keeps their store order. A missing date reads as "" and sorts last. Both pointers must be
// non-null.
bool newerFirst(const std::shared_ptr<Invoice>& a, const std::shared_ptr<Invoice>& b) {
    return a->InvoiceDate().value_or("") > b->InvoiceDate().value_or("");
}

}  // namespace

const platform::InterfaceFileRegistration invoicesViewControllerInterfaceFile("", InvoicesViewController::kNibName,
                                                                              buildInvoicesViewController);
const platform::ClassRegistration<InvoicesViewController> invoicesViewControllerRegistration(
    InvoicesViewController::kClassName);

std::shared_ptr<InvoicesViewController> InvoicesViewController::create() {
    return std::make_shared<InvoicesViewController>();
}

InvoicesViewController::InvoicesViewController() {
    outlet("noInvoicesWebView", noInvoicesWebView_);
    outlet("detailsViewController", [this](const std::shared_ptr<platform::Object>& o) {
        // An object of another type becomes null here, and a tap on an invoice then opens nothing.
        detailsViewController_ = std::dynamic_pointer_cast<InvoiceDetailsViewController>(o);
    });
    outlet("tableView", [this](const std::shared_ptr<platform::Object>& o) {
        setTableView(
            Replacement::checkAndReplaceTableViewWithCorrectStyle(std::dynamic_pointer_cast<platform::TableView>(o)));
    });
}

void InvoicesViewController::viewDidLoad() {
    DynamicContentHolder::viewDidLoad();
    if (auto table = tableView()) {
        table->setDataSource(self<InvoicesViewController>());
        table->setDelegate(self<InvoicesViewController>());
        table->setSectionHeaderHeight(0);
        table->setSectionFooterHeight(0);
    }
    setPages({kPage});
    // Keyed by section number, so the base class can be asked with the table's own section.
    setDynamicContentProviders({{TopContent, createDynamicContentProviderForPage(kPage, "top")},
                                {BottomContent, createDynamicContentProviderForPage(kPage, "bottom")}});
    setTitle(platform::localizedString("MY_BILL", ""));
    loadNoInvoicesPage();
}

// Runs once, when the view loads; later the page is just hidden or shown. If the view or the file
// is missing, or the file cannot be read, it ends quietly with nothing loaded.
void InvoicesViewController::loadNoInvoicesPage() {
    auto page = noInvoicesWebView();
    if (!page) return;
    auto path = platform::Bundle::mainBundle()->pathForResource(kNoInvoicesPage, "html");
    if (!path) return;
    // Shown from the bundle's own file; the page's links resolve against it.
    if (auto html = platform::readFile(*path)) page->loadHTMLString(*html, "file://" + path->string());
}

void InvoicesViewController::viewWillAppear(bool animated) {
    DynamicContentHolder::viewWillAppear(animated);
    loadFromServer();
    loadInvoices();
    if (auto table = tableView()) table->reloadData();
    DataLayerHost::current()->addStatisticEvent(kAnalyticsEvent, platform::Value());
}

// Sends no request: it reports success at once, so the stored invoices are read before this call
// returns.
void InvoicesViewController::loadFromServer() { loadComplete(nullptr); }

void InvoicesViewController::loadComplete(const std::shared_ptr<platform::Object>& error) {
    // An error leaves the list and the table as they were.
    if (error) return;
    loadInvoices();
    if (auto table = tableView()) table->reloadData();
}

void InvoicesViewController::loadInvoices() {
    // Starting from empty means that a missing subscription ends with no rows and the no-invoices
    // page shown.
    invoicesArray_.clear();
    // Null entries are dropped because newerFirst dereferences both of its arguments.
    if (auto s = subscription())
        for (auto& invoice : s->invoices())
            if (invoice) invoicesArray_.push_back(invoice);
    // Back-end dates begin with year, month and day: text order is date order.
    std::stable_sort(invoicesArray_.begin(), invoicesArray_.end(), newerFirst);

    // The smaller of the two counts keeps the end of the range inside the array: with two invoices
    // and a larger kGraphInvoices, both are copied.
    lastInvicesArray_.assign(invoicesArray_.begin(),
                             invoicesArray_.begin() +
                                 static_cast<long>(std::min(kGraphInvoices, invoicesArray_.size())));
    // The graph draws from left to right in time, so the copy is turned round: 2020-03, 2020-02,
    // 2020-01 becomes 2020-01, 2020-02, 2020-03. The list itself stays newest first.
    std::reverse(lastInvicesArray_.begin(), lastInvicesArray_.end());
    if (auto page = noInvoicesWebView()) page->setHidden(!invoicesArray_.empty());
    // Must equal the array's size, as it is the row count the table gets for the invoice section.
    numOldBills_ = static_cast<int>(invoicesArray_.size());
}

int InvoicesViewController::numberOfRowsInSection(platform::TableView& table, int section) {
    switch (section) {
        case Graph: return 1;
        case Bills: return numOldBills_;
        default: return DynamicContentHolder::numberOfRowsInSection(table, section);
    }
}

std::shared_ptr<platform::TableViewCell> InvoicesViewController::cellForRowAtIndexPath(platform::TableView& table,
                                                                                       platform::IndexPath path) {
    if (path.section == Graph) {
        auto cell = std::dynamic_pointer_cast<GraphBillTableViewCell>(
            table.dequeueReusableCellWithIdentifier(GraphBillTableViewCell::kReuseIdentifier));
        // Nothing to reuse, or a cell of another class, leads to a newly loaded one.
        if (!cell) cell = GraphBillTableViewCell::cell();
        // Comes before the values: the hosting view receives the subscription here, and
        // setGraphValues then has it update the plot space.
        cell->setSubscription(subscription());
        cell->setGraphValues(lastInvicesArray_);
        cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
        return cell;
    }
    if (path.section == Bills) {
        auto cell = std::dynamic_pointer_cast<BillPayedCell>(
            table.dequeueReusableCellWithIdentifier(BillPayedCell::kReuseIdentifier));
        if (!cell) cell = BillPayedCell::cell();
        // A row outside the array still returns a cell, but one that is not filled for it.
        if (path.row >= 0 && static_cast<size_t>(path.row) < invoicesArray_.size())
            cell->setInvoice(invoicesArray_[path.row]);
        return cell;
    }
    return DynamicContentHolder::cellForRowAtIndexPath(table, path);
}

double InvoicesViewController::heightForRowAtIndexPath(platform::TableView&, platform::IndexPath path) {
    switch (path.section) {
        case Graph: return kGraphRowHeight;
        case Bills: return billCellHeight;
        default: return kContentRowHeight;
    }
}

void InvoicesViewController::didSelectRowAtIndexPath(platform::TableView& table, platform::IndexPath path) {
    if (path.section != Bills || path.row < 0 || static_cast<size_t>(path.row) >= invoicesArray_.size()) return;
    // Holds this screen until the method returns, whatever the calls below release.
    auto keep = self<InvoicesViewController>();
    // A reference into invoicesArray_, so it must not be used once loadInvoices has cleared that
    // array.
    const auto& shown = invoicesArray_[path.row];
    auto context = DataStorage::sharedInstance()->managedObjectContext();
    // Looked up again by object ID, since the array may still hold an invoice that the store has
    // since dropped. Without a context the result is null and is treated the same way.
    auto current =
        std::dynamic_pointer_cast<Invoice>(context ? context->objectRegisteredForID(shown->objectID()) : nullptr);
    // An invoice can still be registered after being deleted, so both cases are tested.
    if (!current || current->isDeleted()) {
        // A refresh replaced the invoices since the list was built: show the list as it stands now.
        loadInvoices();
        table.reloadData();
        // Nothing is opened, because the tapped row may now stand for a different invoice.
        return;
    }
    auto navigation = navigationController();
    if (!detailsViewController_ || !navigation) return;
    // Set before the push, because the details screen fills its block as it is about to appear.
    detailsViewController_->setInvoice(current);
    navigation->pushViewController(detailsViewController_, true);
}

double InvoicesViewController::heightForFooterInSection(platform::TableView&, int section) {
    // Uses the same condition as viewForFooterInSection, and the two must change together: a
    // height without the page would leave a blank gap, and the page without a height would not be
    // seen.
    if (section == Bills) return invoicesArray_.empty() && noInvoicesWebView() ? kNoInvoicesPageHeight : 0;
    return section == Graph ? kGraphFooterHeight : 0;
}

std::shared_ptr<platform::View> InvoicesViewController::viewForFooterInSection(platform::TableView& table,
                                                                               int section) {
    // Once there are invoices, this section's footer comes from the base class and has height 0.
    if (section == Bills && invoicesArray_.empty()) {
        if (auto page = noInvoicesWebView()) return page;
    }
    if (section != Graph) return DynamicContentHolder::viewForFooterInSection(table, section);
    // A header view without text serves as the space below the graph, kGraphFooterHeight high.
    return HeaderView::headerViewForText(std::nullopt);
}
