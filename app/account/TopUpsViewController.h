#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/overview/ScreenInputs.h"
#include "app/screenbase/DynamicContentHolder.h"

class Product;

// The top-up products of one kind (mobile data or roaming data) for one subscription: the page's content at
// the top (section 0) and bottom (3), a header row with the current packages (1), and one expandable product
// row per top-up (2), at most one expanded at a time. Opened by class name; the products are those that the
// page's "topup" content location names, read when the view loads.
class TopUpsViewController : public DynamicContentHolder, public ScreenInputs {
public:
    static constexpr const char* kNibName = "TopUpsViewController";
    static constexpr const char* kLocalPage = "localdatatopuplist";
    static constexpr const char* kRoamingPage = "roamingdatatopuplist";
    static constexpr const char* kPackageRowIdentifier = "packageCell";
    static constexpr double kContentRowHeight = 60;
    static constexpr double kReloadDelay = 0.3;
    // How long a product row takes to open or close.
    static constexpr double kExpandDuration = 0.3;
    static constexpr int kProductSection = 2;

    static std::shared_ptr<TopUpsViewController> create();
    TopUpsViewController();

    // ScreenInputs
    void setSubscription(std::shared_ptr<Subscription> subscription) override {
        DynamicContentHolder::setSubscription(std::move(subscription));
    }
    void setIsLocalData(bool local) override { isLocalData_ = local; }
    void setScreenTitle(std::string title) override { screenTitle_ = std::move(title); }
    // Replaced by the page's products when the view loads.
    void setSectionsData(std::vector<std::shared_ptr<Product>> products) override {
        sectionsData_ = std::move(products);
    }

    using DynamicContentHolder::subscription;
    bool isLocalData() const { return isLocalData_; }
    const std::string& screenTitle() const { return screenTitle_; }
    const std::vector<std::shared_ptr<Product>>& sectionsData() const { return sectionsData_; }
    int selectedIndex() const { return selectedIndex_; }
    std::string page() const { return isLocalData_ ? kLocalPage : kRoamingPage; }
    // The header row's text: the current packages on one line, with product quotas except for brand "Dalmor".
    std::string currentPackagesText() const;

    void viewDidLoad() override;

    int numberOfSectionsInTableView(platform::TableView&) override { return 4; }
    int numberOfRowsInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView&, platform::IndexPath) override;
    double heightForRowAtIndexPath(platform::TableView&, platform::IndexPath) override;
    void didSelectRowAtIndexPath(platform::TableView&, platform::IndexPath) override;

private:
    bool isLocalData_ = false;
    std::string screenTitle_;
    std::vector<std::shared_ptr<Product>> sectionsData_;
    int selectedIndex_ = -1;
};
