/*
 * Feeds a table in which one section lists a subscription's services and the other sections are
 * left to DynamicContentHolder. loadProducts queries the store and fills pkgArray_ and
 * numServices_, which the row, header and height methods then read. It has to run before the table
 * asks for rows, and the table must be reloaded after it. Stored records can be replaced while the
 * table is showing, so each service row checks its product before using it.
 */
#include "app/account/ServiceListViewController.h"

#include <algorithm>

#include "app/screenbase/ContentCell.h"
#include "app/screenbase/HeaderView.h"
#include "data/DataStorage.h"
#include "data/Product.h"
#include "data/Subscription.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"

void ServiceListViewController::adoptTable() {
    if (auto table = tableView()) {
        table->setDataSource(self<ServiceListViewController>());
        table->setDelegate(self<ServiceListViewController>());
    }
}

void ServiceListViewController::loadProducts() {
    // A missing subscription or number does not skip the query; it runs with an empty text as the
    // number.
    const std::string msisdn = subscription() ? subscription()->msisdn().value_or("") : "";
    platform::FetchRequest request(Product::kEntityName);
    // Stored texts compared exactly, the number bound as a value.
    request.setPredicate(onlyOrderable()
                             ? platform::Predicate::format(
                                   "active == %@ AND orderable == %@ AND subscription.msisdn == %@ AND type == %@",
                                   activeValue(), std::string("true"), msisdn, std::string("SERVICE"))
                             : platform::Predicate::format("active == %@ AND subscription.msisdn == %@ AND type == %@",
                                                           activeValue(), msisdn, std::string("SERVICE")));
    std::vector<std::shared_ptr<Product>> products;
    for (auto& object : DataStorage::sharedInstance()->managedObjectContext()->executeFetchRequest(request))
        if (auto product = std::dynamic_pointer_cast<Product>(object)) products.push_back(product);
    // A missing index counts as 0, and equal indexes keep the order of the fetch: 5, none, 2
    // becomes none, 2, 5.
    std::stable_sort(products.begin(), products.end(), [](const auto& a, const auto& b) {
        return a->sortIndex().value_or(0) < b->sortIndex().value_or(0);
    });
    // Drops products marked hidden and those that carry a category; the order just established is
    // kept.
    std::erase_if(products, [](const std::shared_ptr<Product>& product) {
        const auto category = product->category();
        return platform::text::boolValue(product->hide().value_or("")) || (category && !category->empty());
    });
    pkgArray_ = std::move(products);
    // Counted from pkgArray_, as the local list has been moved from. The two members must change
    // together, because the row count comes from one and the rows from the other.
    numServices_ = static_cast<int>(pkgArray_.size());
}

void ServiceListViewController::installContentSections() {
    // The provider keys are table section numbers: "top" content fills section 0 and "bottom"
    // content section 2.
    setPages({contentPage()});
    setDynamicContentProviders({{0, createDynamicContentProviderForPage(contentPage(), "top")},
                                {2, createDynamicContentProviderForPage(contentPage(), "bottom")}});
}

int ServiceListViewController::numberOfRowsInSection(platform::TableView& table, int section) {
    if (section == kServiceSection) return numServices_;
    return DynamicContentHolder::numberOfRowsInSection(table, section);
}

std::shared_ptr<platform::TableViewCell> ServiceListViewController::cellForRowAtIndexPath(
    platform::TableView& table, platform::IndexPath indexPath) {
    if (indexPath.section != kServiceSection) return DynamicContentHolder::cellForRowAtIndexPath(table, indexPath);
    auto cell = std::dynamic_pointer_cast<ContentCell>(table.dequeueReusableCellWithIdentifier(rowIdentifier()));
    if (!cell) cell = ContentCell::create(platform::TableViewCellStyle::Subtitle, rowIdentifier());
    // After a reload of the list inside this method the table may still ask by its old row count,
    // so a row beyond the list gets a cell with no product set here.
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(pkgArray_.size())) return cell;
    auto product = pkgArray_[indexPath.row];
    auto context = DataStorage::sharedInstance()->managedObjectContext();
    // Compares by identity: a record is stale if it is deleted or if the context now holds a
    // different object, or none, under its ID.
    if (product->isDeleted() || context->objectRegisteredForID(product->objectID()) != product) {
        // A product reload replaced the records: list the store's products again. The table reloads on the
        // next turn, not inside its own question.
        loadProducts();
        // Weak, so the delayed reload does nothing if the table has gone by then. The cell
        // returned meanwhile is a placeholder until that reload.
        std::weak_ptr<platform::TableView> weakTable = table.self<platform::TableView>();
        platform::dispatchAfter(0, [weakTable] {
            if (auto t = weakTable.lock()) t->reloadData();
        });
        return cell;
    }
    cell->setProduct(product);
    cell->setSubscription(subscription());
    cell->setNavigationController(navigationController());
    return cell;
}

double ServiceListViewController::heightForRowAtIndexPath(platform::TableView&, platform::IndexPath indexPath) {
    return indexPath.section == kServiceSection ? kServiceRowHeight : kContentRowHeight;
}

std::shared_ptr<platform::View> ServiceListViewController::viewForHeaderInSection(platform::TableView& table,
                                                                                  int section) {
    if (section == kServiceSection)
        return HeaderView::headerViewForText(platform::localizedString(sectionTitleKey(), ""));
    return DynamicContentHolder::viewForHeaderInSection(table, section);
}

double ServiceListViewController::heightForHeaderInSection(platform::TableView& table, int section) {
    // With no services the header collapses to zero height, so no title stands above an empty
    // section.
    if (section == kServiceSection) return numServices_ > 0 ? HeaderView::kTitledHeight : 0;
    return DynamicContentHolder::heightForHeaderInSection(table, section);
}
