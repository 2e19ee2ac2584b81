/*
 * Supplies package rows to a table that belongs to a screen, from a product list that
 * initWithContent cleans and sorts. rowsCount, cellForIndex and heightForRowAtIndex share one row
 * numbering, in which an index past the products means an empty filler row. The screen hands in
 * its table, navigation controller and subscription through setters. The first two are held
 * weakly, so their use is guarded by a null check.
 */
#include "app/account/ServiceSelectionProvider.h"

#include <algorithm>

#include "app/account/ServiceDescriptionViewController.h"
#include "app/account/UpgradePackageCell.h"
#include "data/Product.h"

std::shared_ptr<ServiceSelectionProvider> ServiceSelectionProvider::initWithContent(
    const std::vector<std::shared_ptr<Product>>& products) {
    auto provider = std::make_shared<ServiceSelectionProvider>();
    provider->services_ = products;
    // Nulls must go before the sort, because the comparator dereferences both of its arguments.
    std::erase(provider->services_, nullptr);
    // A product without a sortIndex counts as 0, and products with equal indexes keep the order in
    // which they came.
    std::stable_sort(provider->services_.begin(), provider->services_.end(), [](const auto& a, const auto& b) {
        return a->sortIndex().value_or(0) < b->sortIndex().value_or(0);
    });
    return provider;
}

int ServiceSelectionProvider::rowsCount() const {
    const int n = static_cast<int>(services_.size());
    // Two products give three rows, the last one empty; one product gives one row.
    return n >= 2 ? n + 1 : n;
}

std::shared_ptr<platform::TableViewCell> ServiceSelectionProvider::cellForIndex(int row) {
    auto table = tableView();
    if (row < 0 || row >= static_cast<int>(services_.size())) {
        auto cell = table ? table->dequeueReusableCellWithIdentifier(kEmptyRowIdentifier) : nullptr;
        if (!cell) cell = platform::TableViewCell::create(platform::TableViewCellStyle::Default, kEmptyRowIdentifier);
        cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
        return cell;
    }
    auto cell = table ? std::dynamic_pointer_cast<UpgradePackageCell>(
                            table->dequeueReusableCellWithIdentifier(UpgradePackageCell::kReuseIdentifier))
                      : nullptr;
    if (!cell) {
        cell = UpgradePackageCell::cell();
        // Only a new cell is given the subscription, so setSubscription has to come before the
        // table asks for its first cell.
        cell->setSubscription(subscription_);
    }
    cell->setServiceID(services_[row]->ID().value_or(""));
    return cell;
}

double ServiceSelectionProvider::heightForRowAtIndex(int row) const {
    if (row < 0 || row >= static_cast<int>(services_.size())) return kEmptyRowHeight;
    const auto& service = services_[row];
    if (!service) return UpgradePackageCell::cellHeight();
    return UpgradePackageCell::cellHeightFor(service->name().value_or(""), service->price().value_or(""));
}

void ServiceSelectionProvider::didSelectedRowAtIndexPath(platform::IndexPath indexPath) {
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(services_.size())) return;
    auto page = ServiceDescriptionViewController::createWithNib(ServiceDescriptionViewController::kPackageNibName);
    page->configureWithProduct(services_[indexPath.row]);
    page->setSubscription(subscription_);
    if (auto navigation = navigationController()) navigation->pushViewController(page, true);
}
