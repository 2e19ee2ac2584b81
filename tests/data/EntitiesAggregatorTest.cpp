/*
 * Exercises the aggregator's look-ups, listings, saves and log-outs against real records in the
 * data layer's context. The fixture's helpers insert users, subscriptions and products and link
 * them, and the aggregator under test works on the same context, so many look-ups here answer from
 * records that were never saved. Where a test cares about commits or rollback it saves explicitly,
 * because the helpers leave their records pending. Two longer tests change records between
 * repeated look-ups by number to show that remembered answers keep up with the store.
 */
#include "data/Balance.h"
#include "data/BalanceDetail.h"
#include "data/BalanceDetailRow.h"
#include "data/EntitiesAggregator.h"
#include "data/Link.h"
#include "data/Location.h"
#include "data/Product.h"
#include "data/ProductQuota.h"
#include "data/Subscription.h"
#include "data/User.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/SecretStore.h"
#include "platform/store/FetchRequest.h"
#include "tests/data/DataLayerTest.h"

using platform::Value;

namespace {

class EntitiesAggregatorTest : public DataLayerTest {
protected:
    // The base set-up runs before the shared aggregator is fetched, so the fixture's own
    // preparation is in place first.
    void SetUp() override {
        DataLayerTest::SetUp();
        query = EntitiesAggregator::shared();
    }

    std::shared_ptr<User> user(const std::string& name, const std::string& role) {
        auto record = insert<User>();
        record->setUserName(name);
        record->setRole(role);
        return record;
    }

    // A null msisdn makes a subscription without a number, and order is what the listing sorts by.
    // The record is linked to its users but stays unsaved, so a caller that needs it stored must
    // save the context.
    std::shared_ptr<Subscription> subscription(const std::optional<std::string>& msisdn, std::int64_t order,
                                               const std::vector<std::shared_ptr<User>>& users = {}) {
        auto record = insert<Subscription>();
        record->setMsisdn(msisdn);
        record->setOrderNumber(order);
        for (auto& u : users) record->addUserAccountsObject(u);
        return record;
    }

    // The product belongs to the subscription through the owner's relation, which is what look-ups
    // by number go through. Leaving quotaType out gives a product that a filter by type does not
    // match.
    std::shared_ptr<Product> product(const std::shared_ptr<Subscription>& owner, const std::string& id,
                                     const std::optional<std::string>& quotaType = std::nullopt) {
        auto record = insert<Product>();
        record->setID(id);
        record->setQuotaType(quotaType);
        owner->addProductsObject(record);
        return record;
    }

    // Counts by a plain fetch instead of asking the aggregator, since listing subscriptions there
    // deletes records as a side effect and would disturb the number being checked.
    size_t count(const std::string& entity) {
        return context()->executeFetchRequest(platform::FetchRequest(entity)).size();
    }

