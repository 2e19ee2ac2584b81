/*
 * Finds, creates and deletes users and subscriptions in DataStorage's object context, and finds
 * the products and balance rows that hang on them. Lookups by number go through a memo of weak
 * references, brought up to date with the context before each answer; the lookups of a number's
 * products and of its primary user build on it. Changes are made in the context and a save is then
 * scheduled with DataStorage. Deleting a user also clears the log-in of others who share a number,
 * removes subscriptions nobody holds any more, and finally lets DataStorage end the session if no
 * user is left.
 */
#include "data/EntitiesAggregator.h"

#include <algorithm>
#include <iterator>

#include "data/Balance.h"
#include "data/BalanceDetail.h"
#include "data/BalanceDetailRow.h"
#include "data/DataStorage.h"
#include "data/Location.h"
#include "data/Product.h"
#include "data/ProductQuota.h"
#include "data/Subscription.h"
#include "data/User.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/NetworkSession.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"

using platform::ManagedObject;
using platform::Predicate;

namespace {

// Asked for anew at each use and not kept, so a replaced context is picked up at once;
// subscriptionWithMSISDN compares it with the one its memo was built from.
std::shared_ptr<platform::ManagedObjectContext> context() {
    return DataStorage::sharedInstance()->managedObjectContext();
}

// A fetch that fails counts as an empty result.
template <class T>
std::vector<std::shared_ptr<T>> fetch(const std::string& entity, Predicate::Ptr predicate = nullptr,
                                      const std::string& sortKey = "") {
    platform::FetchRequest request(entity);
    if (predicate) request.setPredicate(predicate);
    if (!sortKey.empty()) request.setSortDescriptors({platform::SortDescriptor(sortKey, true)});
    std::vector<std::shared_ptr<T>> typed;
    // Records that are not of type T are left out silently, so the result holds no null entries.
    for (auto& object : context()->executeFetchRequest(request))
        if (auto record = std::dynamic_pointer_cast<T>(object)) typed.push_back(std::move(record));
    return typed;
}

// Evaluates the predicate in memory on records already at hand and keeps their order, so first()
// on the result gives the earliest match. The predicate must not be null.
template <class T>
std::vector<std::shared_ptr<T>> filtered(const std::vector<std::shared_ptr<T>>& objects,
                                         const Predicate::Ptr& predicate) {
    std::vector<std::shared_ptr<T>> kept;
    for (auto& object : objects)
        if (predicate->evaluate(*object)) kept.push_back(object);
    return kept;
}

template <class T>
std::shared_ptr<T> first(const std::vector<std::shared_ptr<T>>& objects) {
    return objects.empty() ? nullptr : objects.front();
}

void save() { DataStorage::sharedInstance()->scheduleSave(); }

}  // namespace

// The memo fields of the one instance are changed by plain lookups and without a lock, which is
// why access is held to the main thread.
std::shared_ptr<EntitiesAggregator> EntitiesAggregator::shared() {
    SELFSERVICE_MAIN_THREAD_ONLY("EntitiesAggregator::shared");
    static platform::SharedInstance<EntitiesAggregator> instance;
    return instance.get([] { return std::shared_ptr<EntitiesAggregator>(new EntitiesAggregator()); });
}

// MARK: - Users

std::vector<std::shared_ptr<ManagedObject>> EntitiesAggregator::getAllEntitiesForEntity(const std::string& entityName) {
    return fetch<ManagedObject>(entityName);
}

std::vector<std::shared_ptr<User>> EntitiesAggregator::users() { return fetch<User>(User::kEntityName); }

std::vector<std::shared_ptr<User>> EntitiesAggregator::ownerUsers() {
    return filtered(users(), Predicate::format("role == %@", kOwnerRole));
}

std::shared_ptr<User> EntitiesAggregator::userWithUserName(const std::string& userName) {
    return first(filtered(users(), Predicate::format("userName == %@", userName)));
}

std::shared_ptr<User> EntitiesAggregator::userWithAccountID(const std::string& accountID) {
    return first(filtered(users(), Predicate::format("accountID == %@", accountID)));
}

