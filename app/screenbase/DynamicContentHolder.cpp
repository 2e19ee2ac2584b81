#include "app/screenbase/DynamicContentHolder.h"

#include "app/screenbase/ContentCell.h"
#include "app/screenbase/FeedUnreadCounter.h"
#include "app/screenbase/HeaderView.h"
#include "app/screenbase/ServiceDescriptionPage.h"
#include "app/screenbase/InAppHtmlViewController.h"
#include "app/screenbase/NewsDetailsViewController.h"
#include "app/screenbase/ScreenHost.h"
#include "data/DataStorage.h"
#include "data/Link.h"
#include "data/LinkHash.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/Predicate.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarItem.h"

using platform::Predicate;

namespace {

// The two once-per-process flags, one value for all holders.
struct PresentedLinks {
    bool newsHaveBeenShown = false;
    bool alertHasBeenShown = false;
};

std::shared_ptr<PresentedLinks> presented() {
    static platform::SharedInstance<PresentedLinks> instance;
    return instance.get([] { return std::make_shared<PresentedLinks>(); });
}

bool isValue(const std::optional<std::string>& value, const char* text) { return value && *value == text; }
bool hasValue(const std::optional<std::string>& value) { return value && !value->empty(); }

}  // namespace

DynamicContentHolder::DynamicContentHolder() { outlet("tableView", tableView_); }

DynamicContentHolder::~DynamicContentHolder() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    freeResources();
}

bool DynamicContentHolder::newsHaveBeenShown() { return presented()->newsHaveBeenShown; }
bool DynamicContentHolder::alertHasBeenShown() { return presented()->alertHasBeenShown; }

void DynamicContentHolder::awakeFromNib() {
    CustomViewController::awakeFromNib();
    std::weak_ptr<DynamicContentHolder> weak = self<DynamicContentHolder>();
    platform::NotificationCenter::defaultCenter().addObserver(weak, kContentUpdatedNotification,
                                                              [weak](const platform::Notification& notification) {
                                                                  if (auto me = weak.lock())
                                                                      me->contentUpdated(notification);
                                                              });
}

void DynamicContentHolder::viewDidLoad() {
    CustomViewController::viewDidLoad();
    if (tableView_) {
        tableView_->setSectionFooterHeight(0);
        tableView_->setSectionHeaderHeight(0);
        tableView_->setBackgroundColor(platform::Color::whiteColor());
        tableView_->setBackgroundView(nullptr);
        tableView_->setSeparatorInset(platform::EdgeInsets{0, 0, 0, 0});
    }
    firstAppear_ = true;
}

void DynamicContentHolder::viewWillAppear(bool animated) {
    CustomViewController::viewWillAppear(animated);
    if (firstAppear_) {
        firstAppear_ = false;
        if (tableView_) tableView_->reloadData();
    }
}

void DynamicContentHolder::viewDidAppear(bool animated) {
    CustomViewController::viewDidAppear(animated);
    if (tableView_)
        if (auto selected = tableView_->indexPathForSelectedRow()) tableView_->deselectRowAtIndexPath(*selected, true);
    displayNewNews();
}

void DynamicContentHolder::viewDidDisappear(bool animated) {
    CustomViewController::viewDidDisappear(animated);
    if (shouldShowTabBarBadges()) updateNewsCount();
}

// MARK: - Providers

std::shared_ptr<DynamicContentProvider> DynamicContentHolder::createDynamicContentProviderForPage(
    const std::string& page, const std::string& position) {
    return makeProvider(page, position, nullptr);
}

std::shared_ptr<DynamicContentProvider> DynamicContentHolder::createDynamicContentProviderForPage(
    const std::string& page, const std::string& position, const std::shared_ptr<Subscription>& subscription) {
    subscription_ = subscription;  // none given: the screen is about no subscription any more
    return makeProvider(page, position, subscription);
}

std::shared_ptr<DynamicContentProvider> DynamicContentHolder::makeProvider(
    const std::string& page, const std::string& position, const std::shared_ptr<Subscription>& subscription) {
    auto provider = DynamicContentProvider::create();
    provider->setTableView(tableView_);
    provider->setNavigationController(navigationController());
    provider->setPage(page);
    provider->setPosition(position);
    provider->setShouldShowCellBadges(shouldShowCellBadges());
    provider->setCurrentSubscription(subscription);
    provider->loadContent();
    return provider;
}

