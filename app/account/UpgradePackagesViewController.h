#pragma once
#include <memory>
#include <vector>

#include "app/account/ServiceSelectionProvider.h"
#include "app/overview/ScreenInputs.h"
#include "app/screenbase/DynamicContentHolder.h"

class Product;

// The packages that a subscription can change to, handed over by the opener, under a row with the current
// package, between the operator's content of page "packageslist" (top, when it has rows, and bottom).
//
// Sections: [top content] current package, packages, [bottom content]. The current package's section
// (`infoSectionNumber`) is fixed when the view loads; a later content refresh that empties the top content
// leaves that section empty instead of renumbering the others.
class UpgradePackagesViewController : public DynamicContentHolder, public ScreenInputs {
public:
    static constexpr const char* kNibName = "UpgradePackagesViewController";
    static constexpr const char* kPage = "packageslist";
    static constexpr const char* kPackageRowIdentifier = "packageCell";
    static constexpr double kContentRowHeight = 60;
    static constexpr int kTopProvider = 0;
    static constexpr int kBottomProvider = 1;

    static std::shared_ptr<UpgradePackagesViewController> create();
    UpgradePackagesViewController();

    // ScreenInputs
    void setSubscription(std::shared_ptr<Subscription> subscription) override {
        DynamicContentHolder::setSubscription(std::move(subscription));
    }
    void setProducts(std::vector<std::shared_ptr<Product>> products) override { products_ = std::move(products); }

    using DynamicContentHolder::subscription;
    const std::vector<std::shared_ptr<Product>>& products() const { return products_; }
    std::shared_ptr<ServiceSelectionProvider> serviceSelectionProvider() const { return serviceSelectionProvider_; }
    int infoSectionNumber() const { return infoSectionNumber_; }
    bool shouldShowCellBadges() override { return true; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    int numberOfSectionsInTableView(platform::TableView&) override;
    int numberOfRowsInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView&, platform::IndexPath) override;
    double heightForRowAtIndexPath(platform::TableView&, platform::IndexPath) override;
    std::shared_ptr<platform::View> viewForHeaderInSection(platform::TableView&, int section) override;
    double heightForHeaderInSection(platform::TableView&, int section) override;
    void didSelectRowAtIndexPath(platform::TableView&, platform::IndexPath) override;

private:
    int packagesSection() const { return infoSectionNumber_ + 1; }
    // The content provider shown in a section, none for the package sections.
    int providerKeyForSection(int section) const;
    std::string currentPackagesText() const;

    std::vector<std::shared_ptr<Product>> products_;
    std::shared_ptr<ServiceSelectionProvider> serviceSelectionProvider_;
    int infoSectionNumber_ = 0;
};