// Gives back the existing record for a known name. Only a newly made user sets the
// new-subscription flag, while the save is scheduled in both cases.
std::shared_ptr<User> EntitiesAggregator::saveUserWithUserName(const std::string& userName) {
    auto user = userWithUserName(userName);
    if (!user) {
        user = std::dynamic_pointer_cast<User>(context()->insertNewObject(User::kEntityName));
        user->setUserName(userName);
        platform::UserDefaults::standard()->setBool(kNewSubscriptionSavedKey, true);
    }
    save();
    return user;
}

std::shared_ptr<User> EntitiesAggregator::saveUserWithAccountId(const std::string& accountID) {
    auto user = userWithAccountID(accountID);
    if (!user) {
        user = std::dynamic_pointer_cast<User>(context()->insertNewObject(User::kEntityName));
        user->setAccountID(accountID);
        platform::UserDefaults::standard()->setBool(kNewSubscriptionSavedKey, true);
    }
    save();
    return user;
}

// MARK: - Subscriptions

std::vector<std::shared_ptr<Subscription>> EntitiesAggregator::subscriptions() {
    // Reading the list also tidies it: a subscription with no number, or an empty one, is deleted
    // from the context and left out. Callers should not treat this as a pure read.
    auto all = fetch<Subscription>(Subscription::kEntityName, nullptr, "orderNumber");
    std::vector<std::shared_ptr<Subscription>> shown;
    for (auto& subscription : all) {
        auto msisdn = subscription->msisdn();
        if (!msisdn || msisdn->empty()) {
            context()->deleteObject(subscription);  // written by the next save
            continue;
        }
        shown.push_back(subscription);
    }
    return shown;
}

std::shared_ptr<Subscription> EntitiesAggregator::subscriptionWithMSISDN(const std::string& msisdn) {
    // A log-in asks this several times for every reply, and on a first log-in every number is asked for before
    // its record exists: the memo answers both by key. It holds every record of each number in store order, a
    // fetch's order; the first that is still this context's, not deleted and still of that number is the answer
    // (one given another number moves to it). What it has not seen are only the records registered since it
    // last looked and those that had no number then; the store is read once per context.
    auto current = context();
    // indexedContext_ is weak, so a context that has been destroyed also counts as a different
    // one. Setting seenSequence_ to 0 makes catchUp take in the subscriptions of the new context
    // from the start.
    if (indexedContext_.lock() != current || !current->hasReadStore()) {
        subscriptionsByNumber_.clear();
        unnumbered_.clear();
        seenSequence_ = 0;
        indexedContext_ = current;
        // The result is dropped on purpose: the fetch is there to bring the stored records into
        // the context, where catchUp finds them.
        current->executeFetchRequest(platform::FetchRequest(Subscription::kEntityName));  // reads the store
    }
    catchUp(*current);
    auto found = subscriptionsByNumber_.find(msisdn);
    if (found == subscriptionsByNumber_.end()) return nullptr;
    std::vector<std::shared_ptr<Subscription>> renumbered;
    std::shared_ptr<Subscription> answer;
    auto& records = found->second;
    for (auto at = records.begin(); at != records.end() && !answer;) {
        auto subscription = at->lock();
        if (!subscription || subscription->managedObjectContext() != current) {
            at = records.erase(at);  // gone from the context for good
            continue;
        }
        const platform::Value& number = subscription->value("msisdn");
        if (!number.is_string() || number.get_ref<const std::string&>() != msisdn) {
            renumbered.push_back(subscription);
            at = records.erase(at);
            continue;
        }
        // A deleted record is passed over but keeps its place. With two records of one number, the
        // second answers while the first is deleted, and the first answers again after a rollback.
        if (!subscription->isDeleted()) answer = subscription;  // a deletion not saved yet may be rolled back
        ++at;
    }
    if (records.empty()) subscriptionsByNumber_.erase(found);
    // Has to wait until the loop and the erase are done: index() can add entries to the same map
    // and lists that found, records and at refer into.
    for (auto& subscription : renumbered) index(subscription);
    return answer;
}

