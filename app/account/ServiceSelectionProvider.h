#pragma once
#include <memory>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"

class Product;
class Subscription;

// The package rows of the upgrade and buy-more-data pages: one row per product in sortIndex order, and a
// trailing empty row under two or more; a tapped package opens its description page in package mode.
class ServiceSelectionProvider : public platform::Object {
public:
    static constexpr const char* kEmptyRowIdentifier = "EmptyCell";
    static constexpr double kEmptyRowHeight = 60;

    static std::shared_ptr<ServiceSelectionProvider> initWithContent(
        const std::vector<std::shared_ptr<Product>>& products);
    ServiceSelectionProvider() = default;

    const std::vector<std::shared_ptr<Product>>& services() const { return services_; }
    std::shared_ptr<platform::TableView> tableView() const { return tableView_.lock(); }
    void setTableView(std::weak_ptr<platform::TableView> table) { tableView_ = std::move(table); }
    std::shared_ptr<platform::NavigationController> navigationController() const {
        return navigationController_.lock();
    }
    void setNavigationController(std::weak_ptr<platform::NavigationController> navigation) {
        navigationController_ = std::move(navigation);
    }
    std::shared_ptr<Subscription> subscription() const { return subscription_; }
    void setSubscription(std::shared_ptr<Subscription> subscription) { subscription_ = std::move(subscription); }

    int rowsCount() const;
    std::shared_ptr<platform::TableViewCell> cellForIndex(int row);
    double heightForRowAtIndex(int row) const;
    void didSelectedRowAtIndexPath(platform::IndexPath indexPath);

private:
    std::vector<std::shared_ptr<Product>> services_;
    std::weak_ptr<platform::TableView> tableView_;                        // the screen's
    std::weak_ptr<platform::NavigationController> navigationController_;  // the screen's
    std::shared_ptr<Subscription> subscription_;
};