std::shared_ptr<DynamicContentProvider> DynamicContentHolder::providerForSection(int section) const {
    auto found = dynamicContentProviders_.find(section);
    return found == dynamicContentProviders_.end() ? nullptr : found->second;
}

// MARK: - Table

int DynamicContentHolder::numberOfSectionsInTableView(platform::TableView&) {
    return dynamicContentProviders_.empty() ? 0 : dynamicContentProviders_.rbegin()->first + 1;
}

int DynamicContentHolder::numberOfRowsInSection(platform::TableView&, int section) {
    auto provider = providerForSection(section);
    return provider ? provider->amount() : 0;
}

std::shared_ptr<platform::TableViewCell> DynamicContentHolder::cellForRowAtIndexPath(platform::TableView&,
                                                                                     platform::IndexPath indexPath) {
    auto provider = providerForSection(indexPath.section);
    if (!provider)
        return ContentCell::create(platform::TableViewCellStyle::Subtitle, DynamicContentProvider::kReuseIdentifier);
    auto cell = provider->cellForRowAtIndexPath(indexPath);
    if (auto content = std::dynamic_pointer_cast<ContentCell>(cell))
        content->setNavigationController(navigationController());
    return cell;
}

std::shared_ptr<platform::View> DynamicContentHolder::viewForHeaderInSection(platform::TableView&, int section) {
    auto provider = providerForSection(section);
    if (provider && provider->amount() != 0) return HeaderView::headerViewForText(provider->title());
    return HeaderView::headerViewForText(std::nullopt);
}

double DynamicContentHolder::heightForHeaderInSection(platform::TableView&, int section) {
    auto provider = providerForSection(section);
    if (!provider || provider->amount() == 0) return 0;
    return provider->title().empty() ? HeaderView::kUntitledHeight : HeaderView::kTitledHeight;
}

std::shared_ptr<platform::View> DynamicContentHolder::viewForFooterInSection(platform::TableView&, int) {
    auto footer = platform::View::create(platform::Rect{});
    footer->setBackgroundColor(platform::Color::clear());
    return footer;
}

// MARK: - Unread counts and content updates

void DynamicContentHolder::updateNewsCount() {
    if (!shouldShowTabBarBadges()) return;
    // The total at once, with feeds as counted last; each feed is then counted anew off the main loop and the
    // total shown again when its count arrives, on the navigation controller that the holder had now.
    std::weak_ptr<platform::NavigationController> navigation = navigationController();
    showNewsCount(navigation.lock());
    std::set<std::string> feeds;
    for (auto& [section, provider] : dynamicContentProviders_) feeds.merge(provider->feedsToCount());
    std::weak_ptr<DynamicContentHolder> weak = self<DynamicContentHolder>();
    for (auto& feed : feeds) {
        FeedUnreadCounter::shared()->countUnreadStories(feed, [weak, navigation](int) {
            if (auto holder = weak.lock()) holder->showNewsCount(navigation.lock());
        });
    }
}

void DynamicContentHolder::showNewsCount(const std::shared_ptr<platform::NavigationController>& navigation) {
    int total = 0;
    for (auto& [section, provider] : dynamicContentProviders_) total += provider->newsCount();
    newsCount_ = total;
    if (navigation)
        navigation->tabBarItem()->setBadgeValue(total != 0 ? std::optional<std::string>(std::to_string(total))
                                                           : std::nullopt);
}

void DynamicContentHolder::contentUpdated(const platform::Notification&) {
    auto keep = self<DynamicContentHolder>();
    loadViewIfNeeded();
    for (auto& [section, provider] : dynamicContentProviders_) provider->loadContent();
    updateNewsCount();
    if (tableView_) tableView_->reloadData();
}

// MARK: - Operator-flagged links

