#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/overview/ExpiredSubscriptionView.h"
#include "app/overview/FullStatusCell.h"
#include "platform/foundation/Value.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"

class BalanceDetail;
class DynamicContentHolder;
class OverviewCell;
class Product;
class QuotasProvider;
class Subscription;
class User;

class OverviewCellCellDelegate {
public:
    virtual ~OverviewCellCellDelegate() = default;
    virtual void cellWillMoveToIndex(OverviewCell& cell, int index) = 0;
    virtual void cellDidSelectLoginWithUser(OverviewCell& cell, const std::shared_ptr<User>& user) = 0;
};

// One page of the overview: a table of six sections under the collapsible header — content and quota rows,
// static quota rows, the bill or balance row with invoices and services, upgrade and buy-data rows, more
// content, and the subscription details row. An expired session shows only the header and the expired footer.
// The content sections are served by the overview screen, whose providers the page installs when handed out.
class OverviewCell : public platform::CollectionViewCell,
                     public platform::TableViewDataSource,
                     public platform::TableViewDelegate,
                     public FullStatusCellDelegate,
                     public ExpiredSubscriptionViewDelegate {
public:
    static constexpr const char* kNibName = "OverviewCell";
    static constexpr double kMinHeaderHeight = 60;
    static constexpr double kContentRowHeight = 67;
    static constexpr double kBottomContentRowHeight = 60;
    static constexpr double kDividerHeight = 10;
    static constexpr int kSections = 6;

    explicit OverviewCell(platform::Rect frame = {});
    void awakeFromNib() override;

    void setCurrentSubscription(std::shared_ptr<Subscription> subscription);
    std::shared_ptr<Subscription> currentSubscription() const { return currentSubscription_; }
    void setDynamicContentHolder(std::shared_ptr<DynamicContentHolder> holder);
    std::shared_ptr<DynamicContentHolder> dynamicContentHolder() const { return dynamicContentHolder_.lock(); }
    void setNavigationController(std::weak_ptr<platform::NavigationController> controller);
    std::shared_ptr<platform::NavigationController> navigationController() const {
        return navigationController_.lock();
    }
    void setAllSubscriptionCount(int count) { allSubscriptionCount_ = count; }
    int allSubscriptionCount() const { return allSubscriptionCount_; }
    void setCurrentIndex(int index) { currentIndex_ = index; }
    int currentIndex() const { return currentIndex_; }
    void setDelegate(std::weak_ptr<OverviewCellCellDelegate> delegate) { delegate_ = std::move(delegate); }

    void resetScrollVew();
    void setupQuotaProviderWithSubscription(const std::shared_ptr<Subscription>& subscription);
    void setupTouUpProducts();
    void openTopupView();
    std::vector<std::shared_ptr<Product>> productsForUpgrade() const;
    void loadFromServer();
    void loadComplete(const platform::Value& result);
    void collapseHeaderWithDelta(double delta);

    void cellWillMoveToIndex(FullStatusCell& cell, int index) override;
    void expiredViewDidSelectLoginWithUser(ExpiredSubscriptionView& view, const std::shared_ptr<User>& user) override;

    int numberOfSectionsInTableView(platform::TableView&) override { return kSections; }
    int numberOfRowsInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView&, platform::IndexPath) override;
    double heightForRowAtIndexPath(platform::TableView&, platform::IndexPath) override;
    void didSelectRowAtIndexPath(platform::TableView&, platform::IndexPath) override;
    double heightForHeaderInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::View> viewForHeaderInSection(platform::TableView&, int section) override;
    double heightForFooterInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::View> viewForFooterInSection(platform::TableView&, int section) override;
    void willDisplayCell(platform::TableView&, platform::TableViewCell& cell, platform::IndexPath) override;
    void scrollViewDidScroll(platform::ScrollView& scrollView) override;

    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }
    std::shared_ptr<FullStatusCell> fullStatusCell() const { return fullStatusCell_; }
    std::shared_ptr<QuotasProvider> quotasProvider() const { return quotasProvider_; }
    const std::vector<std::string>& additionalCellsTitles() const { return additionalCellsTitles_; }
    const std::vector<std::shared_ptr<Product>>& localProducts() const { return localProducts_; }
    const std::vector<std::shared_ptr<Product>>& roamingProducts() const { return roamingProducts_; }
    double headerHeight() const { return headerHeight_; }
    double maxHeaderHeight() const { return maxHeaderHeight_; }
    bool isShowBuyData() const { return isShowBuyData_; }
    bool isShowUpgradePackage() const { return isShowUpgradePackage_; }
    bool isCollapsed() const { return isCollapsed_; }
    bool isSubscriptionExpired() const { return isSubscriptionExpired_; }

    // The content rows above the quotas in the first section.
    int topContentCount() const;
    // Nothing the page shows has changed since it was given its subscription: the number's records are as they
    // were (DataStorage::changeMarkOfNumber; new content, read marks and settings are saves of no number, which
    // move every number's mark), and the header is as a new subscription leaves it. Setting it up again would show
    // the same.
    bool showsStoredState() const;

private:
    bool showsBalanceNotAvailable() const;
    std::shared_ptr<platform::TableViewCell> simpleRow(int section, int row);
    void pushScreen(const std::string& className,
                    const std::function<void(const std::shared_ptr<platform::Object>&)>& give);

    std::weak_ptr<DynamicContentHolder> dynamicContentHolder_;  // not owned: the screen owns its pages
    std::weak_ptr<platform::NavigationController> navigationController_;
    std::shared_ptr<Subscription> currentSubscription_;
    int allSubscriptionCount_ = 0;
    int currentIndex_ = 0;
    std::weak_ptr<OverviewCellCellDelegate> delegate_;
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<FullStatusCell> fullStatusCell_;
    std::shared_ptr<QuotasProvider> quotasProvider_;
    std::vector<std::string> additionalCellsTitles_;
    std::vector<std::shared_ptr<BalanceDetail>> usagesArray_;
    std::vector<std::shared_ptr<Product>> localProducts_;
    std::vector<std::shared_ptr<Product>> roamingProducts_;
    double headerHeight_ = 0;
    double maxHeaderHeight_ = 0;
    bool isShowBuyData_ = false;
    bool isShowUpgradePackage_ = false;
    bool isCollapsed_ = false;
    bool isSubscriptionExpired_ = false;
    std::uint64_t recordsMarkShown_ = 0;  // the number's change mark when the page was given its subscription
};