    std::shared_ptr<EntitiesAggregator> query;
};

// A single user is primary whatever the role, so "1" gives the member although its role is USER.
// With several users the OWNER wins even when added second, as in "2". Two users without an owner
// ("3"), no users ("4") and an unknown number ("5") give null.
TEST_F(EntitiesAggregatorTest, ThePrimaryUserIsTheOnlyUserOrTheOwner) {
    auto owner = user("owner", "OWNER");
    auto member = user("member", "USER");
    auto other = user("other", "VIEWER");
    subscription("1", 1, {member});
    subscription("2", 2, {member, owner});
    subscription("3", 3, {member, other});
    subscription("4", 4);
    struct Case {
        const char* msisdn;
        std::shared_ptr<User> expected;
    };
    for (auto& c : std::vector<Case>{{"1", member}, {"2", owner}, {"3", nullptr}, {"4", nullptr}, {"5", nullptr}})
        EXPECT_EQ(query->primaryUserForSubscriptionWithMSISDN(c.msisdn), c.expected) << c.msisdn;
}

// Listing also cleans up: of the five subscriptions, the one with a null number and the one with
// an empty number are deleted by the call to subscriptions(). The other three come back by order
// number 1, 2, 3, though they were inserted as 3, 1, 2.
TEST_F(EntitiesAggregatorTest, SubscriptionsWithoutANumberAreDeletedAndTheRestComeInOrder) {
    auto third = subscription("4520000003", 3);
    subscription(std::nullopt, 0);
    auto first = subscription("4520000001", 1);
    // Has the same order number as the valid second subscription, so the result shows that the
    // blank number, not the position, decides what is dropped.
    subscription("", 2);
    auto second = subscription("4520000002", 2);
    DataStorage::sharedInstance()->saveContext();

    EXPECT_EQ(query->subscriptions(), (std::vector<std::shared_ptr<Subscription>>{first, second, third}));
    DataStorage::sharedInstance()->saveContext();
    EXPECT_EQ(count("Subscription"), 3u);
    EXPECT_EQ(query->subscriptionWithMSISDN("4520000002"), second);
    EXPECT_EQ(query->subscriptionWithMSISDN("4520000009"), nullptr);
}

// The first call creates the user, raises the flag and commits. The second finds the same record,
// leaves the flag alone and still commits what was pending.
TEST_F(EntitiesAggregatorTest, SavingAUserCreatesItOnceAndFlagsTheNewLogOn) {
    auto defaults = platform::UserDefaults::standard();
    auto created = query->saveUserWithUserName("4520000001");
    ASSERT_TRUE(created);
    EXPECT_EQ(created->userName(), "4520000001");
    EXPECT_TRUE(defaults->boolForKey("newSubscriptionSaved"));
    EXPECT_FALSE(context()->hasChanges());

    // The flag is cleared and the role left unsaved before the second call, so a flag set again or
    // a skipped save would both show below.
    defaults->removeObjectForKey("newSubscriptionSaved");
    created->setRole("OWNER");
    EXPECT_EQ(query->saveUserWithUserName("4520000001"), created);
    EXPECT_FALSE(defaults->boolForKey("newSubscriptionSaved"));
    EXPECT_FALSE(context()->hasChanges());  // still saved
    EXPECT_EQ(query->users().size(), 1u);
    EXPECT_EQ(query->ownerUsers(), std::vector<std::shared_ptr<User>>{created});
    EXPECT_EQ(query->userWithUserName("nobody"), nullptr);
}

// Both subscriptions have this user alone, so they go with it, and so do the quotas two levels
// down, behind the products. The password kept in the secret store under the user's name must
// disappear too.
TEST_F(EntitiesAggregatorTest, LoggingOutTheOnlyUserDeletesItsSubscriptionsAndProductQuotas) {
    auto owner = user("owner", "OWNER");
    owner->setPassword(std::string("secret-pw"));
    auto a = subscription("4520000001", 1, {owner});
    auto b = subscription("4520000002", 2, {owner});
    for (auto& s : {a, b}) {
        auto p = product(s, "P-" + *s->msisdn());
        auto q = insert<ProductQuota>();
        p->addProductQuotasObject(q);
    }
    DataStorage::sharedInstance()->saveContext();

    // The log-out commits by itself: no save follows, yet the context has no changes left.
    query->deleteUserWithSubscriptions(owner);
    EXPECT_EQ(count("User"), 0u);
    EXPECT_EQ(count("Subscription"), 0u);
    EXPECT_EQ(count("ProductQuota"), 0u);
    EXPECT_FALSE(context()->hasChanges());
    EXPECT_EQ(platform::SecretStore::shared().get(User::kPasswordService, "owner"), std::nullopt);
}

// A subscription survives as long as another user is linked to it, so the shared one stays and the
// owner's own is deleted. The remaining member is not removed but loses its session: the password
// becomes empty and the expiration date moves into the past.
TEST_F(EntitiesAggregatorTest, LoggingOutOneOfTwoUsersKeepsTheSharedSubscription) {
    platform::UserDefaults::standard()->setInteger("token_timeout", 3600);
    auto owner = user("owner", "OWNER");
    auto member = user("member", "USER");
    member->setPassword(std::string("kept"));
    auto shared = subscription("4520000003", 1, {owner, member});
    auto own = subscription("4520000001", 2, {owner});
    DataStorage::sharedInstance()->saveContext();

    query->deleteUserWithSubscriptions(owner);
    EXPECT_EQ(query->subscriptions(), std::vector<std::shared_ptr<Subscription>>{shared});
    EXPECT_EQ(shared->userAccounts(), std::vector<std::shared_ptr<User>>{member});
    EXPECT_EQ(member->password(), "");
    // With token_timeout at 3600 the date lies one hour back. The exact comparison needs the clock
    // to read the same during the call and here.
    EXPECT_EQ(member->expirationDate(), platform::Clock::current()->now() - 3600);
    // With the owner gone the member is the single user left, so it becomes primary despite its
    // USER role.
    EXPECT_EQ(query->primaryUserForSubscriptionWithMSISDN("4520000003"), member);
}

// Unlike a log-out, this removes the subscription and leaves the user, even one with no
// subscription left.
TEST_F(EntitiesAggregatorTest, DeletingASubscriptionKeepsTheUser) {
    auto owner = user("owner", "OWNER");
    auto s = subscription("4520000001", 1, {owner});
    query->deleteSubscription(s, owner);
    EXPECT_TRUE(query->subscriptions().empty());
    EXPECT_EQ(query->users(), std::vector<std::shared_ptr<User>>{owner});
}

TEST_F(EntitiesAggregatorTest, ProductsAreFoundPerSubscriptionAndOfferedByTheTopUpLocation) {
    auto a = subscription("4520000001", 1);
    auto b = subscription("4520000002", 2);
    // Equals the id of the plan product, which is then the current package. The other subscription
    // has no type and gets an empty list.
    a->setSubscriptionType(std::string("PLAN"));
    auto plan = product(a, "PLAN");
    auto data5 = product(a, "TOPUP_5GB", "DATA");
    auto roam = product(a, "TOPUP_ROAM", "ROAMING");
    auto elsewhere = product(b, "ONLY_B", "DATA");

    auto location = insert<Location>();
    location->setPage(std::string("localdatatopuplist"));
    location->setPosition(std::string("topup"));
    // The links are added out of sequence on purpose: the offered products must follow the native
    // sort order, not the order of insertion.
    auto link = [&](const std::string& url, std::int64_t order) {
        auto l = insert<Link>();
        l->setServiceURL(url);
        l->setNativeSortOrder(order);
        location->addLinksObject(l);
    };
    link("app://service?id=TOPUP_ROAM", 2);
    link("app://service?id=TOPUP_5GB", 1);
    link("app://service?id=ONLY_B", 3);
    // The id is not the first query parameter here, and the product is already named by another
    // link. It is offered a second time, so duplicates are kept.
    link("app://service?x=1&id=TOPUP_5GB", 4);

    using List = std::vector<std::shared_ptr<Product>>;
    // By sort order the links give TOPUP_5GB, TOPUP_ROAM, ONLY_B and TOPUP_5GB. ONLY_B belongs to
    // the other subscription and is skipped, leaving three entries.
    EXPECT_EQ(query->loadProductsForScreen("localdatatopuplist", std::nullopt, "4520000001"),
              (List{data5, roam, data5}));
    EXPECT_EQ(query->loadProductsForScreen("localdatatopuplist", "DATA", "4520000001"), (List{data5, data5}));
    // No location has this page, and the next call has no number; each yields an empty list.
    EXPECT_EQ(query->loadProductsForScreen("roamingdatatopuplist", std::nullopt, "4520000001"), List{});
    EXPECT_EQ(query->loadProductsForScreen("localdatatopuplist", std::nullopt, std::nullopt), List{});

    // With a number the search stays inside that subscription; without one it finds the product
    // under whichever subscription holds it.
    EXPECT_EQ(query->productWithID("ONLY_B", "4520000001"), nullptr);
    EXPECT_EQ(query->productWithID("ONLY_B", "4520000002"), elsewhere);
    EXPECT_EQ(query->productWithID("ONLY_B"), elsewhere);
    EXPECT_EQ(query->currentPackagesForSubscription(a), List{plan});
    EXPECT_EQ(query->currentPackagesForSubscription(b), List{});
}

// The look-ups by number answer from a memo: it must follow the records as they are deleted, renumbered, added,
// saved and replaced by another context's.
TEST_F(EntitiesAggregatorTest, LookUpsByNumberFollowTheRecordsAsTheyChange) {
    auto a = subscription("4520000001", 1);
    auto b = subscription("4520000002", 2);
    auto plan = product(b, "PLAN");
    // These look-ups come before the changes so that the memo already holds answers that could go
    // stale.
    EXPECT_EQ(query->subscriptionWithMSISDN("4520000001"), a);
    EXPECT_EQ(query->subscriptionWithMSISDN("4520000002"), b);
    EXPECT_EQ(query->productWithID("PLAN", "4520000002"), plan);

    a->setMsisdn(std::string("4520000009"));  // renumbered: the old number finds nothing
    EXPECT_EQ(query->subscriptionWithMSISDN("4520000001"), nullptr);
    EXPECT_EQ(query->subscriptionWithMSISDN("4520000009"), a);

    auto later = subscription("4520000001", 3);  // a number that was missing is found once stored
    EXPECT_EQ(query->subscriptionWithMSISDN("4520000001"), later);
    auto twin = subscription("4520000002", 4);  // two of one number: the first in store order
    EXPECT_EQ(query->subscriptionWithMSISDN("4520000002"), b);

    ASSERT_TRUE(context()->save());
    context()->deleteObject(b);  // a deleted record is not answered, saved or not
    EXPECT_EQ(query->subscriptionWithMSISDN("4520000002"), twin);
    // The twin has the same number but no products yet, so the deleted subscription's plan must
    // not be found through it.
    EXPECT_EQ(query->productWithID("PLAN", "4520000002"), nullptr);
    ASSERT_TRUE(context()->save());
    EXPECT_EQ(query->subscriptionWithMSISDN("4520000002"), twin);

    auto moved = product(twin, "PLAN");  // a product found through its own number only
    EXPECT_EQ(query->productWithID("PLAN", "4520000002"), moved);
    EXPECT_EQ(query->productWithID("PLAN", "4520000001"), nullptr);

    // Another context (the store read again): its records are answered, not the memo's.
    auto fresh = platform::ManagedObjectContext::create(context()->persistentStoreCoordinator());
    // The renumbered record was committed earlier, so the new context can read it, as a different
    // object for the same stored row.
    DataStorage::sharedInstance()->setManagedObjectContext(fresh);
    auto again = query->subscriptionWithMSISDN("4520000009");
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, a);
    EXPECT_EQ(again->managedObjectContext(), fresh);
}

