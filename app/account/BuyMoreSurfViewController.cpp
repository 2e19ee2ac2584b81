/*
 * Turns the service links of a content page into a list of products, with the page's bottom
 * content below it. The main content provider supplies the links; an identifier cut from each
 * service link's address is looked up in the store, and the products found go to a
 * ServiceSelectionProvider, which answers for section 0's rows, heights and taps. That provider is
 * replaced on each appearance rather than updated, so products stored in the meantime show up
 * then. Section 1 is left to the base class.
 */
#include "app/account/BuyMoreSurfViewController.h"

#include "app/screenbase/Replacement.h"
#include "app/screenbase/TableScreenInterface.h"
#include "data/DataStorage.h"
#include "data/EntitiesAggregator.h"
#include "data/Link.h"
#include "data/Product.h"
#include "data/Subscription.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/NavigationController.h"

namespace {

const platform::ClassRegistration<BuyMoreSurfViewController> buyMoreSurfViewControllerRegistration(
    BuyMoreSurfViewController::kNibName);

}  // namespace

const platform::InterfaceFileRegistration buyMoreSurfViewControllerInterfaceFile("",
                                                                                 BuyMoreSurfViewController::kNibName,
                                                                                 buildTableScreenInterface);

std::shared_ptr<BuyMoreSurfViewController> BuyMoreSurfViewController::create() {
    return std::make_shared<BuyMoreSurfViewController>();
}

BuyMoreSurfViewController::BuyMoreSurfViewController() {
    // The table from the interface file passes through the replacement helper first, so
    // tableView() returns what the helper gives back, which is the table viewDidLoad must wire up.
    outlet("tableView", [this](const std::shared_ptr<platform::Object>& o) {
        setTableView(
            Replacement::checkAndReplaceTableViewWithCorrectStyle(std::dynamic_pointer_cast<platform::TableView>(o)));
    });
}

std::vector<std::shared_ptr<Product>> BuyMoreSurfViewController::linkedProducts() const {
    std::vector<std::shared_ptr<Product>> products;
    auto main = providerForSection(kMainProvider);
    if (!main) return products;
    for (auto& link : main->contentArray()) {
        // The type is compared in lower case, so "Service" and "SERVICE" both count; a link
        // without a type reads as "" and is skipped.
        if (!link || platform::text::lowercased(link->Type().value_or("")) != "service") continue;
        const std::string url = link->ServiceURL().value_or("");
        // The identifier is whatever follows the last '=': "service?a=1&id=42" gives "42", but
        // "service?id=42&a=1" gives "1", so it has to be the last parameter. An address without
        // '=' is taken whole.
        const size_t equals = url.rfind('=');
        std::string id = equals == std::string::npos ? url : url.substr(equals + 1);
        // Reached when the address is missing or empty, or ends in '='.
        if (id.empty()) id = "-1";
        // The product of this page's own subscription: numbers often share product identifiers.
        auto owner = subscription();
        // Without a subscription or a number the look-up goes by identifier alone.
        auto product = owner && owner->msisdn() ? EntitiesAggregator::shared()->productWithID(id, *owner->msisdn())
                                                : EntitiesAggregator::shared()->productWithID(id);
        if (product) products.push_back(product);
    }
    return products;
}

// Reads the main content provider and hands over the table, subscription and navigation controller
// as they are at the time of the call, so a change to one of them reaches the list at the next
// build.
void BuyMoreSurfViewController::buildProductList() {
    serviceSelectionProvider_ = ServiceSelectionProvider::initWithContent(linkedProducts());
    serviceSelectionProvider_->setTableView(tableView());
    serviceSelectionProvider_->setSubscription(subscription());
    serviceSelectionProvider_->setNavigationController(navigationController());
}

void BuyMoreSurfViewController::viewDidLoad() {
    DynamicContentHolder::viewDidLoad();
    if (auto table = tableView()) {
        table->setDataSource(self<BuyMoreSurfViewController>());
        table->setDelegate(self<BuyMoreSurfViewController>());
    }
    setPages({kPage});
    setTitle(platform::localizedString("BUY_MORE_SURF", ""));
    // Must come before buildProductList, which finds its links through the main provider.
    setDynamicContentProviders({{kMainProvider, createDynamicContentProviderForPage(kPage, "main")},
                                {kBottomProvider, createDynamicContentProviderForPage(kPage, "bottom")}});
    buildProductList();
}

void BuyMoreSurfViewController::viewWillAppear(bool animated) {
    DynamicContentHolder::viewWillAppear(animated);
    // Rebuilt before the reload, so that the row count and the cells the table then asks for come
    // from the same provider.
    buildProductList();
    if (auto table = tableView()) table->reloadData();
}

void BuyMoreSurfViewController::viewDidAppear(bool animated) {
    DynamicContentHolder::viewDidAppear(animated);
    auto owner = subscription();
    // An unset flag counts like false: products are loaded unless it is explicitly true.
    if (!owner || owner->productsLoaded() == std::optional<bool>(true)) return;
    // The load ends without a receiver: its products are listed at the next appearance.
    auto storage = DataStorage::sharedInstance();
    // The load starts when setReciver agrees; otherwise nothing happens until the next appearance
    // tries again.
    if (storage->setReciver({}, nullptr)) storage->loadAllProductsWithMSISDN(owner->msisdn().value_or(""), false);
}

int BuyMoreSurfViewController::numberOfRowsInSection(platform::TableView& table, int section) {
    if (section == 0) return serviceSelectionProvider_ ? serviceSelectionProvider_->rowsCount() : 0;
    return DynamicContentHolder::numberOfRowsInSection(table, kBottomProvider);
}

std::shared_ptr<platform::TableViewCell> BuyMoreSurfViewController::cellForRowAtIndexPath(
    platform::TableView& table, platform::IndexPath indexPath) {
    if (indexPath.section == 0 && serviceSelectionProvider_)
        return serviceSelectionProvider_->cellForIndex(indexPath.row);
    // The path is rebuilt with the provider's index, because the base class looks up content by
    // that number.
    return DynamicContentHolder::cellForRowAtIndexPath(table, {kBottomProvider, indexPath.row});
}

double BuyMoreSurfViewController::heightForRowAtIndexPath(platform::TableView&, platform::IndexPath indexPath) {
    if (indexPath.section == 0)
        return serviceSelectionProvider_ ? serviceSelectionProvider_->heightForRowAtIndex(indexPath.row) : 0;
    return kContentRowHeight;
}

void BuyMoreSurfViewController::didSelectRowAtIndexPath(platform::TableView& table, platform::IndexPath indexPath) {
    // Taps on the bottom content end here and are not passed to the base class.
    if (indexPath.section != 0 || !serviceSelectionProvider_) return;
    serviceSelectionProvider_->didSelectedRowAtIndexPath(indexPath);
    table.deselectRowAtIndexPath(indexPath, true);
}
