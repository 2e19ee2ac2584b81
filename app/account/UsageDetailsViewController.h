#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/overview/ScreenInputs.h"
#include "app/screenbase/DynamicContentHolder.h"

class BalanceDetail;

// The current balance of one subscription broken down: content above, the total (with the next invoice date
// and the days left when the back end asks for them) over a footer with name and price plan, one section per
// balance detail with its cost rows, and content below. Made by class name ("UsageDetailsViewController",
// interface file named like the class) and given its subscription before it loads; it reads the store once,
// when its view loads.
class UsageDetailsViewController : public DynamicContentHolder, public ScreenInputs {
public:
    static constexpr const char* kClassName = "UsageDetailsViewController";
    static constexpr const char* kNibName = "UsageDetailsViewController";
    static constexpr const char* kPage = "subscriptionbalancedetails";
    static constexpr const char* kRowIdentifier = "UsageCell";
    static constexpr const char* kAnalyticsEvent = "Balance";
    static constexpr const char* kShowTimestampKey = "showTimestamp";
    static constexpr double kContentRowHeight = 60;
    static constexpr double kTotalRowHeight = 49;
    static constexpr double kTotalRowWithDetailsHeight = 98;
    static constexpr double kDetailHeaderHeight = 32;
    static constexpr double kDetailFooterHeight = 10;
    static constexpr int kTotalSection = 1;
    static constexpr int kFirstDetailSection = 2;

    static std::shared_ptr<UsageDetailsViewController> create();
    UsageDetailsViewController();

    void setSubscription(std::shared_ptr<Subscription> subscription) override;
    const std::optional<std::string>& nextInvoceDate() const { return nextInvoceDate_; }
    int daysLeft() const { return daysLeft_; }
    bool shouldShowDetails() const { return shouldShowDetails_; }
    const std::vector<std::shared_ptr<BalanceDetail>>& usagesArray() const { return usagesArray_; }
    double usageSum() const { return usageSum_; }

    // What both balance screens derive from a subscription's balance: the next invoice date as a display
    // date and the days left to it (unset and 0 when the date does not read), and whether to show them.
    struct BalanceFacts {
        std::optional<std::string> nextInvoceDate;
        int daysLeft = 0;
        bool shouldShowDetails = false;
    };
    static BalanceFacts balanceFacts(const std::shared_ptr<Subscription>& subscription);
    // The balance's details by "OrderNumber" (details without one after the numbered, in stored order).
    static std::vector<std::shared_ptr<BalanceDetail>> sortedDetails(const std::shared_ptr<Subscription>& subscription);
    // The sum of the details' amounts in single precision; amounts that are not numbers count as 0.
    static double sumOfDetails(const std::vector<std::shared_ptr<BalanceDetail>>& details);
    // An amount printed with two decimals as money.
    static std::string money(double amount);

    void loadUsages();
    // The number of balance details plus 2: the index of the bottom content section.
    int ammountOfSections() const { return static_cast<int>(usagesArray_.size()) + 2; }

    void viewDidLoad() override;

    int numberOfSectionsInTableView(platform::TableView&) override { return ammountOfSections() + 1; }
    int numberOfRowsInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView&, platform::IndexPath) override;
    double heightForRowAtIndexPath(platform::TableView&, platform::IndexPath) override;
    double heightForHeaderInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::View> viewForHeaderInSection(platform::TableView&, int section) override;
    double heightForFooterInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::View> viewForFooterInSection(platform::TableView&, int section) override;

private:
    bool isDetailSection(int section) const { return section >= kFirstDetailSection && section < ammountOfSections(); }
    bool showsTimestamp() const;
    std::shared_ptr<platform::TableViewCell> totalCell(platform::TableView& table);

    std::optional<std::string> nextInvoceDate_;
    int daysLeft_ = 0;
    bool shouldShowDetails_ = false;
    std::vector<std::shared_ptr<BalanceDetail>> usagesArray_;
    double usageSum_ = 0;
};
