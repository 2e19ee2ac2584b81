#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/Predicate.h"

class BalanceDetailRow;
class Product;
class Subscription;
class User;

// The one place that asks the application store for users, subscriptions and products by their keys, lists
// the subscriptions in display order, finds the user through whom a number is reached, picks the products a
// content location offers, and deletes a logged-out user or a subscription with what goes with it.
// Every operation works on DataStorage's context at the time of the call; the only state is a memo of the
// subscriptions by number, checked against the record itself on every use (a record deleted, moved to another
// number or belonging to another context is passed over) and brought up to date with the records registered since
// it last looked, so that a log-in's replies find their number's records, and a number not stored yet is known to
// be missing, without walking every number's. Main thread only.
class EntitiesAggregator : public platform::Object {
public:
    static constexpr const char* kOwnerRole = "OWNER";
    static constexpr const char* kNewSubscriptionSavedKey = "newSubscriptionSaved";
    static constexpr const char* kTokenTimeoutKey = "token_timeout";

    static std::shared_ptr<EntitiesAggregator> shared();

    // Every record of the entity, in no particular order.
    std::vector<std::shared_ptr<platform::ManagedObject>> getAllEntitiesForEntity(const std::string& entityName);

    std::vector<std::shared_ptr<User>> users();
    std::vector<std::shared_ptr<User>> ownerUsers();
    std::shared_ptr<User> userWithUserName(const std::string& userName);
    std::shared_ptr<User> userWithAccountID(const std::string& accountID);
    // The user of that name (or account id), created when missing; saves in both cases.
    std::shared_ptr<User> saveUserWithUserName(const std::string& userName);
    std::shared_ptr<User> saveUserWithAccountId(const std::string& accountID);

    // Every subscription with a number, ascending by orderNumber; records without a number are deleted.
    std::vector<std::shared_ptr<Subscription>> subscriptions();
    // The first subscription in store order with that number. Numbers are given when a record is made: one given
    // another number in place is found under it once its old number has been asked for.
    std::shared_ptr<Subscription> subscriptionWithMSISDN(const std::string& msisdn);
    // The subscription's only user, else its first user whose role is "OWNER"; none otherwise.
    std::shared_ptr<User> primaryUserForSubscriptionWithMSISDN(const std::string& msisdn);

    // The product of that ID among the products of the number's subscription (the last of them, should there be
    // several).
    std::shared_ptr<Product> productWithID(const std::string& productID, const std::string& msisdn);
    std::shared_ptr<Product> productWithID(const std::string& productID);
    // The last matching product in ascending ID order.
    std::shared_ptr<Product> findProductWithPredicate(const platform::Predicate::Ptr& predicate);
    // The products that the page's "topup" location offers for the number, in the links' order.
    std::vector<std::shared_ptr<Product>> loadProductsForScreen(const std::string& page,
                                                                const std::optional<std::string>& quotaType,
                                                                const std::optional<std::string>& msisdn);
    // The subscription's products whose ID equals its SubscriptionType.
    std::vector<std::shared_ptr<Product>> currentPackagesForSubscription(
        const std::shared_ptr<Subscription>& subscription);
    std::vector<std::shared_ptr<BalanceDetailRow>> balanceDetailRowsInSubscription(
        const std::shared_ptr<Subscription>& subscription, const std::vector<std::string>& serviceIDs);

    // Logs a user out for good: deletes it; the subscriptions others still reach make those users log in
    // again, the rest are deleted with their product quotas. Saves.
    void deleteUserWithSubscriptions(const std::shared_ptr<User>& user);
    // Deletes the subscription with its product quotas; the user argument has no effect. Saves.
    void deleteSubscription(const std::shared_ptr<Subscription>& subscription, const std::shared_ptr<User>& user);

private:
    EntitiesAggregator() = default;
    void removeSubscription(const std::shared_ptr<Subscription>& subscription);
    // Adds the subscription to the memo under its number (the first in store order keeps a number), or to those
    // waiting for a number.
    void index(const std::shared_ptr<Subscription>& subscription);
    // Indexes the records registered since the memo last looked and those that have got their number since.
    void catchUp(platform::ManagedObjectContext& current);

    std::weak_ptr<platform::ManagedObjectContext> indexedContext_;  // the context the memo below is of
    // Every subscription of the context registered up to seenSequence_, by number in store order, or waiting for
    // a number.
    std::unordered_map<std::string, std::vector<std::weak_ptr<Subscription>>> subscriptionsByNumber_;
    std::vector<std::weak_ptr<Subscription>> unnumbered_;
    std::uint64_t seenSequence_ = 0;
};
