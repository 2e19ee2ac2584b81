#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/screenbase/CustomViewController.h"
#include "app/screenbase/DynamicContentProvider.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TableView.h"

class Link;
class Subscription;

// Base of the table screens that show the operator's content sections beside rows of their own. A subclass
// provides `tableView`, sets its `pages` and installs one provider per content section
// (setDynamicContentProviders); the holder answers the header and footer questions of those sections, hands
// out their rows, opens links by type, opens the first unread "open" link and announces the first unread
// "alert" link of its pages (each at most once per process, for all holders together), counts unread items
// for a tab badge, and reloads its sections on "CONTENT_UPDATED" when an interface file made it.
//
// Alerts other than the content alert that have the holder as delegate carry a non-zero tag.
class DynamicContentHolder : public CustomViewController,
                             public platform::TableViewDataSource,
                             public platform::TableViewDelegate,
                             public platform::AlertViewDelegate {
public:
    static constexpr const char* kContentUpdatedNotification = "CONTENT_UPDATED";
    static constexpr const char* kRootPage = "just root tab page";
    static constexpr const char* kContentAccessEvent = "Dynamic content access";
    using Providers = std::map<int, std::shared_ptr<DynamicContentProvider>>;

    static std::shared_ptr<DynamicContentHolder> create() { return std::make_shared<DynamicContentHolder>(); }
    DynamicContentHolder();
    ~DynamicContentHolder() override;

    void awakeFromNib() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // Pages whose "open" and "alert" links this screen presents; none means "just root tab page".
    const std::vector<std::string>& pages() const { return pages_; }
    void setPages(std::vector<std::string> pages) { pages_ = std::move(pages); }
    const Providers& dynamicContentProviders() const { return dynamicContentProviders_; }
    void setDynamicContentProviders(Providers providers) { dynamicContentProviders_ = std::move(providers); }
    std::shared_ptr<DynamicContentProvider> createDynamicContentProviderForPage(const std::string& page,
                                                                                const std::string& position);
    std::shared_ptr<DynamicContentProvider> createDynamicContentProviderForPage(
        const std::string& page, const std::string& position, const std::shared_ptr<Subscription>& subscription);

    // Table answers for the content sections.
    int numberOfSectionsInTableView(platform::TableView&) override;
    int numberOfRowsInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView&, platform::IndexPath) override;
    std::shared_ptr<platform::View> viewForHeaderInSection(platform::TableView&, int section) override;
    double heightForHeaderInSection(platform::TableView&, int section) override;
    double heightForFooterInSection(platform::TableView&, int section) override { return 0; }
    std::shared_ptr<platform::View> viewForFooterInSection(platform::TableView&, int section) override;

    virtual bool shouldShowCellBadges() { return false; }
    virtual bool shouldShowTabBarBadges() { return false; }

    // The unread total on the tab badge; feed counts arrive later (off the main loop) and update it.
    void updateNewsCount();
    virtual void contentUpdated(const platform::Notification& notification);
    void displayNewNews();
    void openLink(const std::shared_ptr<Link>& link);
    void didDismissWithButtonIndex(platform::AlertView& alertView, int buttonIndex) override;

    static bool newsHaveBeenShown();
    static bool alertHasBeenShown();

    void freeResources();

    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }
    void setTableView(std::shared_ptr<platform::TableView> table) { tableView_ = std::move(table); }
    std::shared_ptr<Subscription> subscription() const { return subscription_; }
    void setSubscription(std::shared_ptr<Subscription> subscription) { subscription_ = std::move(subscription); }
    std::shared_ptr<Link> newsLink() const { return newsLink_; }
    void setNewsLink(std::shared_ptr<Link> link) { newsLink_ = std::move(link); }
    int newsCount() const { return newsCount_; }
    void setNewsCount(int count) { newsCount_ = count; }
    bool firstAppear() const { return firstAppear_; }
    void setFirstAppear(bool first) { firstAppear_ = first; }

protected:
    std::shared_ptr<DynamicContentProvider> providerForSection(int section) const;

private:
    std::shared_ptr<DynamicContentProvider> makeProvider(const std::string& page, const std::string& position,
                                                         const std::shared_ptr<Subscription>& subscription);
    void showNewsCount(const std::shared_ptr<platform::NavigationController>& navigation);
    std::vector<std::shared_ptr<Link>> unreadLinksWithPriority(const std::string& priority) const;

    Providers dynamicContentProviders_;
    std::shared_ptr<platform::TableView> tableView_;
    int newsCount_ = 0;
    std::shared_ptr<Link> newsLink_;
    std::vector<std::string> pages_;
    std::shared_ptr<Subscription> subscription_;
    bool firstAppear_ = false;
};
