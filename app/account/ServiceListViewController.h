#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/screenbase/DynamicContentHolder.h"

class Product;

// What the two service lists share: content sections above (0) and below (2) the service rows (1), the
// services selected from the store by a predicate, sorted by sortIndex, without hidden services and services
// that carry a category. Each service row is a content row showing the product; tapped, it opens the service
// page. Subclasses name their page, predicate, row identifier and section title.
class ServiceListViewController : public DynamicContentHolder {
public:
    static constexpr double kContentRowHeight = 60;
    static constexpr double kServiceRowHeight = 75;
    static constexpr int kServiceSection = 1;

    const std::vector<std::shared_ptr<Product>>& pkgArray() const { return pkgArray_; }
    int numServices() const { return numServices_; }

    // Rebuilds pkgArray and numServices from the store.
    void loadProducts();
    // Pages and content providers of the screen's page.
    void installContentSections();

    int numberOfSectionsInTableView(platform::TableView&) override { return 3; }
    int numberOfRowsInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView&, platform::IndexPath) override;
    double heightForRowAtIndexPath(platform::TableView&, platform::IndexPath) override;
    std::shared_ptr<platform::View> viewForHeaderInSection(platform::TableView&, int section) override;
    double heightForHeaderInSection(platform::TableView&, int section) override;
    bool shouldShowCellBadges() override { return true; }

protected:
    virtual std::string contentPage() const = 0;
    virtual std::string activeValue() const = 0;  // "true" or "false"
    virtual bool onlyOrderable() const = 0;
    virtual std::string rowIdentifier() const = 0;
    virtual std::string sectionTitleKey() const = 0;

    void setNumServices(int count) { numServices_ = count; }
    // Makes the table this screen's: data source and delegate.
    void adoptTable();

private:
    std::vector<std::shared_ptr<Product>> pkgArray_;
    int numServices_ = 0;
};
