// DataStorage: the content file's import, read marks, link exclusions and the data cache; Link's mapping.
#include <algorithm>

#include "data/AppData.h"
#include "data/Cache.h"
#include "data/ConfigurationKeys.h"
#include "data/DataStorage.h"
#include "data/EntitiesAggregator.h"
#include "data/Link.h"
#include "data/LinkHash.h"
#include "data/Location.h"
#include "data/News.h"
#include "data/Product.h"
#include "data/SafeValues.h"
#include "data/StringHash.h"
#include "data/Subscription.h"
#include "data/User.h"
#include "platform/foundation/UserDefaults.h"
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
    // Each turn compares one part. With "PRE;Post" and type "post", the first part "PRE" fails,
    // start moves to 4, and the remaining "POST" matches. Since whole parts are compared, a type
    // "PO" would not match.
    while (true) {
        size_t end = upper.find(';', start);
        if (upper.compare(start, end == std::string::npos ? std::string::npos : end - start, wanted) == 0 &&
            (end == std::string::npos ? upper.size() - start : end - start) == wanted.size())
            return true;
        if (end == std::string::npos) return false;
        start = end + 1;
    }
}

// Only a JSON string counts as text. A number, list or dictionary under the key gives nothing,
// just as a missing key does, so such a value is dropped rather than converted.
std::optional<std::string> entryText(const Value& data, const char* key) {
    const Value* value = SafeValues::plainValueForKey(data, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

// The product identifier a service link names: the part of its address after the last "=" (all of it without one).
std::string serviceIdentifier(const Link& link) {
    std::string address = link.ServiceURL().value_or("");
    auto equals = address.find_last_of('=');
    // An address ending in "id=42" gives "42", and one ending in "a=1&b=2" gives "2". A link
    // without a service address gives an empty identifier.
    return equals == std::string::npos ? address : address.substr(equals + 1);
}

// The search is not limited to one number. Each subscription stores product records of its own, so
// several may share an ID, and the request sets no order among them.
std::vector<std::shared_ptr<Product>> productsWithID(platform::ManagedObjectContext& context, const std::string& id) {
    FetchRequest request(Product::kEntityName);
    request.setPredicate(Predicate::format("ID == %@", id));
    return context.fetch<Product>(request);
}

// The type must be exactly "service", in lower case; the exclusion lists, by contrast, ignore
// case.
bool isServiceLink(const Link& link) { return link.Type() == std::optional<std::string>("service"); }

}  // namespace

// Every field here is assigned, so a key absent from the data clears the field instead of leaving
// an older value. The sort order is not part of the record; the import sets it from the link's
// position.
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

// The link's own text wins, then the product's text that checkServiceLinkForExclude has put on the
// link, then an empty string. Until that check has run, a service link without its own description
// shows none.
std::string Link::shownShortDescription() const {
    auto own = ShortDescription();
    if (own && !own->empty()) return *own;
    return productShortDescription_.value_or(own.value_or(""));
}

// MARK: - Content import

void DataStorage::importContent(const Value& content) {
    // The import replaces the content as a whole: stored locations and their links go first, then
    // the new ones are built. No save is scheduled here, so the changes stay pending in the
    // context until something else saves them.
    auto context = managedObjectContext();
    auto data = cachedData();
    for (auto& location : data->Content()) {
        for (auto& link : location->Links()) context->deleteObject(link);
        context->deleteObject(location);
    }
    // A "locations" or "location" that is no dictionary or list (empty or text only) gives no locations.
    const Value* locations = platform::values::dictionary(content, "locations");
    auto locationRecords =
        SafeValues::listOrOne(locations ? SafeValues::plainValueForKey(*locations, "location") : nullptr);
    for (const Value* record : locationRecords) {
        auto location = context->insertNewObject<Location>(Location::kEntityName);
        auto page = entryText(*record, "page"), position = entryText(*record, "position");
        // Page and position are stored in lower case, so look them up that way. An absent one
        // stays absent instead of becoming an empty text.
        location->setPage(page ? std::optional(platform::text::lowercased(*page)) : std::nullopt);
        location->setPosition(position ? std::optional(platform::text::lowercased(*position)) : std::nullopt);
        location->setTitle(entryText(*record, "title"));
        data->addContentObject(location);
        // Counting starts again at 0 for each location, so three links get 0, 1 and 2 in the order
        // of the content.
        std::int64_t index = 0;
        for (const Value* linkRecord : SafeValues::listOrOne(SafeValues::plainValueForKey(*record, "link"))) {
            auto link = context->insertNewObject<Link>(Link::kEntityName);
            link->mapLinkWithData(*linkRecord);
            link->setNativeSortOrder(index++);
            location->addLinksObject(link);
            // This has to follow the mapping, because the hash that identifies a link for its read
            // mark is computed from the link's mapped fields.
            carryReadMarkOfEarlierIdentity(*link);
        }
    }
}

// Earlier versions wrote a product's description into a service link that had none, and so marked it read under
// the hash of that text. Such a mark is carried over to the link's own identity when the content comes again.
void DataStorage::carryReadMarkOfEarlierIdentity(const Link& link) {
    if (!isServiceLink(link) || !link.ShortDescription().value_or("").empty()) return;
    const auto hash = linkHash(link);
    // A link already marked needs nothing more, which also keeps a repeated import from adding a
    // second mark.
    if (checkNews(hash)) return;
    for (auto& product : productsWithID(*managedObjectContext(), serviceIdentifier(link))) {
        // Several stored products may share the identifier with different descriptions, so each
        // text is tried until one gives a marked hash.
        const auto earlier = linkHashWithShortDescription(link, product->shortDescr());
        // Equal hashes mean the product's text changes nothing, and that hash was already found
        // unmarked above.
        if (earlier == hash || !checkNews(earlier)) continue;
        // The mark is inserted directly, not through addReadedNews, which would repeat the check
        // and schedule a save. It stays pending along with the rest of the import.
        auto mark = managedObjectContext()->insertNewObject<News>(News::kEntityName);
        mark->setNewsHash(hash);
        cachedData()->addReadedNewsObject(mark);
        return;
    }
}

// MARK: - Read marks

bool DataStorage::checkNews(std::int32_t hash) {
    FetchRequest request(News::kEntityName);
    request.setPredicate(Predicate::format("newsHash == %d", static_cast<long long>(hash)));
    return managedObjectContext()->countForFetchRequest(request) > 0;
}

// There is at most one mark per hash, and a save is scheduled only when a mark is really added, so
// calling this again for the same item costs one count.
void DataStorage::addReadedNews(std::int32_t hash) {
    if (checkNews(hash)) return;
    auto mark = managedObjectContext()->insertNewObject<News>(News::kEntityName);
    mark->setNewsHash(hash);
    cachedData()->addReadedNewsObject(mark);
    scheduleSave();
}

void DataStorage::clearUserData() {
    auto data = cachedData();
    for (auto& mark : data->ReadedNews()) managedObjectContext()->deleteObject(mark);
}

// Read marks are wiped when a person new to this device logs in after someone else. The first
// person ever seen keeps any marks already there, and a name already listed returns early with the
// marks untouched. Call this before the user is saved: a newcomer already in the store would count
// as known, and the marks would stay.
void DataStorage::keepReadMarksForUser(const std::string& userName) {
    auto defaults = platform::UserDefaults::standard();
    Value seen = defaults->arrayForKey(kReadMarksPeopleKey).value_or(Value::array());
    auto add = [&seen](const std::string& name) {
        // The defaults hold hashes of the names, not the names themselves. Two names with the same
        // hash count as one person.
        const Value hash(static_cast<std::int64_t>(StringHash::hash(name)));
        if (std::find(seen.begin(), seen.end(), hash) != seen.end()) return false;
        seen.push_back(hash);
        return true;
    };
    auto aggregator = EntitiesAggregator::shared();
    // A store of an earlier version knows its people by its users.
    if (seen.empty())
        for (auto& user : aggregator->users())
            if (auto name = user->userName()) add(*name);
    // Taken before the current name is added; afterwards the list could not be empty, and the very
    // first person would lose their marks.
    const bool someoneSeen = !seen.empty();
    const bool stored = aggregator->userWithUserName(userName) != nullptr;
    if (!add(userName)) return;
    // A stored user missing from the list is no stranger to the device, so the marks stay and only
    // the list grows.
    if (someoneSeen && !stored) clearUserData();
    defaults->setObject(kReadMarksPeopleKey, seen);
}

// MARK: - Exclusions

bool DataStorage::checkLinkForExcludeFromSubscription(const std::shared_ptr<Link>& link,
                                                      const std::shared_ptr<Subscription>& subscription) {
    if (!link) return false;
    // The link's own list is tested first. Without a subscription this test is skipped, and only
    // the service rule below decides.
    if (subscription && listNames(link->ExcludeFromSubscription().value_or(""), subscription->SubscriptionType()))
        return true;
    return checkServiceLinkForExclude(link);
}

// Besides answering, this fills in the description that shownShortDescription falls back on, so a
// service link should be checked before it is shown. Other kinds of link are never excluded here.
bool DataStorage::checkServiceLinkForExclude(const std::shared_ptr<Link>& link) {
    if (!link || !isServiceLink(*link)) return false;
    auto products = productsWithID(*managedObjectContext(), serviceIdentifier(*link));
    // A service link whose product is not stored for any number has nothing to offer and is
    // hidden.
    if (products.empty()) return true;
    // Shown in place of a missing description, never written into the link's stored texts (its identity).
    link->setProductShortDescription(products.front()->shortDescr());
    return false;
}

// A missing or non-text configuration value excludes nobody. For users who are not owners,
// applySubscription refuses a number whose type is listed here.
bool DataStorage::excludeFromSubscription(const std::shared_ptr<Subscription>& subscription) const {
    auto list = configurationForKey(configkeys::kExcludedSubscriptions);
    if (!subscription || !list || !list->is_string()) return false;
    return listNames(list->get<std::string>(), subscription->SubscriptionType());
}

// The same test against a separate list, so a type can lose its invoices without being excluded
// altogether.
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
    // The first data stored under a name stays: later data for the same name is ignored, not
    // swapped in. To replace an entry, the old one must be deleted first.
    if (managedObjectContext()->countForFetchRequest(request) > 0) return;
    auto entry = managedObjectContext()->insertNewObject<Cache>(Cache::kEntityName);
    entry->setName(name);
    entry->setData(data);
    cachedData()->addImageCacheObject(entry);
    scheduleSave();
}

std::optional<std::string> DataStorage::getCacheData(const std::string& name) {
    if (name.empty()) return std::nullopt;
    FetchRequest request(Cache::kEntityName);
    request.setPredicate(Predicate::format("Name == %@", name));
    // One entry is enough, since setCacheDataForName does not add a second under the same name.
    request.setFetchLimit(1);
    auto entries = managedObjectContext()->fetch<Cache>(request);
    if (entries.empty()) return std::nullopt;
    return entries.front()->Data();
}
