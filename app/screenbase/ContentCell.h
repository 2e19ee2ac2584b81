#pragma once
#include <memory>
#include <optional>
#include <string>

#include "app/screenbase/UIBadge.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableViewCell.h"

class InAppHtmlViewController;
class Link;
class NewsDetailsViewController;
class Product;
class RssFeedItemsViewController;
class SimpleDM;
class Subscription;

// The table row of one content-file link or one product: title, short description, icon (from the data
// cache or downloaded into it), arrow or accessory image and a new-item badge. Selected, it opens what it
// shows: links by type (in-app page, feed list, service page, news page, outside pages through the
// application's allow-list of schemes, other applications), products in the service page.
class ContentCell : public platform::TableViewCell {
public:
    static constexpr double kDividerGrey = 200 / 255.0;
    static constexpr const char* kContentAccessEvent = "Dynamic content access";

    static std::shared_ptr<ContentCell> create(platform::TableViewCellStyle style, const std::string& reuseIdentifier);
    ContentCell(platform::TableViewCellStyle style, std::string reuseIdentifier);

    // Shows a link (none: a plain row).
    void setConfig(const std::shared_ptr<Link>& link);
    std::shared_ptr<Link> config() const { return config_; }
    // Shows a product; the row does not keep it alive and checks before each use that the store still has it.
    void setProduct(const std::shared_ptr<Product>& product);
    std::shared_ptr<Product> product() const;

    bool shouldShowCellBadges() const { return shouldShowCellBadges_; }
    void setShouldShowCellBadges(bool show) { shouldShowCellBadges_ = show; }
    std::shared_ptr<platform::NavigationController> navigationController() const {
        return navigationController_.lock();
    }
    void setNavigationController(std::weak_ptr<platform::NavigationController> controller) {
        navigationController_ = std::move(controller);
    }
    std::shared_ptr<Subscription> subscription() const { return subscription_; }
    void setSubscription(std::shared_ptr<Subscription> subscription) { subscription_ = std::move(subscription); }
    bool isCustom() const { return isCustom_; }
    void setIsCustom(bool custom) { isCustom_ = custom; }

    const std::string& badgeValue() const { return badgeValue_; }
    void setBadgeValue(const std::string& text);
    std::shared_ptr<UIBadge> uiBadge() const { return uiBadge_; }
    std::shared_ptr<platform::View> topDivider() const { return topDivider_; }
    std::shared_ptr<platform::View> bottomDivider() const { return bottomDivider_; }
    std::shared_ptr<platform::ImageView> rightArrowView() const { return rightArrowView_; }
    std::shared_ptr<InAppHtmlViewController> inAppHtmlViewController() const { return inAppHtmlViewController_; }
    std::shared_ptr<RssFeedItemsViewController> rssFeedItemsViewController() const {
        return rssFeedItemsViewController_;
    }
    std::shared_ptr<NewsDetailsViewController> newsDetailsViewController() const { return newsDetailsViewController_; }
    // Drops the references to the shared content pages, for rows of those pages' own tables (the feed list's
    // rows would otherwise keep the list that holds them alive).
    void forgetSharedPages();

    void setupPurpleStyle();
    void setupLayoutForOverview();
    void setupDefaultLayout();
    // Title and detail take the height of the lines they show, centred in the row.
    void fitTextsToTheirLines();
    void setFrame(platform::Rect frame) override;
    void layoutSubviews() override;
    void setSelected(bool selected, bool animated) override;
    // With an icon the row places and measures its texts itself (fitTextsToTheirLines).
    bool placesItsOwnTexts() const override { return imageView()->image() != nullptr; }

    // The icon: the data cache's picture for the address, else the loader picture while it downloads.
    void loadImage(const std::string& url);
    void imageLoaded(SimpleDM& downloader);

    static std::shared_ptr<platform::View> dividerWithFrame(platform::Rect frame);

private:
    // The badge of a feed row: the unread stories known for the feed at once, then those of a new count
    // (FeedUnreadCounter, off the main loop), when the row still shows the link.
    void showUnreadStoriesOfFeed(const std::shared_ptr<Link>& link);
    void showDefaultIcon();
    void openLink(const std::shared_ptr<Link>& link);
    void openProduct(const std::shared_ptr<Product>& product);
    void push(const std::shared_ptr<platform::ViewController>& controller);
    void removeSpinner();
    void deselect();

    std::string badgeValue_;
    std::shared_ptr<UIBadge> uiBadge_;
    std::shared_ptr<Link> config_;
    std::weak_ptr<Product> product_;  // not owned
    std::weak_ptr<platform::NavigationController> navigationController_;
    std::shared_ptr<InAppHtmlViewController> inAppHtmlViewController_;
    std::shared_ptr<RssFeedItemsViewController> rssFeedItemsViewController_;
    std::shared_ptr<NewsDetailsViewController> newsDetailsViewController_;
    bool shouldShowCellBadges_ = false;
    std::shared_ptr<Subscription> subscription_;
    std::shared_ptr<platform::View> topDivider_, bottomDivider_;
    bool isCustom_ = false;
    std::shared_ptr<platform::ImageView> rightArrowView_;
    std::shared_ptr<SimpleDM> lastImageLoader_;
};