// A first log-in asks for every number before its record exists, then makes the records one by one: each
// answer is the store's own (the first record of the number in store order), without the memo going stale.
TEST_F(EntitiesAggregatorTest, NumbersAskedBeforeTheirRecordsExistAreFoundOnceMadeOrNumbered) {
    // The reference answer: a fetch by predicate straight from the context, which bypasses the
    // aggregator and takes the first match.
    auto storeAnswer = [&](const std::string& number) -> std::shared_ptr<Subscription> {
        auto found =
            context()->executeFetchRequest(platform::FetchRequest(Subscription::kEntityName)
                                               .setPredicate(platform::Predicate::format("msisdn == %@", number)));
        return found.empty() ? nullptr : std::dynamic_pointer_cast<Subscription>(found.front());
    };
    const std::vector<std::string> numbers = {"4529100001", "4529100002", "4529100003", "4529100004"};
    // Asks for the four numbers while none exists, so that each miss could be remembered wrongly.
    for (auto& number : numbers) EXPECT_EQ(query->subscriptionWithMSISDN(number), nullptr) << number;

    auto first = subscription(numbers[0], 1);
    EXPECT_EQ(query->subscriptionWithMSISDN(numbers[0]), first);
    EXPECT_EQ(query->subscriptionWithMSISDN(numbers[1]), nullptr);

    auto blank = subscription(std::nullopt, 2);  // made first, numbered after a look-up
    EXPECT_EQ(query->subscriptionWithMSISDN(numbers[1]), nullptr);
    blank->setMsisdn(numbers[1]);
    EXPECT_EQ(query->subscriptionWithMSISDN(numbers[1]), blank);

    // Once both carry the number, the answer must switch from late to early, because early was
    // inserted first.
    auto early = subscription(std::nullopt, 3);  // earlier in store order than `late`, numbered after it
    auto late = subscription(numbers[2], 4);
    EXPECT_EQ(query->subscriptionWithMSISDN(numbers[2]), late);
    early->setMsisdn(numbers[2]);
    EXPECT_EQ(query->subscriptionWithMSISDN(numbers[2]), early);

    // Fixes the state the rollback returns to: four stored records. The new fourth number and the
    // deletion of the first stay pending.
    ASSERT_TRUE(context()->save());
    auto fourth = subscription(numbers[3], 5);
    context()->deleteObject(first);
    for (auto& number : numbers) EXPECT_EQ(query->subscriptionWithMSISDN(number), storeAnswer(number)) << number;
    context()->rollback();  // the deletion and the new record undone
    for (auto& number : numbers) EXPECT_EQ(query->subscriptionWithMSISDN(number), storeAnswer(number)) << number;
    // After the rollback the first number gives the original object again, while the undone record
    // no longer belongs to a context.
    EXPECT_EQ(query->subscriptionWithMSISDN(numbers[0]), first);
    EXPECT_EQ(fourth->managedObjectContext(), nullptr);
}

// Groups follow the order of the ids asked for: ROAM takes both and roam, then PLAN takes fee. The
// row naming both services appears once, under ROAM, and the row without ids is left out.
TEST_F(EntitiesAggregatorTest, DetailRowsComeGroupedByTheFirstServiceThatNamesThem) {
    auto s = subscription("4520000001", 1);
    auto balance = insert<Balance>();
    s->setBalance(balance);
    auto detail = insert<BalanceDetail>();
    balance->addBalanceDetailsObject(detail);
    auto row = [&](Value ids) {
        auto r = insert<BalanceDetailRow>();
        r->setServiceIDs(std::move(ids));
        detail->addBalanceDetailRowsObject(r);
        return r;
    };
    auto fee = row(Value::array({"PLAN"}));
    auto both = row(Value::array({"ROAM", "PLAN"}));
    auto roam = row(Value::array({"ROAM"}));
    row(Value());

    using Rows = std::vector<std::shared_ptr<BalanceDetailRow>>;
    EXPECT_EQ(query->balanceDetailRowsInSubscription(s, {"ROAM", "PLAN"}), (Rows{both, roam, fee}));
    EXPECT_EQ(query->balanceDetailRowsInSubscription(s, {}), Rows{});
}

}  // namespace
