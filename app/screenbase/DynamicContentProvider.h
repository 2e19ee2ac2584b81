#pragma once
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/store/ObjectID.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"

class Link;
class Subscription;

// The rows of one content-file location (page and position) for one table section: the location's links
// in "NativeSortOrder", without those excluded for `currentSubscription`.
class DynamicContentProvider : public platform::Object {
public:
    static constexpr const char* kReuseIdentifier = "DynamicCell";

    static std::shared_ptr<DynamicContentProvider> create() { return std::make_shared<DynamicContentProvider>(); }

    // Fetches the location again and rebuilds the rows; without a stored location `amount` becomes 0 and the
    // rest keeps what it held.
    void loadContent();

    int amount() const { return amount_; }
    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::vector<std::shared_ptr<Link>>& contentArray() const { return contentArray_; }
    void setContentArray(std::vector<std::shared_ptr<Link>> links) { contentArray_ = std::move(links); }

    // Unread items: the sum over the rows.
    int newsCount();
    // 0 for a "normal" link; a feed's unread stories as known from its last count (FeedUnreadCounter; 0 before
    // the first); else 1 while the link is unread.
    static int newsCountInLink(const std::shared_ptr<Link>& link);
    // The feeds whose unread stories count for this section.
    std::set<std::string> feedsToCount() const;

    // The row for a section row; a link that a content refresh deleted is not shown: the section reloads.
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::IndexPath indexPath);

    std::shared_ptr<platform::TableView> tableView() const { return tableView_.lock(); }
    void setTableView(std::weak_ptr<platform::TableView> table) { tableView_ = std::move(table); }
    std::shared_ptr<platform::NavigationController> navigationController() const {
        return navigationController_.lock();
    }
    void setNavigationController(std::weak_ptr<platform::NavigationController> controller) {
        navigationController_ = std::move(controller);
    }
    const std::string& page() const { return page_; }
    void setPage(std::string page) { page_ = std::move(page); }
    const std::string& position() const { return position_; }
    void setPosition(std::string position) { position_ = std::move(position); }
    std::shared_ptr<Subscription> currentSubscription() const { return currentSubscription_; }
    void setCurrentSubscription(std::shared_ptr<Subscription> subscription) {
        currentSubscription_ = std::move(subscription);
    }
    bool shouldShowCellBadges() const { return shouldShowCellBadges_; }
    void setShouldShowCellBadges(bool show) { shouldShowCellBadges_ = show; }

private:
    static bool isCountedFeed(const std::shared_ptr<Link>& link);
    // The table and the navigation controller belong to the holder that owns this provider.
    std::weak_ptr<platform::TableView> tableView_;
    std::weak_ptr<platform::NavigationController> navigationController_;
    int amount_ = 0;
    std::string title_;
    std::string page_;
    std::string position_;
    std::vector<std::shared_ptr<Link>> contentArray_;
    std::shared_ptr<Subscription> currentSubscription_;
    bool shouldShowCellBadges_ = false;
};