// Files a record under its present number, or among the unnumbered ones when the value is not a
// string, for catchUp to try again later. Filing the same record twice under one number adds no
// second entry.
void EntitiesAggregator::index(const std::shared_ptr<Subscription>& subscription) {
    const platform::Value& number = subscription->value("msisdn");
    if (!number.is_string()) {
        unnumbered_.push_back(subscription);
        return;
    }
    auto& records = subscriptionsByNumber_[number.get_ref<const std::string&>()];
    // In store order: a record is mostly registered after those already here.
    auto place = records.end();
    // Walks back from the end to the first record with a lower sequence. With 3, 7, 9 in the list,
    // a record with 8 passes 9, stops at 7 and lands between them. An expired entry also stops the
    // walk.
    while (place != records.begin()) {
        auto before = std::prev(place)->lock();
        if (!before || before->registrationSequence() < subscription->registrationSequence()) break;
        if (before == subscription) return;
        --place;
    }
    records.insert(place, subscription);
}

void EntitiesAggregator::catchUp(platform::ManagedObjectContext& current) {
    // The usual case for repeated lookups: no record waits for a number and none was registered
    // since the last look.
    if (unnumbered_.empty() && current.lastRegistrationSequence() == seenSequence_) return;
    // Taken out before the loop because index() puts a record that still has no number back into
    // unnumbered_, which must not grow while it is being walked.
    auto waiting = std::move(unnumbered_);
    unnumbered_.clear();
    for (auto& weak : waiting)
        if (auto subscription = weak.lock(); subscription && subscription->managedObjectContext().get() == &current)
            index(subscription);
    for (auto& object : current.objectsRegisteredAfter(Subscription::kEntityName, seenSequence_))
        if (auto subscription = std::dynamic_pointer_cast<Subscription>(object)) index(subscription);
    // Set only after the new records are indexed, as the call before it uses the old value as its
    // starting point.
    seenSequence_ = current.lastRegistrationSequence();
}

std::shared_ptr<User> EntitiesAggregator::primaryUserForSubscriptionWithMSISDN(const std::string& msisdn) {
    auto subscription = subscriptionWithMSISDN(msisdn);
    if (!subscription) return nullptr;
    auto users = subscription->userAccounts();
    // A sole user is the primary one whatever the role. From two users on, the owner role decides,
    // and the result is null if none of them has it.
    if (users.size() < 2) return first(users);
    return first(filtered(users, Predicate::format("role == %@", kOwnerRole)));
}

// MARK: - Products

std::shared_ptr<Product> EntitiesAggregator::productWithID(const std::string& productID, const std::string& msisdn) {
    // Through the number's subscription: a fetch would walk the products of every number.
    auto subscription = subscriptionWithMSISDN(msisdn);
    if (!subscription) return nullptr;
    std::shared_ptr<Product> found;
    // There is no early exit: if several products carry the ID, the last one wins, as with back()
    // in findProductWithPredicate.
    for (auto& product : subscription->products())
        if (!product->isDeleted() && product->ID() == productID) found = product;
    return found;
}

std::shared_ptr<Product> EntitiesAggregator::productWithID(const std::string& productID) {
    return findProductWithPredicate(Predicate::format("ID == %@", productID));
}

std::shared_ptr<Product> EntitiesAggregator::findProductWithPredicate(const Predicate::Ptr& predicate) {
    auto products = fetch<Product>(Product::kEntityName, predicate, "ID");
    return products.empty() ? nullptr : products.back();
}

// Offers the products behind the top-up links of a page, in the order of the links'
// NativeSortOrder. Without a number or a matching location the list is empty; without a quotaType
// each type passes.
std::vector<std::shared_ptr<Product>> EntitiesAggregator::loadProductsForScreen(
    const std::string& page, const std::optional<std::string>& quotaType, const std::optional<std::string>& msisdn) {
    std::vector<std::shared_ptr<Product>> offered;
    auto location = first(fetch<Location>(Location::kEntityName,
                                          Predicate::format("Page == %@ AND Position == \"topup\"", page), "Position"));
    if (!location || !msisdn) return offered;
    auto links = location->toMany("Links");
    platform::SortDescriptor::sort(links, {platform::SortDescriptor("NativeSortOrder", true)});
    for (auto& link : links) {
        // The product identifier is the last "="-separated part of the link's service address.
        const std::string serviceURL = link->stringValue("ServiceURL").value_or("");
        const size_t equals = serviceURL.rfind('=');
        // An address ending in "?type=1&id=42" gives "42"; one without "=" is taken whole as the
        // ID.
        const std::string productID = equals == std::string::npos ? serviceURL : serviceURL.substr(equals + 1);
        // Only products held by this number's subscription are offered; a link to another product
        // is skipped.
        auto product = productWithID(productID, *msisdn);
        if (!product) continue;
        if (quotaType && product->quotaType() != quotaType) continue;
        offered.push_back(product);
    }
    return offered;
}

