// DataStorage: the content file's import, read marks, link exclusions and the data cache; Link's mapping.
#include "data/AppData.h"
#include "data/Cache.h"
#include "data/ConfigurationKeys.h"
#include "data/DataStorage.h"
#include "data/Link.h"
#include "data/Location.h"
#include "data/News.h"
#include "data/Product.h"
#include "data/SafeValues.h"
#include "data/Subscription.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/Predicate.h"

using platform::FetchRequest;
using platform::Predicate;
using platform::Value;

namespace {

// A ";"-separated list upper-cased, parts compared whole (blanks kept).
bool listNames(const std::string& list, const std::optional<std::string>& type) {
    if (!type) return false;
    std::string upper = platform::text::uppercased(list), wanted = platform::text::uppercased(*type);
    size_t start = 0;
    while (true) {
        size_t end = upper.find(';', start);
        if (upper.compare(start, end == std::string::npos ? std::string::npos : end - start, wanted) == 0 &&
            (end == std::string::npos ? upper.size() - start : end - start) == wanted.size())
            return true;
        if (end == std::string::npos) return false;
        start = end + 1;
    }
}

std::optional<std::string> entryText(const Value& data, const char* key) {
    const Value* value = SafeValues::plainValueForKey(data, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

}  // namespace

void Link::mapLinkWithData(const Value& data) {
    setPageURL(entryText(data, "pageUrl"));
    setTitle(entryText(data, "title"));
    setNewsDescription(entryText(data, "newsDescription"));
    setAppstoreURL(entryText(data, "appstoreUrl"));
    setNewsURL(entryText(data, "newsUrl"));
    setFeedURL(entryText(data, "feedUrl"));
    setServiceURL(entryText(data, "serviceUrl"));
    setApplicationURL(entryText(data, "applicationUrl"));
    setShortDescription(entryText(data, "shortDescription"));
    setIconURL(entryText(data, "iconUrl"));
    setExcludeFromSubscription(entryText(data, "excludeFromSubscriptions"));
    setType(entryText(data, "type"));
    setNewsPictureUrl(entryText(data, "newsPictureUrl"));
    setPriority(entryText(data, "priority"));
}

// MARK: - Content import

void DataStorage::importContent(const Value& content) {
    auto context = managedObjectContext();
    auto data = cachedData();
    for (auto& location : data->Content()) {
        for (auto& link : location->Links()) context->deleteObject(link);
        context->deleteObject(location);
    }
    // A "locations" or "location" that is no dictionary or list (empty or text only) gives no locations.
    const Value* locations = platform::values::dictionary(content, "locations");
    auto locationRecords = SafeValues::listOrOne(locations ? SafeValues::plainValueForKey(*locations, "location") : nullptr);
    for (const Value* record : locationRecords) {
        auto location = context->insertNewObject<Location>(Location::kEntityName);
        auto page = entryText(*record, "page"), position = entryText(*record, "position");
        location->setPage(page ? std::optional(platform::text::lowercased(*page)) : std::nullopt);
        location->setPosition(position ? std::optional(platform::text::lowercased(*position)) : std::nullopt);
        location->setTitle(entryText(*record, "title"));
        data->addContentObject(location);
        std::int64_t index = 0;
        for (const Value* linkRecord : SafeValues::listOrOne(SafeValues::plainValueForKey(*record, "link"))) {
            auto link = context->insertNewObject<Link>(Link::kEntityName);
            link->mapLinkWithData(*linkRecord);
            link->setNativeSortOrder(index++);
            location->addLinksObject(link);
        }
    }
}

// MARK: - Read marks

bool DataStorage::checkNews(std::int32_t hash) {
    FetchRequest request(News::kEntityName);
    request.setPredicate(Predicate::format("newsHash == %d", static_cast<long long>(hash)));
    return managedObjectContext()->countForFetchRequest(request) > 0;
}

void DataStorage::addReadedNews(std::int32_t hash) {
    if (checkNews(hash)) return;
    auto mark = managedObjectContext()->insertNewObject<News>(News::kEntityName);
    mark->setNewsHash(hash);
    cachedData()->addReadedNewsObject(mark);
    saveContext();
}

void DataStorage::clearUserData() {
    auto data = cachedData();
    for (auto& mark : data->ReadedNews()) managedObjectContext()->deleteObject(mark);
}

// MARK: - Exclusions

bool DataStorage::checkLinkForExcludeFromSubscription(const std::shared_ptr<Link>& link,
                                                      const std::shared_ptr<Subscription>& subscription) {
    if (!link) return false;
    if (subscription && listNames(link->ExcludeFromSubscription().value_or(""), subscription->SubscriptionType()))
        return true;
    return checkServiceLinkForExclude(link);
}

bool DataStorage::checkServiceLinkForExclude(const std::shared_ptr<Link>& link) {
    if (!link || link->Type() != std::optional<std::string>("service")) return false;
    std::string address = link->ServiceURL().value_or("");
    auto equals = address.find_last_of('=');
    std::string identifier = equals == std::string::npos ? address : address.substr(equals + 1);
    FetchRequest request(Product::kEntityName);
    request.setPredicate(Predicate::format("ID == %@", identifier));
    auto products = managedObjectContext()->fetch<Product>(request);
    if (products.empty()) return true;
    if (link->ShortDescription().value_or("").empty()) link->setShortDescription(products.front()->shortDescr());
    return false;
}

bool DataStorage::excludeFromSubscription(const std::shared_ptr<Subscription>& subscription) const {
    auto list = configurationForKey(configkeys::kExcludedSubscriptions);
    if (!subscription || !list || !list->is_string()) return false;
    return listNames(list->get<std::string>(), subscription->SubscriptionType());
}

bool DataStorage::excludeInvoicesFromSubscription(const std::shared_ptr<Subscription>& subscription) const {
    auto list = configurationForKey(configkeys::kExcludeInvoicesFromSubscriptions);
    if (!subscription || !list || !list->is_string()) return false;
    return listNames(list->get<std::string>(), subscription->SubscriptionType());
}

// MARK: - Data cache

void DataStorage::setCacheDataForName(const std::string& data, const std::string& name) {
    if (data.empty() || name.empty()) return;
    FetchRequest request(Cache::kEntityName);
    request.setPredicate(Predicate::format("Name == %@", name));
    if (managedObjectContext()->countForFetchRequest(request) > 0) return;
    auto entry = managedObjectContext()->insertNewObject<Cache>(Cache::kEntityName);
    entry->setName(name);
    entry->setData(data);
    cachedData()->addImageCacheObject(entry);
    saveContext();
}

std::optional<std::string> DataStorage::getCacheData(const std::string& name) {
    if (name.empty()) return std::nullopt;
    FetchRequest request(Cache::kEntityName);
    request.setPredicate(Predicate::format("Name == %@", name));
    request.setFetchLimit(1);
    auto entries = managedObjectContext()->fetch<Cache>(request);
    if (entries.empty()) return std::nullopt;
    return entries.front()->Data();
}