std::vector<std::shared_ptr<Link>> DynamicContentHolder::unreadLinksWithPriority(const std::string& priority) const {
    std::vector<Predicate::Ptr> pageFilters;
    for (auto& page : pages_) pageFilters.push_back(Predicate::format("RelatedLocation.Page == %@", page));
    if (pageFilters.empty())
        pageFilters.push_back(Predicate::format("RelatedLocation.Page == %@", std::string(kRootPage)));
    platform::FetchRequest request(Link::kEntityName);
    request.setPredicate(Predicate::andPredicate(
        {Predicate::format("Priority == %@", priority), Predicate::orPredicate(std::move(pageFilters))}));
    auto storage = DataStorage::sharedInstance();
    std::vector<std::shared_ptr<Link>> unread;
    for (auto& link : storage->managedObjectContext()->fetch<Link>(request))
        if (!storage->checkNews(linkHash(*link))) unread.push_back(link);
    return unread;
}

void DynamicContentHolder::displayNewNews() {
    auto keep = self<DynamicContentHolder>();
    auto flags = presented();
    auto storage = DataStorage::sharedInstance();
    if (!flags->newsHaveBeenShown) {
        auto links = unreadLinksWithPriority("open");
        if (!links.empty()) {
            storage->addReadedNews(linkHash(*links.front()));
            flags->newsHaveBeenShown = true;
            openLink(links.front());
            return;
        }
    }
    if (!flags->alertHasBeenShown) {
        auto links = unreadLinksWithPriority("alert");
        if (links.empty()) return;
        newsLink_ = links.front();
        flags->alertHasBeenShown = true;
        auto alert =
            platform::AlertView::create(platform::localizedString("CONTENT_ALERT_TITLE", ""),
                                        newsLink_->shownShortDescription(), self<DynamicContentHolder>(), std::nullopt,
                                        {platform::localizedString("OK", ""), platform::localizedString("CANCEL", "")});
        alert->setTag(0);
        alert->show();
    }
}

void DynamicContentHolder::didDismissWithButtonIndex(platform::AlertView& alertView, int buttonIndex) {
    if (alertView.tag() != 0 || !newsLink_) return;
    auto keep = self<DynamicContentHolder>();
    auto link = newsLink_;
    DataStorage::sharedInstance()->addReadedNews(linkHash(*link));
    if (tableView_) tableView_->reloadData();
    if (buttonIndex == 0) openLink(link);
}

void DynamicContentHolder::openLink(const std::shared_ptr<Link>& link) {
    if (!link) return;
    auto host = ScreenHost::current();
    platform::Value properties = nullptr;
    if (auto title = link->Title()) properties = platform::Value{{"Title", *title}};
    host->addStatisticEvent(kContentAccessEvent, properties);
    auto navigation = navigationController();
    auto application = platform::Application::shared();
    if (isValue(link->Type(), "service")) {
        auto page = ServiceDescriptionPage::make();
        if (!page) return;
        auto* service = dynamic_cast<ServiceDescriptionPage*>(page.get());
        service->setSubscription(subscription_);
        service->selfConfigureWithId(ServiceDescriptionPage::productIdentifierFromServiceURL(link->ServiceURL()));
        if (navigation) navigation->pushViewController(page, true);
    } else if (isValue(link->Type(), "newsItem")) {
        auto news = host->newsDetailsViewController();
        if (news && news->configNews(link)) {
            news->setTitle(link->Title().value_or(""));
            if (navigation) navigation->pushViewController(news, true);
        }
    } else if (isValue(link->Type(), "externalPage")) {
        if (link->PageURL()) application->openURL(*link->PageURL());  // through the allow-list of schemes
    } else if (isValue(link->Type(), "application")) {
        const auto app = link->ApplicationURL(), store = link->AppstoreURL();
        if (hasValue(app) && application->canOpenURL(*app)) application->openURL(*app);
        else if (hasValue(store) && application->canOpenURL(*store))
            application->openURL(*store);
    } else if (isValue(link->Type(), "inAppHtml")) {
        auto page = host->inAppHtmlViewController();
        if (!link->PageURL() || !page) return;
        page->loadViewIfNeeded();
        page->setUrl(*link->PageURL());
        page->setTitle(link->Title().value_or(""));
        if (navigation) navigation->pushViewController(page, true);
    }
}

void DynamicContentHolder::freeResources() {
    tableView_.reset();
    dynamicContentProviders_.clear();
    newsLink_.reset();
    pages_.clear();
}
