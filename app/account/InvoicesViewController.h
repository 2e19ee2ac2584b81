#pragma once
#include <memory>
#include <vector>

#include "app/overview/ScreenInputs.h"
#include "app/screenbase/DynamicContentHolder.h"
#include "platform/ui/WebView.h"

class Invoice;
class InvoiceDetailsViewController;

// The invoices of one subscription as they stand in the local store: content sections above and below, a bar
// graph of the six newest invoices, and one row per invoice, newest first. A tap opens the one details screen
// of the interface file. Made by class name ("InvoicesViewController", interface file named like the class) and
// given its subscription before it is pushed; it sends no request of its own and rebuilds its lists from the
// store on every appearance.
class InvoicesViewController : public DynamicContentHolder, public ScreenInputs {
public:
    static constexpr const char* kClassName = "InvoicesViewController";
    static constexpr const char* kNibName = "InvoicesViewController";
    static constexpr const char* kPage = "partialnvoicelist";
    static constexpr const char* kNoInvoicesPage = "NoInvoicesAvailable";
    static constexpr const char* kAnalyticsEvent = "Invoices";
    static constexpr size_t kGraphInvoices = 6;
    static constexpr double kContentRowHeight = 60;
    static constexpr double kGraphRowHeight = 270;
    static constexpr double kGraphFooterHeight = 10;
    // The no-invoices page, as the empty invoice section's footer.
    static constexpr double kNoInvoicesPageHeight = 160;
    enum Section { TopContent = 0, Graph = 1, Bills = 2, BottomContent = 3 };

    static std::shared_ptr<InvoicesViewController> create();
    InvoicesViewController();

    void setSubscription(std::shared_ptr<Subscription> subscription) override {
        DynamicContentHolder::setSubscription(std::move(subscription));
    }

    void loadInvoices();
    void loadFromServer();
    void loadComplete(const std::shared_ptr<platform::Object>& error);

    const std::vector<std::shared_ptr<Invoice>>& invoicesArray() const { return invoicesArray_; }
    const std::vector<std::shared_ptr<Invoice>>& lastInvicesArray() const { return lastInvicesArray_; }
    int numOldBills() const { return numOldBills_; }
    std::shared_ptr<platform::WebView> noInvoicesWebView() const { return noInvoicesWebView_; }
    std::shared_ptr<InvoiceDetailsViewController> detailsViewController() const { return detailsViewController_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    int numberOfSectionsInTableView(platform::TableView&) override { return 4; }
    int numberOfRowsInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView&, platform::IndexPath) override;
    double heightForRowAtIndexPath(platform::TableView&, platform::IndexPath) override;
    void didSelectRowAtIndexPath(platform::TableView&, platform::IndexPath) override;
    double heightForFooterInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::View> viewForFooterInSection(platform::TableView&, int section) override;

private:
    void loadNoInvoicesPage();

    std::vector<std::shared_ptr<Invoice>> invoicesArray_;
    std::vector<std::shared_ptr<Invoice>> lastInvicesArray_;
    int numOldBills_ = 0;
    // Held here: the table holds it only while it is the empty invoice section's footer.
    std::shared_ptr<platform::WebView> noInvoicesWebView_;
    std::shared_ptr<InvoiceDetailsViewController> detailsViewController_;  // one screen, reused for every invoice
};
