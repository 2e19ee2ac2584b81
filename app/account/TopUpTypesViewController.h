#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/overview/ScreenInputs.h"
#include "app/screenbase/DynamicContentHolder.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

class Product;

// The choice between buying mobile data and roaming data, with the operator's content in a table above
// (provider 0) and below (provider 1) the two choices. Each choice pushes a new top-up list. Opened by class
// name when a subscription has top-ups of both kinds.
//
// The file's height constraint of the top table is kept as a number and applied to the frames: the choices
// and the bottom table follow the top table.
class TopUpTypesViewController : public DynamicContentHolder, public ScreenInputs {
public:
    static constexpr const char* kNibName = "TopUpTypesViewController";
    static constexpr const char* kPage = "topuptypeselection";
    static constexpr int kMobileDataTag = 1;
    static constexpr int kRoamingDataTag = 2;
    static constexpr double kContentRowHeight = 60;

    static std::shared_ptr<TopUpTypesViewController> create();
    TopUpTypesViewController();

    // ScreenInputs
    void setSubscription(std::shared_ptr<Subscription> subscription) override {
        DynamicContentHolder::setSubscription(std::move(subscription));
    }
    // Kept for the openers; the screen does not read them.
    void setLocalProducts(std::vector<std::shared_ptr<Product>> products) override {
        localProducts_ = std::move(products);
    }
    void setRoamingProducts(std::vector<std::shared_ptr<Product>> products) override {
        roamingProducts_ = std::move(products);
    }
    using DynamicContentHolder::subscription;
    const std::vector<std::shared_ptr<Product>>& localProducts() const { return localProducts_; }
    const std::vector<std::shared_ptr<Product>>& roamingProducts() const { return roamingProducts_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // The choice buttons' action: a list of mobile data for the tag 1, of roaming data otherwise.
    void typeDataButtonSelected(platform::Button& sender);

    int numberOfSectionsInTableView(platform::TableView&) override;
    int numberOfRowsInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView&, platform::IndexPath) override;
    double heightForRowAtIndexPath(platform::TableView&, platform::IndexPath) override { return kContentRowHeight; }
    std::shared_ptr<platform::View> viewForHeaderInSection(platform::TableView&, int section) override;
    double heightForHeaderInSection(platform::TableView&, int section) override;

    // Outlets.
    std::shared_ptr<platform::TableView> topTableView() const { return topTableView_.lock(); }
    std::shared_ptr<platform::TableView> bottonTableView() const { return bottonTableView_.lock(); }
    const std::vector<std::shared_ptr<platform::TableView>>& dynamicTables() const { return dynamicTables_; }
    double topTableHeight() const { return topTableHeight_; }
    std::shared_ptr<platform::Label> buyMobileLabel() const { return buyMobileLabel_.lock(); }
    std::shared_ptr<platform::Label> domesticSerfLabel() const { return domesticSerfLabel_.lock(); }
    std::shared_ptr<platform::Label> buyRoamingLabel() const { return buyRoamingLabel_.lock(); }
    std::shared_ptr<platform::Label> surfAbroadLabel() const { return surfAbroadLabel_.lock(); }
    std::shared_ptr<platform::View> choicesView() const { return choicesView_.lock(); }

private:
    // The provider of a table: its index among the dynamic tables.
    std::shared_ptr<DynamicContentProvider> providerForTable(const platform::TableView& table) const;
    void applyTopTableHeight();

    std::vector<std::shared_ptr<Product>> localProducts_, roamingProducts_;
    std::weak_ptr<platform::TableView> topTableView_, bottonTableView_;
    std::vector<std::shared_ptr<platform::TableView>> dynamicTables_;
    double topTableHeight_ = 0;
    std::weak_ptr<platform::Label> buyMobileLabel_, domesticSerfLabel_, buyRoamingLabel_, surfAbroadLabel_;
    std::weak_ptr<platform::View> choicesView_;
    std::weak_ptr<platform::Button> mobileDataButton_, roamingDataButton_;
};
