#include "app/screenbase/DynamicContentProvider.h"

#include <algorithm>

#include "app/screenbase/ContentCell.h"
#include "app/screenbase/FeedUnreadCounter.h"
#include "data/DataStorage.h"
#include "data/Link.h"
#include "data/LinkHash.h"
#include "data/Location.h"
#include "data/StringHash.h"
#include "platform/foundation/RunLoop.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/Predicate.h"

using platform::FetchRequest;
using platform::Predicate;

void DynamicContentProvider::loadContent() {
    auto storage = DataStorage::sharedInstance();
    FetchRequest request(Location::kEntityName);
    request.setPredicate(Predicate::format("Page == %@ AND Position == %@", page_, position_));
    auto locations = storage->managedObjectContext()->fetch<Location>(request);
    if (locations.empty()) {
        amount_ = 0;
        return;
    }
    auto& location = locations.front();
    title_ = location->Title().value_or("");
    contentArray_.clear();
    for (auto& link : location->Links())
        if (!storage->checkLinkForExcludeFromSubscription(link, currentSubscription_)) contentArray_.push_back(link);
    std::stable_sort(contentArray_.begin(), contentArray_.end(), [](auto& a, auto& b) {
        return a->NativeSortOrder().value_or(0) < b->NativeSortOrder().value_or(0);
    });
    amount_ = static_cast<int>(contentArray_.size());
}

int DynamicContentProvider::newsCount() {
    int total = 0;
    for (auto& link : contentArray_) total += newsCountInLink(link);
    return total;
}

bool DynamicContentProvider::isCountedFeed(const std::shared_ptr<Link>& link) {
    if (!link || link->isDeleted() || !link->managedObjectContext()) return false;
    return link->Priority() != std::optional<std::string>("normal") &&
           link->Type() == std::optional<std::string>("feed");
}

std::set<std::string> DynamicContentProvider::feedsToCount() const {
    std::set<std::string> feeds;
    for (auto& link : contentArray_)
        if (isCountedFeed(link)) feeds.insert(link->FeedURL().value_or(""));
    return feeds;
}

int DynamicContentProvider::newsCountInLink(const std::shared_ptr<Link>& link) {
    // A link that a content refresh deleted counts nothing.
    if (!link || link->isDeleted() || !link->managedObjectContext()) return 0;
    if (link->Priority() == std::optional<std::string>("normal")) return 0;
    if (isCountedFeed(link))
        return FeedUnreadCounter::shared()->lastKnownUnread(link->FeedURL().value_or("")).value_or(0);
    return DataStorage::sharedInstance()->checkNews(linkHash(*link)) ? 0 : 1;
}

std::shared_ptr<platform::TableViewCell> DynamicContentProvider::cellForRowAtIndexPath(platform::IndexPath indexPath) {
    auto table = tableView();
    std::shared_ptr<ContentCell> cell;
    if (table)
        cell = std::dynamic_pointer_cast<ContentCell>(table->dequeueReusableCellWithIdentifier(kReuseIdentifier));
    if (!cell) cell = ContentCell::create(platform::TableViewCellStyle::Subtitle, kReuseIdentifier);

    const auto row = static_cast<size_t>(indexPath.row);
    std::shared_ptr<Link> link = row < contentArray_.size() ? contentArray_[row] : nullptr;
    auto context = DataStorage::sharedInstance()->managedObjectContext();
    const bool registered = link && !link->isDeleted() && context->objectRegisteredForID(link->objectID()) == link;
    if (registered) {
        cell->setShouldShowCellBadges(shouldShowCellBadges_);
        cell->setConfig(link);
        cell->setNavigationController(navigationController_);
        return cell;
    }
    // Gone from the store: rebuild the section and have the table ask again.
    loadContent();
    cell->setConfig(nullptr);
    std::weak_ptr<platform::TableView> weakTable = table;
    platform::dispatchMain([weakTable] {
        if (auto table = weakTable.lock()) table->reloadData();
    });
    return cell;
}
