#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/overview/ScreenInputs.h"
#include "app/screenbase/DynamicContentHolder.h"

class BalanceDetail;

// The current bill of one subscription: content above, one summary row per balance detail (amounts shown to
// owners only) and the total, one section per balance detail with its cost rows, and content below. A summary
// row opens the balance details of the same subscription. No screen of the application creates it: it is the
// screen object of the interface file "UsagesViewController" (which also lays out its view), made by class
// name through that file. It rebuilds its lists from the store on every appearance.
class UsagesViewController : public DynamicContentHolder, public ScreenInputs {
public:
    static constexpr const char* kClassName = "UsagesViewController";
    static constexpr const char* kNibName = "UsagesViewController";
    static constexpr const char* kPage = "subscriptionbalancedetails";
    static constexpr const char* kRowIdentifier = "UsageCell";
    static constexpr const char* kAnalyticsEvent = "Balance details";
    static constexpr const char* kOwnerRole = "OWNER";
    static constexpr double kContentRowHeight = 60;
    static constexpr double kSummaryRowHeight = 49;
    static constexpr double kTotalRowHeight = 49;
    static constexpr double kTotalRowWithDetailsHeight = 98;
    static constexpr double kDetailHeaderHeight = 32;
    static constexpr double kDetailFooterHeight = 10;
    static constexpr int kSummarySection = 1;
    static constexpr int kFirstDetailSection = 2;

    // The screen object of the interface file; none when the file is missing.
    static std::shared_ptr<UsagesViewController> fromInterfaceFile();
    UsagesViewController();

    void setSubscription(std::shared_ptr<Subscription> subscription) override;
    const std::optional<std::string>& nextInvoceDate() const { return nextInvoceDate_; }
    int daysLeft() const { return daysLeft_; }
    bool shouldShowDetails() const { return shouldShowDetails_; }
    const std::vector<std::shared_ptr<BalanceDetail>>& usagesArray() const { return usagesArray_; }
    double usageSum() const { return usageSum_; }

    void loadUsages();
    int ammountOfSections() const { return static_cast<int>(usagesArray_.size()) + 2; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    int numberOfSectionsInTableView(platform::TableView&) override { return ammountOfSections() + 1; }
    int numberOfRowsInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView&, platform::IndexPath) override;
    double heightForRowAtIndexPath(platform::TableView&, platform::IndexPath) override;
    void didSelectRowAtIndexPath(platform::TableView&, platform::IndexPath) override;
    double heightForHeaderInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::View> viewForHeaderInSection(platform::TableView&, int section) override;
    double heightForFooterInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::View> viewForFooterInSection(platform::TableView&, int section) override;

private:
    bool isDetailSection(int section) const { return section >= kFirstDetailSection && section < ammountOfSections(); }
    bool isSummaryRow(platform::IndexPath path) const {
        return path.section == kSummarySection && path.row >= 0 && static_cast<size_t>(path.row) < usagesArray_.size();
    }
    bool subscriptionHasOwner() const;
    std::shared_ptr<platform::TableViewCell> summaryCell(platform::TableView& table, int row);
    std::shared_ptr<platform::TableViewCell> totalCell(platform::TableView& table);

    std::optional<std::string> nextInvoceDate_;
    int daysLeft_ = 0;
    bool shouldShowDetails_ = false;
    std::vector<std::shared_ptr<BalanceDetail>> usagesArray_;
    double usageSum_ = 0;
};
