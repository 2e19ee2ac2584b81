#pragma once
#include <memory>
#include <vector>

#include "app/account/ServiceSelectionProvider.h"
#include "app/screenbase/DynamicContentHolder.h"

class Product;

// The products named by the service links of the content location "buy more surf"/"main" (section 0, under
// that location's header), with the page's bottom content (section 1). The list is read from the store when
// the view loads and before each appearance; when the subscription's products are not current, they are
// loaded after the appearance and listed at the next one.
class BuyMoreSurfViewController : public DynamicContentHolder {
public:
    static constexpr const char* kNibName = "BuyMoreSurfViewController";
    static constexpr const char* kPage = "buy more surf";
    static constexpr double kContentRowHeight = 60;
    static constexpr int kMainProvider = 0;
    static constexpr int kBottomProvider = 1;

    static std::shared_ptr<BuyMoreSurfViewController> create();
    BuyMoreSurfViewController();

    std::shared_ptr<ServiceSelectionProvider> serviceSelectionProvider() const { return serviceSelectionProvider_; }
    bool shouldShowCellBadges() override { return true; }
    // The products of the main location's service links, in link order; links to unknown products left out.
    std::vector<std::shared_ptr<Product>> linkedProducts() const;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    int numberOfSectionsInTableView(platform::TableView&) override { return 2; }
    int numberOfRowsInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView&, platform::IndexPath) override;
    double heightForRowAtIndexPath(platform::TableView&, platform::IndexPath) override;
    void didSelectRowAtIndexPath(platform::TableView&, platform::IndexPath) override;

private:
    void buildProductList();

    std::shared_ptr<ServiceSelectionProvider> serviceSelectionProvider_;
};