std::vector<std::shared_ptr<Product>> EntitiesAggregator::currentPackagesForSubscription(
    const std::shared_ptr<Subscription>& subscription) {
    std::vector<std::shared_ptr<Product>> packages;
    if (!subscription) return packages;
    const auto type = subscription->SubscriptionType();
    for (auto& product : subscription->products())
        if (type && product->ID() == type) packages.push_back(product);
    return packages;
}

// Rows follow the order of serviceIDs, and each appears once, at its first match. For the IDs A
// and B, a row with only B comes after a row with both, even if it stands earlier in the balance.
std::vector<std::shared_ptr<BalanceDetailRow>> EntitiesAggregator::balanceDetailRowsInSubscription(
    const std::shared_ptr<Subscription>& subscription, const std::vector<std::string>& serviceIDs) {
    std::vector<std::shared_ptr<BalanceDetailRow>> rows;
    auto balance = subscription ? subscription->balance() : nullptr;
    if (!balance) return rows;
    for (auto& id : serviceIDs) {
        for (auto& detail : balance->BalanceDetails()) {
            for (auto& row : detail->balanceDetailRows()) {
                const auto& ids = row->serviceIDs();
                const bool concerns =
                    ids.is_array() && std::find(ids.begin(), ids.end(), platform::Value(id)) != ids.end();
                if (concerns && std::find(rows.begin(), rows.end(), row) == rows.end()) rows.push_back(row);
            }
        }
    }
    return rows;
}

// MARK: - Deletions

void EntitiesAggregator::deleteUserWithSubscriptions(const std::shared_ptr<User>& user) {
    if (!user) return;
    // The person's session ends: no request asked for under it goes ahead any more.
    platform::NetworkSession::moveSessionGenerationOn();
    // Copied while the user still exists; the loop needs the list after the user is deleted.
    auto subscriptions = user->subscriptions();
    user->forgetSecrets();
    // Must come before the deletion, since the records are found through the user's own
    // relationships.
    DataStorage::sharedInstance()->removeRecordsOfUser(user);
    context()->deleteObject(user);
    save();
    const double timeout = static_cast<double>(platform::UserDefaults::standard()->integerForKey(kTokenTimeoutKey));
    for (auto& subscription : subscriptions) {
        // Read after the deletion, because the user who leaves must not count among the others;
        // otherwise a number nobody else holds would stay.
        auto others = subscription->userAccounts();
        if (!others.empty()) {
            for (auto& other : others) {
                other->setPassword(std::string());
                // Puts the expiry a full timeout into the past: with a timeout of 3600 and a
                // present time of 10000 it becomes 6400.
                other->setExpirationDate(platform::Clock::current()->now() - timeout);
            }
        } else {
            removeSubscription(subscription);
        }
    }
    save();
    // Comes last because it looks at which users remain, and its own save then takes in the
    // deletions made above.
    DataStorage::sharedInstance()->endSessionWhenNoUserIsLeft();
}

// The subscription goes whatever users are still linked to it, and the session is left alone even
// if it was the last one.
void EntitiesAggregator::deleteSubscription(const std::shared_ptr<Subscription>& subscription,
                                            const std::shared_ptr<User>&) {
    if (!subscription) return;
    removeSubscription(subscription);
    save();
}

// The records it owns and its number are read from the subscription, so both steps come before its
// deletion. The caller checks for null and schedules the save.
void EntitiesAggregator::removeSubscription(const std::shared_ptr<Subscription>& subscription) {
    DataStorage::sharedInstance()->removeRecordsOfSubscription(subscription);
    if (auto msisdn = subscription->msisdn()) DataStorage::sharedInstance()->removeSubscriptionFromDownloading(*msisdn);
    context()->deleteObject(subscription);
}
