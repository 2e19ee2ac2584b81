#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/overview/ScreenInputs.h"
#include "app/screenbase/DynamicContentHolder.h"

class BalanceDetailRow;
class DataPoint;
class GraphDataGroup;
class Product;
class Quota;
class SimpleQuota;

// One merged quota of a subscription in detail: content above, a summary with the daily usage graph, the extra
// costs under the quota's services, the source quotas merged into it, content below, and the ways to buy more
// (package upgrade, data top-ups). Made by class name ("QuotaUsageDetailsViewController", interface file named like
// the class) from an overview quota row, which gives it the subscription and the quota before it loads.
//
// Sections: 0 top content, 1 summary (+ graph), 2 extra costs, 3 source quotas, 4 bottom content, 5 upgrade / buy.
// The source quotas, extra-cost rows and usage points are read once; a refresh of the store may delete or replace
// them while the screen is open, so every use checks them: quotas and cost rows that are deleted or no longer under
// the subscription's balance are read again from it; deleted usage points are taken from the subscription's current
// group of the same graph, or dropped.
class QuotaUsageDetailsViewController : public DynamicContentHolder, public ScreenInputs {
public:
    static constexpr const char* kClassName = "QuotaUsageDetailsViewController";
    static constexpr const char* kPage = "usagedetails";
    static constexpr const char* kShowUsageGraphKey = "showUsageGraph";
    static constexpr const char* kShowTimestampKey = "showTimestamp";
    static constexpr const char* kSummaryIdentifier = "QuotaSummaryCell";
    static constexpr const char* kGraphIdentifier = "QuotaUsageGraphCell";
    static constexpr const char* kDetailsIdentifier = "QuotaDetailsCell";
    static constexpr const char* kPackageIdentifier = "UsageCell";
    static constexpr int kTopContentSection = 0;
    static constexpr int kSummarySection = 1;
    static constexpr int kExtraCostSection = 2;
    static constexpr int kSourceQuotaSection = 3;
    static constexpr int kBottomContentSection = 4;
    static constexpr int kBuySection = 5;
    static constexpr int kSectionCount = 6;
    static constexpr double kContentRowHeight = 60;
    static constexpr double kExtraCostHeaderHeight = 32;
    static constexpr double kBuyRowHeight = 49;

    static std::shared_ptr<QuotaUsageDetailsViewController> create();
    QuotaUsageDetailsViewController();

    // Inputs, set before the view loads.
    void setSubscription(std::shared_ptr<Subscription> subscription) override {
        DynamicContentHolder::setSubscription(std::move(subscription));
    }
    const std::shared_ptr<SimpleQuota>& currentQuota() const { return currentQuota_; }
    void setCurrentQuota(std::shared_ptr<SimpleQuota> quota) override { currentQuota_ = std::move(quota); }

    const std::vector<std::shared_ptr<Product>>& localProducts() const { return localProducts_; }
    const std::vector<std::shared_ptr<Product>>& roamingProducts() const { return roamingProducts_; }
    bool isShowBuyData() const { return isShowBuyData_; }
    // The held records, each checked against the store first.
    const std::vector<std::shared_ptr<DataPoint>>& dataPoints();
    const std::vector<std::shared_ptr<Quota>>& quotas();
    const std::vector<std::shared_ptr<BalanceDetailRow>>& balanceDetailRows();
    const std::shared_ptr<DataPoint>& startPoint() const { return startPoint_; }
    const std::shared_ptr<DataPoint>& endPoint() const { return endPoint_; }

    void getSourceQuotasForCategory(const std::optional<std::string>& category, const std::optional<std::string>& unit);
    void setupScreenTitle();
    void openTopupView();
    bool shouldShowGraph();
    std::vector<std::shared_ptr<Product>> productsForUpgrade();

    void viewDidLoad() override;

    int numberOfSectionsInTableView(platform::TableView&) override { return kSectionCount; }
    int numberOfRowsInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView&, platform::IndexPath) override;
    double heightForRowAtIndexPath(platform::TableView&, platform::IndexPath) override;
    double heightForHeaderInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::View> viewForHeaderInSection(platform::TableView&, int section) override;
    double heightForFooterInSection(platform::TableView&, int) override { return 0; }
    std::shared_ptr<platform::View> viewForFooterInSection(platform::TableView&, int) override { return nullptr; }
    void didSelectRowAtIndexPath(platform::TableView&, platform::IndexPath) override;

private:
    // The held source quotas and cost rows are still in the store and under the subscription's current balance.
    bool sourceRecordsAreCurrent() const;
    void loadGraphData();
    void takeGraphGroup(const std::shared_ptr<GraphDataGroup>& group);
    bool configurationFlag(const char* key) const;
    int buyRowCount();
    std::shared_ptr<platform::TableViewCell> buyCell(platform::TableView& table, int row);
    void pushScreen(const std::string& className, const std::function<void(ScreenInputs&)>& configure);

    std::shared_ptr<SimpleQuota> currentQuota_;
    std::vector<std::shared_ptr<Product>> localProducts_;
    std::vector<std::shared_ptr<Product>> roamingProducts_;
    bool isShowBuyData_ = false;
    std::vector<std::shared_ptr<DataPoint>> dataPoints_;
    std::vector<std::shared_ptr<Quota>> quotas_;
    std::shared_ptr<DataPoint> startPoint_;
    std::shared_ptr<DataPoint> endPoint_;
    std::vector<std::shared_ptr<BalanceDetailRow>> balanceDetailRows_;
    // The graph the points came from, to find its replacement after a refresh.
    std::optional<std::string> graphName_, graphUnit_;
};
