/*
 * Makes graphs of managed objects in a context, changes, saves, rolls back or deletes them, and
 * compares the outcome with what the same context or a freshly opened one then shows. Contexts and
 * helpers come from the fixture, and the tests share the file at storePath() between a writing
 * context and a reading one, so a reader proves what reached the file. Tests that loop over cases
 * delete that file first, since leftover records would change their counts. Two record classes are
 * registered when the program starts, and their hooks run in every test that inserts their
 * entities. Whole graphs are compared as text made by two helper functions.
 */
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/SQLiteDatabase.h"
#include "tests/platform/store/StoreTestModel.h"

using namespace platform;
using storetest::makeModel;

namespace {

// How a record class looks: typed properties over the key accessors, and the two hooks.
class Subscription : public ManagedObject {
public:
    // Hands out the object already owned by a shared pointer, as contexts and relationships hold
    // objects that way throughout these tests.
    static std::shared_ptr<Subscription> create() { return std::shared_ptr<Subscription>(new Subscription); }

    // Gives nullopt when the attribute holds none, which is not the same as an empty text.
    // willSave below depends on telling the two apart.
    std::optional<std::string> msisdn() const { return stringValue("msisdn"); }
    void setMsisdn(const std::string& msisdn) { setValue("msisdn", msisdn); }
    // Reads none as 0, so a caller cannot tell a missing number from a stored zero. It also
    // narrows the 64-bit value the accessor is read from to int.
    int orderNumber() const { return static_cast<int>(integerValue("orderNumber").value_or(0)); }
    void setOrderNumber(int number) { setValue("orderNumber", number); }
    std::vector<std::shared_ptr<ManagedObject>> userAccounts() const { return toMany("userAccounts"); }
    // Appends to the end of the list and, through the relationship's inverse, puts this
    // subscription into the user's own "subscriptions" list. Callers therefore set one side only.
    void addUserAccountsObject(const std::shared_ptr<ManagedObject>& user) { addToMany("userAccounts", user); }

    // A plain member and not an attribute of the entity, so it is neither saved nor rolled back.
    // The hooks test reads it to see that one save calls the hook once.
    int willSaveCalls = 0;

protected:
    // Runs as part of insertion, so a subscription inserted by any test here starts with order
    // number 100 until the test sets another. The value goes into the file with the record's first
    // save.
    void awakeFromInsert() override { setOrderNumber(100); }
    // Runs before the rows are written, so what it sets goes into the same save: an msisdn of ""
    // is stored as none, while "0611" stays as it is. After the change msisdn() is nullopt, so a
    // second call would find nothing left to set.
    void willSave() override {
        ++willSaveCalls;
        // Set only when different, so that saving does not loop.
        if (msisdn() && msisdn()->empty()) setValue("msisdn", nullptr);
    }
};
// Constructed before the tests run, which is what lets insertNewObject("Subscription") make this
// class. The text has to equal the entity's name in the model, because the entity name is the link
// between the two.
platform::ClassRegistration<Subscription> subscriptionRegistration("Subscription");

// A record class that numbers its objects itself at insertion, from a count kept in memory and not
// in the file.
class QLocation : public ManagedObject {
public:
    static std::shared_ptr<QLocation> create() { return std::shared_ptr<QLocation>(new QLocation); }
    // One count for the whole process, carried from test to test. The numbers therefore depend on
    // how many objects were inserted earlier, and a test may only expect an orderID above 1000,
    // not an exact one.
    static inline std::int64_t counter = 0;

protected:
    // The count is raised before it is added, so the first object gets 1001 and the second 1002.
    void awakeFromInsert() override { setValue("orderID", 1000 + ++counter); }
};
platform::ClassRegistration<QLocation> qlocationRegistration("QLocation");

// Adds nothing to the base fixture and only gives these tests their suite name. Each call of
// openContext() that the tests make yields a context with objects of its own, even on the same
// file.
class ContextTest : public storetest::StoreTest {};

// Sets each relationship from one side only, some from the owner and some from the member, then
// reads both sides in a second context. An inverse that was kept in memory but not restored from
// the file would show here.
TEST_F(ContextTest, GraphSurvivesReopenWithBothSidesOfEveryRelationship) {
    {
        // The context and all objects made from it live in this block only, so nothing of them
        // remains when the file is opened again below.
        auto context = openContext();
        auto app = context->insertNewObject("AppData");
        auto home = context->insertNewObject("Location");
        home->setValue("Page", "home");
        home->setToOne("RelatedAppData", app);
        for (auto title : {"b", "a", "c"}) {
            auto link = context->insertNewObject("Link");
            link->setValue("Title", title);
            home->addToMany("Links", link);  // order of adding is kept, not the order of the titles
        }
        auto one = context->insertNewObject<Subscription>("Subscription");
        auto two = context->insertNewObject<Subscription>("Subscription");
        one->setMsisdn("0611");
        two->setMsisdn("0622");
        auto alice = context->insertNewObject("User");
        auto bob = context->insertNewObject("User");
        alice->setValue("userName", "alice");
        bob->setValue("userName", "bob");
        one->addUserAccountsObject(alice);
        one->addUserAccountsObject(bob);
        // Alice was given "0611" first through one's list and gets "0622" here through her own.
        // Her list must read back in that order, although its two members were added from
        // different sides.
        alice->addToMany("subscriptions", two);  // from the other side
        auto product = context->insertNewObject("Product");
        auto quota = context->insertNewObject("Quota");
        product->setToOne("subscription", one);
        quota->setToOne("RelatedProduct", product);
        StoreError error;
        ASSERT_TRUE(context->save(&error)) << error.description();
    }
    auto context = openContext();
    auto apps = fetch(*context, "AppData");
    // Asserted and not just expected, because the next lines index element 0, which an empty
    // result does not have.
    ASSERT_EQ(apps.size(), 1u);
    auto locations = apps[0]->toMany("Content");
    ASSERT_EQ(locations.size(), 1u);
    EXPECT_EQ(locations[0]->toOne("RelatedAppData"), apps[0]);
    EXPECT_EQ(strings(locations[0]->toMany("Links"), "Title"), (std::vector<std::string>{"b", "a", "c"}));
    for (auto& link : locations[0]->toMany("Links")) EXPECT_EQ(link->toOne("RelatedLocation"), locations[0]);

    auto one = context->fetch<Subscription>(
        FetchRequest("Subscription").setPredicate(Predicate::format("msisdn == %@", "0611")));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(strings(one[0]->userAccounts(), "userName"), (std::vector<std::string>{"alice", "bob"}));
    auto alice = fetch(*context, "User", Predicate::format("userName == 'alice'"))[0];
    EXPECT_EQ(strings(alice->toMany("subscriptions"), "msisdn"), (std::vector<std::string>{"0611", "0622"}));
    // Nobody added to "products" above: the list exists only as the inverse of the product's
    // to-one, so this checks that a list is rebuilt from its members' side.
    auto product = one[0]->toMany("products");
    ASSERT_EQ(product.size(), 1u);
    EXPECT_EQ(product[0]->toOne("subscription"), one[0]);
    ASSERT_TRUE(product[0]->toOne("RelatedQuota"));
    EXPECT_EQ(product[0]->toOne("RelatedQuota")->toOne("RelatedProduct"), product[0]);
    // Fetching and following relationships in all directions must not mark an object as changed,
    // or the next save would write rows for nothing.
    EXPECT_FALSE(context->hasChanges());
}

// A many-to-many list that only grows from save to save gets rows for its new members; a list changed otherwise since
// its save (a member deleted, now or in an earlier save, or the order changed) is written whole. Each reads back in
// its order, and grows on after being read back; a save that failed leaves no rows behind that a later one counts on.
TEST_F(ContextTest, GrowingListsReadBackInTheirOrder) {
    // Uses at(0), so a number that is not found throws and fails the test, where indexing an empty
    // result would be undefined.
    auto number = [this](ManagedObjectContext& c, const std::string& msisdn) {
        return fetch(c, "Subscription", Predicate::format("msisdn == %@", msisdn)).at(0);
    };
    auto add = [](ManagedObjectContext& c, ManagedObject& user, const std::string& msisdn) {
        auto subscription = c.insertNewObject<Subscription>("Subscription");
        subscription->setMsisdn(msisdn);
        user.addToMany("subscriptions", subscription);
    };
    auto msisdns = [this](ManagedObjectContext& c) {
        auto user = fetch(c, "User").at(0);
        return strings(user->toMany("subscriptions"), "msisdn");
    };
    // One way of changing a user's list that was saved as "0", "1", "2". The list is expected
    // after "3" has been appended and saved as well.
    struct Case {
        const char* name;
        std::function<void(ManagedObjectContext&, ManagedObject&)> change;  // before "3" is added
        std::vector<std::string> expected;
    };
    // The lambdas capture the helpers above by reference, so the helpers have to be declared
    // before this array and outlive it.
    const Case cases[] = {
        {"only grown", [](ManagedObjectContext&, ManagedObject&) {}, {"0", "1", "2", "3"}},
        {"a member deleted",
         [&](ManagedObjectContext& c, ManagedObject&) { c.deleteObject(number(c, "1")); },
         {"0", "2", "3"}},
        {"a member deleted in an earlier save",
         [&](ManagedObjectContext& c, ManagedObject&) {
             // Saved on its own, so that the list's saved state already lacks "1" when "3" is
             // added. The places in the file then have a gap or were written anew, and "3" still
             // has to come last.
             c.deleteObject(number(c, "1"));
             // Inside a lambda a failing ASSERT leaves only the lambda. The test goes on and
             // reports the failure together with whatever follows from it.
             ASSERT_TRUE(c.save());
         },
         {"0", "2", "3"}},
        {"reordered",
         [](ManagedObjectContext&, ManagedObject& user) {
             // Reverses a local copy and hands it back whole: "0", "1", "2" becomes "2", "1", "0",
             // and the later "3" goes after "0".
             auto list = user.toMany("subscriptions");
             std::reverse(list.begin(), list.end());
             user.setToMany("subscriptions", list);
         },
         {"2", "1", "0", "3"}},
        {"grown by a save that failed",
         [&](ManagedObjectContext& c, ManagedObject& user) {
             // "x" stays pending after the refused save and is written by the next one along with
             // "3". If the failed attempt were counted as written, "x" would be missing from the
             // file.
             add(c, user, "x");
             c.persistentStoreCoordinator()->failSavesWith(SQLITE_FULL);
             EXPECT_FALSE(c.save());
             // Zero ends the simulated failure. Without it the save after this change would be
             // refused too.
             c.persistentStoreCoordinator()->failSavesWith(0);
         },
         {"0", "1", "2", "x", "3"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the store's whole directory, so that each case starts from a file without users.
        // fetch(...).at(0) in the helpers relies on there being a single user.
        std::filesystem::remove_all(storePath().parent_path());
        {
            auto context = openContext();
            auto user = context->insertNewObject("User");
            for (auto msisdn : {"0", "1", "2"}) {
                add(*context, *user, msisdn);
                ASSERT_TRUE(context->save());  // one number per save, as a log-in adds them
            }
            // Runs between the three saves of the base list and the addition of "3", so that the
            // last save has to handle both the change and the growth.
            c.change(*context, *user);
            add(*context, *user, "3");
            ASSERT_TRUE(context->save());
            // The list in memory is checked first. If this passes and the reopened one below
            // fails, the fault lies in what was written or read and not in the change itself.
            EXPECT_EQ(msisdns(*context), c.expected);
        }
        auto expected = c.expected;
        EXPECT_EQ(msisdns(*openContext()), expected);
        {
            // Here the list's saved state comes from reading the file, not from a save by this
            // same context, and it must still be possible to append to it. "4" has to land behind
            // everything read back.
            auto context = openContext();
            add(*context, *fetch(*context, "User").at(0), "4");
            ASSERT_TRUE(context->save());
        }
        expected.push_back("4");
        EXPECT_EQ(msisdns(*openContext()), expected);
    }
}

// Lists' rows go in several to a statement: lists longer than one statement's rows, of several owners in one save,
// one of them written whole while another's new rows wait for their statement, read back in their order.
TEST_F(ContextTest, ListsLongerThanAStatementsRowsReadBackInTheirOrderAfterEachSave) {
    // Appends count new subscriptions named prefix0, prefix1 and so on, so the last character
    // group of a number tells its place within its round.
    auto numbers = [](ManagedObjectContext& c, ManagedObject& user, const std::string& prefix, int count) {
        for (int i = 0; i < count; ++i) {
            auto subscription = c.insertNewObject<Subscription>("Subscription");
            subscription->setMsisdn(prefix + std::to_string(i));
            user.addToMany("subscriptions", subscription);
        }
    };
    // Collects each user's numbers in list order, keyed by name so that the order in which users
    // are fetched does not matter. The name is dereferenced without a check, so every user made
    // here must have one.
    auto msisdns = [this](ManagedObjectContext& c) {
        std::map<std::string, std::vector<std::string>> byUser;
        for (auto& user : fetch(c, "User")) {
            auto& list = byUser[*user->stringValue("userName")];
            list = strings(user->toMany("subscriptions"), "msisdn");
            // Each number's own list (its one user) was written with it.
            for (auto& subscription : user->toMany("subscriptions"))
                EXPECT_EQ(strings(subscription->toMany("userAccounts"), "userName"),
                          std::vector<std::string>{*user->stringValue("userName")});
        }
        return byUser;
    };
    std::map<std::string, std::vector<std::string>> expected;
    {
        auto context = openContext();
        auto alice = context->insertNewObject("User");
        alice->setValue("userName", "alice");
        auto bob = context->insertNewObject("User");
        bob->setValue("userName", "bob");
        numbers(*context, *alice, "a", 37);  // two statements' rows and five more
        numbers(*context, *bob, "b", 20);
        ASSERT_TRUE(context->save());
        // Bob's list grows (its new rows wait) while Alice's, reordered, is written whole.
        numbers(*context, *bob, "c", 18);
        // Reversing the 37 entries changes every place but the middle one, so "a36" comes first
        // and "a0" last.
        auto list = alice->toMany("subscriptions");
        std::reverse(list.begin(), list.end());
        alice->setToMany("subscriptions", list);
        ASSERT_TRUE(context->save());
        // Taken from memory and later compared with the file. The checks on sizes and single
        // entries below make sure that this expectation is itself right, so that two equally wrong
        // lists cannot pass.
        expected = msisdns(*context);
    }
    ASSERT_EQ(expected["alice"].size(), 37u);
    EXPECT_EQ(expected["alice"].front(), "a36");
    // Twenty "b" numbers fill places 0 to 19 and the eighteen "c" numbers follow, 38 in all, so
    // the seam lies between places 19 and 20.
    ASSERT_EQ(expected["bob"].size(), 38u);
    EXPECT_EQ(expected["bob"][19], "b19");
    EXPECT_EQ(expected["bob"][20], "c0");
    EXPECT_EQ(msisdns(*openContext()), expected);
}

// Changes records that were read from the file and not made in the same context: a value, a
// reordered list, and a member that passes from one owner to another within a single save.
TEST_F(ContextTest, LaterChangesToSavedRecordsAreWritten) {
    {
        auto context = openContext();
        auto home = context->insertNewObject("Location");
        home->setValue("Page", "home");
        context->insertNewObject("Location")->setValue("Page", "other");
        for (auto title : {"a", "b", "c"}) {
            auto link = context->insertNewObject("Link");
            link->setValue("Title", title);
            link->setToOne("RelatedLocation", home);
        }
        ASSERT_TRUE(context->save());
    }
    {
        auto context = openContext();
        EXPECT_FALSE(context->hasChanges());
        auto home = fetch(*context, "Location", Predicate::format("Page == 'home'")).at(0);
        auto other = fetch(*context, "Location", Predicate::format("Page == 'other'")).at(0);
        // Holds a, b, c in this order, which the indexes below depend on: links[0] is "a",
        // links[1] is "b" and links[2] is "c".
        auto links = home->toMany("Links");
        // Assigning the list drops whatever is not in it, so "b" is without a location until the
        // next line gives it to the other one.
        home->setToMany("Links", {links[2], links[0]});  // reorder, and drop "b"
        other->addToMany("Links", links[1]);
        links[0]->setValue("Title", "a2");
        // "c" moves from place 2 to place 0 but is not counted: a changed place in an owner's list
        // marks the owner as updated and not the member.
        EXPECT_EQ(context->updatedObjects().size(), 4u);  // both locations, "a" and the moved "b"
        ASSERT_TRUE(context->save());
    }
    auto context = openContext();
    auto home = fetch(*context, "Location", Predicate::format("Page == 'home'")).at(0);
    auto other = fetch(*context, "Location", Predicate::format("Page == 'other'")).at(0);
    EXPECT_EQ(strings(home->toMany("Links"), "Title"), (std::vector<std::string>{"c", "a2"}));
    EXPECT_EQ(strings(other->toMany("Links"), "Title"), (std::vector<std::string>{"b"}));
    EXPECT_EQ(other->toMany("Links")[0]->toOne("RelatedLocation"), other);
}

// Deleting every saved record of an entity empties its table in one statement; the records the same save
// inserts, and those of a partial deletion, stay.
TEST_F(ContextTest, DeletionsInOneSaveWithInsertsOfTheSameEntity) {
    // Titles to delete out of a, b and c, and the titles that the location's list must hold
    // afterwards, in order, with the one inserted in the same save at the end.
    struct Case {
        const char* name;
        std::vector<std::string> deleted;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {"every saved record goes", {"a", "b", "c"}, {"new"}},
        {"some go", {"a", "c"}, {"b", "new"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log and shared-memory files are removed along with the database file, so that a case
        // does not begin with anything left from the one before it.
        for (auto suffix : {"", "-wal", "-shm"}) std::filesystem::remove(storePath().string() + suffix);
        {
            auto context = openContext();
            auto home = context->insertNewObject("Location");
            for (auto title : {"a", "b", "c"}) {
                auto link = context->insertNewObject("Link");
                link->setValue("Title", title);
                home->addToMany("Links", link);
            }
            ASSERT_TRUE(context->save());
        }
        {
            auto context = openContext();
            auto home = fetch(*context, "Location").at(0);
            for (auto& title : c.deleted)
                context->deleteObject(fetch(*context, "Link", Predicate::format("Title == %@", title)).at(0));
            // Inserted after the deletions but before the save, so one save carries both. Emptying
            // the table after this row was written would lose it, which the first case would show.
            auto added = context->insertNewObject("Link");
            added->setValue("Title", "new");
            home->addToMany("Links", added);
            ASSERT_TRUE(context->save());
        }
        auto context = openContext();
        EXPECT_EQ(strings(fetch(*context, "Location").at(0)->toMany("Links"), "Title"), c.left);
        // Compares the number of records with the length of the list. A deleted record that left
        // its list but kept its row would be found only here.
        EXPECT_EQ(context->countForFetchRequest(FetchRequest("Link")), c.left.size());
    }
}

// A fetch has to combine the file with what is pending in the context: "kept" is saved and
// changed, "fresh" exists only in memory, and "gone" is still in the file but already deleted
// here.
TEST_F(ContextTest, FetchSeesUnsavedInsertsAndChangesButNotUnsavedDeletions) {
    auto context = openContext();
    auto kept = context->insertNewObject("User");
    kept->setValue("userName", "kept");
    auto gone = context->insertNewObject("User");
    gone->setValue("userName", "gone");
    ASSERT_TRUE(context->save());

    auto fresh = context->insertNewObject("User");
    fresh->setValue("userName", "fresh");
    kept->setValue("role", "OWNER");
    ASSERT_TRUE(context->deleteObject(gone));
    EXPECT_TRUE(gone->isDeleted());

    EXPECT_EQ(strings(fetch(*context, "User"), "userName"), (std::vector<std::string>{"kept", "fresh"}));
    // The saved row has no role, so a predicate tested against the file alone would miss this
    // user. It has to see the unsaved value.
    EXPECT_EQ(fetch(*context, "User", Predicate::format("role == %@", "OWNER")), (std::vector{kept}));
    // Three users were made and one deletion is pending, so the count is 2. Counting must follow
    // the same rules as fetching.
    EXPECT_EQ(context->countForFetchRequest(FetchRequest("User")), 2u);

    // One object per record: fetching the same record twice gives the same object.
    auto first = fetch(*context, "User", Predicate::format("userName == %@", "kept"));
    auto second = fetch(*context, "User", Predicate::format("userName == %@", "kept"));
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], second[0]);
    EXPECT_EQ(first[0], kept);
}

TEST_F(ContextTest, SortLimitAndSubentityCounts) {
    auto context = openContext();
    // Holds a missing key and a tie on purpose: the pair with key 2 is listed as "b2" before "b1",
    // so insertion order and title order give different results.
    std::vector<std::pair<Value, std::string>> rows = {{3, "c"}, {nullptr, "none"}, {1, "a"}, {2, "b2"}, {2, "b1"}};
    for (auto& [order, title] : rows) {
        auto link = context->insertNewObject("Link");
        link->setValue("NativeSortOrder", order);
        link->setValue("Title", title);
    }
    FetchRequest request("Link");
    request.setSortDescriptors({SortDescriptor("NativeSortOrder")});
    // None first; equal keys keep insertion order.
    EXPECT_EQ(strings(context->executeFetchRequest(request), "Title"),
              (std::vector<std::string>{"none", "a", "b2", "b1", "c"}));
    // Descending by number, then ascending by title, gives c, b1, b2, a, none. The limit of 3
    // keeps the first three, so it has to be applied after sorting and not to the rows as they
    // come.
    request.setSortDescriptors({SortDescriptor("NativeSortOrder", false), SortDescriptor("Title")});
    request.setFetchLimit(3);
    EXPECT_EQ(strings(context->executeFetchRequest(request), "Title"), (std::vector<std::string>{"c", "b1", "b2"}));

    // Texts in code-point order: capitals before small letters, accented letters after both.
    for (auto page : {"b", "\xC3\xA9", "B", "a"}) context->insertNewObject("Location")->setValue("Page", page);
    EXPECT_EQ(strings(context->executeFetchRequest(
                          FetchRequest("Location").setSortDescriptors({SortDescriptor("Page")})),
                      "Page"),
              (std::vector<std::string>{"B", "a", "b", "\xC3\xA9"}));

    context->insertNewObject("QLocation");
    context->insertNewObject("QLink");
    context->insertNewObject("QLink");
    // One QLocation and two QLinks make 3 for either ancestor entity. With subentities left out
    // the ancestor has no records of its own and counts 0, while QLink still counts its 2.
    EXPECT_EQ(context->countForFetchRequest(FetchRequest("OrderedEntity")), 3u);
    EXPECT_EQ(context->countForFetchRequest(FetchRequest("BaseEntity")), 3u);
    EXPECT_EQ(context->countForFetchRequest(FetchRequest("OrderedEntity").setIncludesSubentities(false)), 0u);
    EXPECT_EQ(context->countForFetchRequest(FetchRequest("QLink").setIncludesSubentities(false)), 2u);
    StoreError error;
    // Fetching an unknown entity reports through the error and returns an empty list. Inserting
    // one throws instead, as a later test expects.
    EXPECT_TRUE(context->executeFetchRequest(FetchRequest("Nothing"), &error).empty());
    EXPECT_NE(error.code, 0);
}

// Walks through one-to-many, one-to-one and many-to-many relationships without any save, so all of
// it concerns how the objects in memory keep both sides in step.
TEST_F(ContextTest, SettingOneSideKeepsTheInverse) {
    auto context = openContext();
    auto home = context->insertNewObject("Location");
    auto other = context->insertNewObject("Location");
    auto link = context->insertNewObject("Link");

    // One-to-many: moving the child moves it out of its first owner.
    link->setToOne("RelatedLocation", home);
    EXPECT_TRUE(home->toManyContains("Links", *link));
    // The link is still in home's list at this point. Adding it here must also take it out there,
    // since its to-one can name a single location.
    other->addToMany("Links", link);
    EXPECT_EQ(link->toOne("RelatedLocation"), other);
    EXPECT_EQ(home->toManyCount("Links"), 0u);
    link->setToOne("RelatedLocation", nullptr);
    EXPECT_EQ(other->toManyCount("Links"), 0u);

    // One-to-one: taking a partner leaves its previous partner empty.
    auto p1 = context->insertNewObject("Product");
    auto p2 = context->insertNewObject("Product");
    auto quota = context->insertNewObject("Quota");
    p1->setToOne("RelatedQuota", quota);
    // The quota is already p1's partner. Giving it to p2 has to clear p1's side too, or two
    // products would claim the same quota.
    p2->setToOne("RelatedQuota", quota);
    EXPECT_EQ(quota->toOne("RelatedProduct"), p2);
    EXPECT_EQ(p1->toOne("RelatedQuota"), nullptr);

    // Many-to-many, removal from either side.
    auto s = context->insertNewObject("Subscription");
    auto u = context->insertNewObject("User");
    s->addToMany("userAccounts", u);
    EXPECT_TRUE(u->toManyContains("subscriptions", *s));
    u->removeFromMany("subscriptions", s);
    EXPECT_EQ(s->toManyCount("userAccounts"), 0u);

    // Replacing a whole to-many in a given order.
    auto l1 = context->insertNewObject("Link"), l2 = context->insertNewObject("Link"),
         l3 = context->insertNewObject("Link");
    // The second assignment keeps l1 but moves it behind l3, and leaves out l2, whose to-one must
    // then be cleared. Neither call may leave l1 in the list twice.
    home->setToMany("Links", {l1, l2});
    home->setToMany("Links", {l3, l1});
    EXPECT_EQ(home->toMany("Links"), (std::vector{l3, l1}));
    EXPECT_EQ(l2->toOne("RelatedLocation"), nullptr);
    EXPECT_EQ(l3->toOne("RelatedLocation"), home);

    // RelatedAppData accepts an AppData and not a Link. Such misuse throws at once, unlike a
    // refused deletion or a failed save, which return false with an error.
    EXPECT_THROW(home->setToOne("RelatedAppData", link), Exception);  // wrong destination entity
    EXPECT_THROW(home->value("NoSuchKey"), Exception);
}

// Goes through the three delete rules in turn. Relationships change as soon as deleteObject
// returns, so the checks before each save already see the result.
TEST_F(ContextTest, DeleteRulesAndImmediateRemovalFromRelationships) {
    auto context = openContext();
    auto sub = context->insertNewObject("Subscription");
    auto user = context->insertNewObject("User");
    auto product = context->insertNewObject("Product");
    auto quota = context->insertNewObject("Quota");
    sub->addToMany("userAccounts", user);
    sub->addToMany("products", product);
    product->setToOne("RelatedQuota", quota);
    ASSERT_TRUE(context->save());

    // Nullify: the user leaves the subscription at once, before any save.
    ASSERT_TRUE(context->deleteObject(user));
    EXPECT_EQ(sub->toManyCount("userAccounts"), 0u);
    // Cascade: the products go with the subscription; the quota (nullify) stays, without its product.
    ASSERT_TRUE(context->deleteObject(sub));
    EXPECT_TRUE(product->isDeleted());
    EXPECT_EQ(quota->toOne("RelatedProduct"), nullptr);
    EXPECT_FALSE(quota->isDeleted());
    ASSERT_TRUE(context->save());
    // After the save the deleted object is cut off from its context, although the test's own
    // pointer keeps it alive.
    EXPECT_EQ(sub->managedObjectContext(), nullptr);

    // Deny: a location with links may not be deleted while they are there.
    auto location = context->insertNewObject("QLocation");
    auto link = context->insertNewObject("QLink");
    link->setToOne("location", location);
    StoreError error;
    // A refusal has to leave everything as it was: the location is not marked deleted and still
    // holds its link, as the checks after it confirm.
    EXPECT_FALSE(context->deleteObject(location, &error));
    EXPECT_EQ(error.code, 1600);
    EXPECT_FALSE(location->isDeleted());
    EXPECT_EQ(location->toManyCount("qxlink"), 1u);
    // Deleting the link empties the location's list at once, so the deletion that was refused a
    // moment ago is now allowed, with no save in between.
    ASSERT_TRUE(context->deleteObject(link));
    EXPECT_TRUE(context->deleteObject(location));
    ASSERT_TRUE(context->save());

    // Confirms in the file what was seen in memory: the entities deleted above have no rows left,
    // and the quota remains with its reference to the deleted product cleared.
    auto reopened = openContext();
    for (auto entity : {"Subscription", "User", "Product", "QLocation", "QLink"})
        EXPECT_EQ(reopened->countForFetchRequest(FetchRequest(entity)), 0u) << entity;
    auto quotas = fetch(*reopened, "Quota");
    ASSERT_EQ(quotas.size(), 1u);
    EXPECT_EQ(quotas[0]->toOne("RelatedProduct"), nullptr);
}

// The graph as text: every registered object in order, its values, its relationships and whether it is deleted.
std::string describeGraph(ManagedObjectContext& context) {
    std::string text;
    // Labels an object by its entity and its title or page, and gives "-" for no object, so that
    // an empty to-one also shows in the text.
    auto name = [](const std::shared_ptr<ManagedObject>& o) {
        return o ? o->entity().name() + ":" + o->value(o->entity().name() == "Link" ? "Title" : "Page").dump() : "-";
    };
    for (auto& o : context.registeredObjects()) {
        const auto& entity = o->entity().name();
        // Only the three entities these tests build are described. Others are passed over because
        // the label helper would ask them for a page.
        if (entity != "Location" && entity != "Link" && entity != "AppData") continue;
        // A deleted object stays registered until the save, so it still gets its line, marked as
        // deleted. This lets two ways of deleting be compared object by object.
        text += (entity == "AppData" ? std::string("AppData") : name(o)) + (o->isDeleted() ? " deleted" : "");
        if (entity == "Link") text += " in " + name(o->toOne("RelatedLocation"));
        if (entity == "Location") {
            text += " of " + std::string(o->toOne("RelatedAppData") ? "AppData" : "-") + " holds";
            for (auto& link : o->toMany("Links")) text += " " + name(link);
        }
        if (entity == "AppData") text += " holds " + std::to_string(o->toManyCount("Content"));
        text += "\n";
    }
    return text;
}

// Locations (held by an AppData, which nullifies) and their links (which they cascade to), deleted together or
// one after another, end the same; rollback brings back what was saved, values changed after deletion included.
TEST_F(ContextTest, DeletingObjectsTogetherEndsAsDeletingThemOneByOne) {
    // Returns a saved graph of 13 objects: one AppData, three locations and three links in each.
    // It uses EXPECT for the save because ASSERT cannot be used in a function that returns a
    // value.
    auto build = [this] {
        std::filesystem::remove(storePath());
        auto context = openContext();
        auto app = context->insertNewObject("AppData");
        for (int l = 0; l < 3; ++l) {
            auto location = context->insertNewObject("Location");
            location->setValue("Page", "page " + std::to_string(l));
            app->addToMany("Content", location);
            for (int k = 0; k < 3; ++k) {
                auto link = context->insertNewObject("Link");
                link->setValue("Title", "link " + std::to_string(l) + "." + std::to_string(k));
                location->addToMany("Links", link);
            }
        }
        EXPECT_TRUE(context->save());
        return context;
    };
    // Lists eight objects to delete: all three locations and the first five of the nine links.
    // With locations first, the links have already gone by cascade when their own turn comes, so
    // deleting an object twice has to be harmless.
    auto victims = [](ManagedObjectContext& context, bool linksFirst) {
        auto locations = context.executeFetchRequest(FetchRequest("Location"));
        auto links = context.executeFetchRequest(FetchRequest("Link"));
        links.resize(5);  // some links go by their own deletion, the others with their locations
        // One list is copied and the other appended to it, so linksFirst decides only the order.
        // Both orders name the same objects.
        auto all = linksFirst ? links : locations;
        auto& rest = linksFirst ? locations : links;
        all.insert(all.end(), rest.begin(), rest.end());
        return all;
    };
    for (bool linksFirst : {false, true}) {
        SCOPED_TRACE(linksFirst ? "links first" : "locations first");
        // The first graph is deleted object by object and serves as the model for the second,
        // equal graph, which is deleted in one call. Its text before deletion is also what
        // rollback must restore later.
        auto one = build();
        const auto saved = describeGraph(*one);
        for (auto& o : victims(*one, linksFirst)) ASSERT_TRUE(one->deleteObject(o));
        const auto expected = describeGraph(*one);
        const auto expectedDeleted = one->deletedObjects().size();

        auto together = build();
        auto objects = victims(*together, linksFirst);
        ASSERT_TRUE(together->deleteObjects(objects));
        EXPECT_EQ(describeGraph(*together), expected);
        EXPECT_EQ(together->deletedObjects().size(), expectedDeleted);
        // Deleted locations and links do not count as updated, even though their relationships
        // changed on the way.
        EXPECT_EQ(together->updatedObjects().size(), 1u);  // the AppData, which lost its locations

        // A deleted object's value changed after its deletion still rolls back to the saved one.
        objects.back()->setValue(linksFirst ? "Page" : "Title", "changed after deletion");
        together->rollback();
        EXPECT_EQ(describeGraph(*together), saved);
        EXPECT_FALSE(together->hasChanges());

        // Uses the same pointers after the rollback, so this also shows that restored objects are
        // fully usable and can be deleted again, this time for good.
        ASSERT_TRUE(together->deleteObjects(objects));
        ASSERT_TRUE(together->save());
        auto reopened = openContext();
        EXPECT_EQ(reopened->countForFetchRequest(FetchRequest("Location")), 0u);
        EXPECT_EQ(reopened->countForFetchRequest(FetchRequest("Link")), 0u);
        auto apps = fetch(*reopened, "AppData");
        // The AppData only loses its locations and is not deleted with them, so one record must
        // remain, with an empty list.
        ASSERT_EQ(apps.size(), 1u);
        EXPECT_EQ(apps[0]->toManyCount("Content"), 0u);
    }
}

// Where a Deny rule holds, the order decides, as one by one: a location listed before its link is refused, the
// link goes; listed after it, both go.
TEST_F(ContextTest, DeletingObjectsTogetherKeepsTheDenyRuleInOrder) {
    // Both rounds use one context, and each ends with its location and link gone, so the second
    // starts without leftovers from the first.
    auto context = openContext();
    for (bool locationFirst : {true, false}) {
        auto location = context->insertNewObject("QLocation");
        auto link = context->insertNewObject("QLink");
        link->setToOne("location", location);
        ASSERT_TRUE(context->save());
        StoreError error;
        auto objects = locationFirst ? std::vector{location, link} : std::vector{link, location};
        // With the location first the call returns false, yet the link listed after it is deleted
        // all the same. A false result therefore does not mean that nothing was changed.
        EXPECT_EQ(context->deleteObjects(objects, &error), !locationFirst);
        EXPECT_EQ(error.code, locationFirst ? 1600 : 0);
        EXPECT_EQ(location->isDeleted(), !locationFirst);
        EXPECT_TRUE(link->isDeleted());
        ASSERT_TRUE(context->save());
        // Only the refused location remains from this round. Its link is gone and saved by now, so
        // the rule no longer holds it back.
        if (locationFirst) {
            ASSERT_TRUE(context->deleteObject(location));
        }
        ASSERT_TRUE(context->save());
    }
    EXPECT_EQ(context->countForFetchRequest(FetchRequest("QLocation")), 0u);
}

// An object has a temporary identifier until its first save and a permanent one afterwards. Code
// that keeps an identifier across that save has to ask the object for it again.
TEST_F(ContextTest, ObjectIdentifiersBecomePermanentAtSave) {
    auto context = openContext();
    auto user = context->insertNewObject("User");
    // A copy taken before the save. It does not follow the object when the object receives its
    // permanent identifier.
    auto temporary = user->objectID();
    EXPECT_TRUE(temporary.isTemporaryID());
    EXPECT_EQ(context->objectRegisteredForID(temporary), user);
    ASSERT_TRUE(context->save());
    auto permanent = user->objectID();
    EXPECT_FALSE(permanent.isTemporaryID());
    EXPECT_EQ(context->existingObjectWithID(permanent), user);
    // The text form has to carry everything that makes up an identifier, since the comparison is
    // with the whole identifier and not with its key alone.
    EXPECT_EQ(ObjectID::fromURIRepresentation(permanent.uriRepresentation()), permanent);

    auto other = openContext();
    auto again = other->existingObjectWithID(permanent);
    ASSERT_TRUE(again);
    EXPECT_NE(again, user);  // another context has its own object for the record
    EXPECT_EQ(again->objectID(), permanent);
    // The record's key under another entity, another store or as a temporary key names no object.
    EXPECT_EQ(context->objectRegisteredForID(ObjectID("Product", permanent.key(), false, permanent.storeIdentifier())),
              nullptr);
    EXPECT_EQ(context->objectRegisteredForID(ObjectID("User", permanent.key(), false, "ANOTHERSTORE")), nullptr);
    EXPECT_EQ(context->objectRegisteredForID(ObjectID("User", permanent.key(), true)), nullptr);

    // The deletion is not saved, so the row is still in the file. Both lookups must nevertheless
    // report the object as missing, and the one that takes an error fills it in.
    ASSERT_TRUE(context->deleteObject(user));
    StoreError error;
    EXPECT_EQ(context->objectRegisteredForID(permanent), nullptr);
    EXPECT_EQ(context->existingObjectWithID(permanent, &error), nullptr);
    EXPECT_EQ(error.code, 133000);
}

// Mixes each kind of pending change in one context: values set once and twice, an insertion, a
// grown list and a deletion. One rollback has to undo them together.
TEST_F(ContextTest, RollbackRestoresTheSavedState) {
    auto context = openContext();
    auto home = context->insertNewObject("Location");
    home->setValue("Page", "home");
    auto link = context->insertNewObject("Link");
    link->setToOne("RelatedLocation", home);
    ASSERT_TRUE(context->save());
    EXPECT_FALSE(context->hasChanges());

    // A value changed twice comes back as saved, and so does one that was empty when saved.
    home->setValue("Page", "changed");
    // Changed a second time on purpose: rollback must return to "home", the saved value, and not
    // to "changed", the value before the last change.
    home->setValue("Page", "changed again");
    link->setValue("Title", "a title");
    auto extra = context->insertNewObject("Link");
    home->addToMany("Links", extra);
    ASSERT_TRUE(context->deleteObject(link));
    EXPECT_TRUE(context->hasChanges());

    context->rollback();
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(home->stringValue("Page"), "home");
    EXPECT_TRUE(link->value("Title").is_null());
    // The deleted link has to come back to its place in the list and the new one has to leave it,
    // so the list is compared whole and not only by its length.
    EXPECT_EQ(home->toMany("Links"), (std::vector{link}));
    EXPECT_EQ(link->toOne("RelatedLocation"), home);
    EXPECT_FALSE(link->isDeleted());
    // An object that was never saved has no state to return to, so rollback takes it out of the
    // context. The test's pointer to it stays valid.
    EXPECT_EQ(extra->managedObjectContext(), nullptr);
    EXPECT_EQ(context->countForFetchRequest(FetchRequest("Link")), 1u);

    // Setting a value to what it already is, is no change.
    home->setValue("Page", "home");
    EXPECT_FALSE(context->hasChanges());
}

// The whole graph of locations and links as text: each location's page, its place in its owner's list and its
// links in order, each link's title and location.
std::string graphInOrder(ManagedObjectContext& context) {
    // Locations and links are fetched sorted by page and title, so the text does not depend on the
    // order of fetching. The order within an owner's list is left as it is, because that is what
    // the tests compare.
    std::string text;
    FetchRequest apps("AppData");
    for (auto& app : context.executeFetchRequest(apps)) {
        text += "app:";
        for (auto& location : app->toMany("Content")) text += " " + location->stringValue("Page").value_or("?");
        text += "\n";
    }
    FetchRequest locations("Location");
    locations.setSortDescriptors({SortDescriptor("Page")});
    for (auto& location : context.executeFetchRequest(locations)) {
        text += location->stringValue("Page").value_or("?") + " in " +
                (location->toOne("RelatedAppData") ? "app" : "none") + ":";
        // A link is followed by a "back to" note only when its own to-one disagrees with the list
        // it was found in. Broken inverses thus make the text differ from a sound graph's.
        for (auto& link : location->toMany("Links")) {
            auto back = link->toOne("RelatedLocation");
            text += " " + link->stringValue("Title").value_or("?") +
                    (back == location ? "" : "(back to " + (back ? *back->stringValue("Page") : "none") + ")");
        }
        text += "\n";
    }
    // Links are listed once more on their own, because one without a location appears in no list
    // above and would otherwise be missing from the text.
    FetchRequest links("Link");
    links.setSortDescriptors({SortDescriptor("Title")});
    for (auto& link : context.executeFetchRequest(links)) {
        auto location = link->toOne("RelatedLocation");
        text += link->stringValue("Title").value_or("?") + " at " +
                (location ? location->stringValue("Page").value_or("?") : "none") + "\n";
    }
    return text;
}

// Saved: an app holding "home" and "other", "home" holding links a, b, c.
void makeSavedGraph(ManagedObjectContext& context) {
    // Saves three locations, the last of them "third". The changes below name these pages and
    // titles and index the app's list 0 to 2, so a change here has to be matched there.
    auto app = context.insertNewObject("AppData");
    for (auto page : {"home", "other", "third"}) {
        auto location = context.insertNewObject("Location");
        location->setValue("Page", page);
        app->addToMany("Content", location);
    }
    // Relies on the fetch returning the first inserted location first, which is "home". All three
    // links go to it, and the other locations start empty.
    auto home = context.executeFetchRequest(FetchRequest("Location")).at(0);
    for (auto title : {"a", "b", "c"}) {
        auto link = context.insertNewObject("Link");
        link->setValue("Title", title);
        home->addToMany("Links", link);
    }
    ASSERT_TRUE(context.save());
}

// One step applied to the graph of makeSavedGraph. It has to leave the graph visibly different, as
// the rollback test checks, and in a state that can be saved, as the test after that needs.
struct GraphChange {
    const char* name;
    std::function<void(ManagedObjectContext&)> change;
};

// Finds by the current, unsaved values: once "home" is renamed to "home2", a search for "home"
// throws from at(0). The changes below therefore look objects up before they alter the searched
// value.
std::shared_ptr<ManagedObject> objectWhere(ManagedObjectContext& context, const char* entity, const char* key,
                                           const char* value) {
    FetchRequest request(entity);
    request.setPredicate(Predicate::format("%K == %@", key, value));
    return context.executeFetchRequest(request).at(0);
}

// Changes of values, to-ones, lists and deletions in several orders, each on a freshly saved graph.
const std::vector<GraphChange> kGraphChanges = {
    {"a list reordered, then a value of its owner",
     [](ManagedObjectContext& c) {
         // The links go from a, b, c to c, a, b before the page changes, so the location has a
         // changed list and then a changed value to be kept in one saved state.
         auto home = objectWhere(c, "Location", "Page", "home");
         auto links = home->toMany("Links");
         home->setToMany("Links", {links[2], links[0], links[1]});
         home->setValue("Page", "home2");
     }},
    {"a member moved to another owner, then its first owner deleted",
     [](ManagedObjectContext& c) {
         // The order matters: "b" has left "home" before the deletion cascades, so only "a" and
         // "c" go with it and "b" survives at "other".
         objectWhere(c, "Location", "Page", "other")->addToMany("Links", objectWhere(c, "Link", "Title", "b"));
         ASSERT_TRUE(c.deleteObject(objectWhere(c, "Location", "Page", "home")));
     }},
    {"a value changed, the object deleted, its value changed again",
     [](ManagedObjectContext& c) {
         // The title passes from "a" to "a2", and to "a3" when the link is already deleted.
         // Rollback has to give "a" again, not either of the later ones.
         auto a = objectWhere(c, "Link", "Title", "a");
         a->setValue("Title", "a2");
         ASSERT_TRUE(c.deleteObject(a));
         a->setValue("Title", "a3");
     }},
    {"a member taken out and put back at the end, then a value of the owner",
     [](ManagedObjectContext& c) {
         // Taking "a" out and adding it again leaves the same members in another order, b, c, a,
         // so comparing members without their places would miss the change.
         auto home = objectWhere(c, "Location", "Page", "home");
         auto a = objectWhere(c, "Link", "Title", "a");
         home->removeFromMany("Links", a);
         home->addToMany("Links", a);
         home->setValue("Position", "top");
     }},
    {"a to-one cleared, set elsewhere, set back",
     [](ManagedObjectContext& c) {
         // The link ends at the location where it began, but as its last member: a, c, b. Its
         // to-one equals the saved value while its owner's list does not.
         auto b = objectWhere(c, "Link", "Title", "b");
         b->setToOne("RelatedLocation", nullptr);
         b->setToOne("RelatedLocation", objectWhere(c, "Location", "Page", "other"));
         b->setToOne("RelatedLocation", objectWhere(c, "Location", "Page", "home"));
     }},
    {"an owner deleted together with a member and a new member, the app's list reordered",
     [](ManagedObjectContext& c) {
         // The new link is inserted and deleted within the same pending changes, so it must never
         // reach the file. "b" and "c" are not named in the deletion and go by cascade.
         auto home = objectWhere(c, "Location", "Page", "home");
         auto fresh = c.insertNewObject("Link");
         fresh->setValue("Title", "new");
         home->addToMany("Links", fresh);
         auto app = c.executeFetchRequest(FetchRequest("AppData")).at(0);
         auto content = app->toMany("Content");
         app->setToMany("Content", {content[2], content[1], content[0]});
         ASSERT_TRUE(c.deleteObjects({home, objectWhere(c, "Link", "Title", "a")}));
     }},
    {"owners given members while their own places change",
     [](ManagedObjectContext& c) {
         // "other" gains a new link and "third" takes "c" from "home", while the app's list turns
         // to other, third, home. The same locations are thus owners with changed lists and
         // members with changed places.
         auto other = objectWhere(c, "Location", "Page", "other");
         auto fresh = c.insertNewObject("Link");
         fresh->setValue("Title", "new");
         other->addToMany("Links", fresh);
         objectWhere(c, "Location", "Page", "third")->addToMany("Links", objectWhere(c, "Link", "Title", "c"));
         auto app = c.executeFetchRequest(FetchRequest("AppData")).at(0);
         auto content = app->toMany("Content");
         app->setToMany("Content", {content[1], content[2], content[0]});
     }},
};

TEST_F(ContextTest, RollbackAfterChangesInAnyOrderRestoresTheSavedGraph) {
    for (auto& change : kGraphChanges) {
        SCOPED_TRACE(change.name);
        std::filesystem::remove_all(storePath().parent_path());
        auto context = openContext();
        makeSavedGraph(*context);
        const auto saved = graphInOrder(*context);
        change.change(*context);
        // Makes sure the change did something. Without this a change without effect would let the
        // rollback checks pass for nothing.
        EXPECT_NE(graphInOrder(*context), saved);
        context->rollback();
        EXPECT_FALSE(context->hasChanges());
        EXPECT_EQ(graphInOrder(*context), saved);
        // Lets go of the context before the file is opened again. Nothing was saved after the
        // first graph, so the file has to hold exactly that.
        context.reset();
        EXPECT_EQ(graphInOrder(*openContext()), saved);
    }
}

// What a save writes reads back as it was in memory, whether an object's own row changed or only lists that hold
// it or that it holds (members keep their places in their owners' lists).
TEST_F(ContextTest, SavedChangesReadBackAsTheyWereInMemory) {
    // Runs the same changes as the rollback test but saves them, so a change added to the list is
    // covered both ways.
    for (auto& change : kGraphChanges) {
        SCOPED_TRACE(change.name);
        std::filesystem::remove_all(storePath().parent_path());
        auto context = openContext();
        makeSavedGraph(*context);
        change.change(*context);
        ASSERT_TRUE(context->save());
        const auto changed = graphInOrder(*context);
        // A second round of changes on the saved ones: the objects now hold saved state of the first round.
        auto app = context->executeFetchRequest(FetchRequest("AppData")).at(0);
        auto content = app->toMany("Content");
        // Reversing shows in the text only with two or more locations. The two changes that delete
        // "home" still leave "other" and "third", so the inequality at the end holds for each
        // change.
        std::reverse(content.begin(), content.end());
        app->setToMany("Content", content);
        ASSERT_TRUE(context->save());
        const auto reordered = graphInOrder(*context);
        context.reset();
        auto reopened = openContext();
        // Only the second round is read from the file. It contains the first round's links and
        // values as well, so an error in either save would show.
        EXPECT_EQ(graphInOrder(*reopened), reordered);
        EXPECT_NE(reordered, changed);
    }
}

// Objects are found by their identifiers through inserts, saves that make the identifiers permanent, and deletions
// of many of them.
TEST_F(ContextTest, RegistryFindsEveryObjectByItsIdentifierThroughSavesAndDeletions) {
    // Uses 700 objects, so that lookups run over a large registry while its identifiers are
    // replaced and many of its entries removed.
    auto context = openContext();
    std::vector<std::shared_ptr<ManagedObject>> links;
    std::vector<ObjectID> temporary;
    for (int i = 0; i < 700; ++i) {
        links.push_back(context->insertNewObject("Link"));
        links.back()->setValue("NativeSortOrder", i);
        temporary.push_back(links.back()->objectID());
    }
    for (std::size_t i = 0; i < links.size(); ++i) EXPECT_EQ(context->objectRegisteredForID(temporary[i]), links[i]);
    ASSERT_TRUE(context->save());
    // After the save the temporary identifiers must find nothing and the permanent ones the very
    // same objects. An entry left under an old identifier would fail the first check.
    for (std::size_t i = 0; i < links.size(); ++i) {
        EXPECT_EQ(context->objectRegisteredForID(temporary[i]), nullptr);
        EXPECT_EQ(context->objectRegisteredForID(links[i]->objectID()), links[i]);
    }
    std::vector<std::shared_ptr<ManagedObject>> doomed;
    // Takes the indexes 0, 3, 6 up to 699, which makes 234 of 700 and leaves 466. The objects
    // removed are spread among those that stay, which must remain findable.
    for (std::size_t i = 0; i < links.size(); i += 3) doomed.push_back(links[i]);
    ASSERT_TRUE(context->deleteObjects(doomed));
    ASSERT_TRUE(context->save());
    // Asks the deleted objects for their identifiers too, which is possible because the links
    // vector still holds them after the save.
    for (std::size_t i = 0; i < links.size(); ++i) {
        auto found = context->objectRegisteredForID(links[i]->objectID());
        EXPECT_EQ(found, i % 3 == 0 ? nullptr : links[i]) << i;
    }
    EXPECT_EQ(context->registeredObjects().size(), links.size() - doomed.size());
    EXPECT_EQ(context->countForFetchRequest(FetchRequest("Link")), links.size() - doomed.size());
}

TEST_F(ContextTest, HooksRecordClassesAndDidSaveNotification) {
    auto context = openContext();
    // Serves only to identify the observer to the notification center. The number it points to is
    // never read.
    auto observer = std::make_shared<int>(0);
    std::vector<Value> saves;
    NotificationCenter::defaultCenter().addObserver(observer, ManagedObjectContext::kDidSaveNotification,
                                                    [&](const Notification& n) { saves.push_back(n.userInfo); });

    auto sub = context->insertNewObject<Subscription>("Subscription");
    ASSERT_TRUE(sub) << "the registered record class makes the objects";
    EXPECT_EQ(sub->orderNumber(), 100);  // awakeFromInsert
    sub->setMsisdn("");
    ASSERT_TRUE(context->save());
    // The hook changes the record while the save is under way. That change must not lead to a
    // second call, so the count is exactly 1.
    EXPECT_EQ(sub->willSaveCalls, 1);
    EXPECT_EQ(sub->msisdn(), std::nullopt);  // the willSave change was saved with it
    ASSERT_EQ(saves.size(), 1u);
    // The notification carries the permanent identifier, so it has to be sent after the keys were
    // given. A listener can look the object up by it.
    EXPECT_EQ(saves[0]["inserted"], Value::array({sub->objectID().uriRepresentation()}));

    EXPECT_TRUE(context->save());  // nothing to write: no notification
    EXPECT_EQ(saves.size(), 1u);

    auto reopened = openContext();
    auto fetched = reopened->fetch<Subscription>(FetchRequest("Subscription"));
    ASSERT_EQ(fetched.size(), 1u);
    EXPECT_EQ(fetched[0]->orderNumber(), 100);
    EXPECT_EQ(fetched[0]->msisdn(), std::nullopt);

    // Subclasses of a record class's entity get their hooks too (the ordered-entity pattern).
    auto location = reopened->insertNewObject("QLocation");
    EXPECT_EQ(location->className(), "QLocation");
    // Only a lower bound can be checked, because the class counts its objects over all tests of
    // the process.
    EXPECT_GT(location->integerValue("orderID").value_or(0), 1000);
}

// An object made by the model belongs to no context: it holds values but is not fetched or saved
// until it is inserted, either directly or by being related to an object that is in a context.
TEST_F(ContextTest, ObjectsMadeOutsideAContextAreInsertedLater) {
    auto context = openContext();
    auto model = context->managedObjectModel();
    auto draft = model->newObject("QLink");
    ASSERT_TRUE(draft);
    draft->setValue("title", "draft");
    EXPECT_EQ(draft->managedObjectContext(), nullptr);
    // Counted before the insertion, so that the object cannot have slipped into the context merely
    // by sharing its model.
    EXPECT_EQ(context->countForFetchRequest(FetchRequest("QLink")), 0u);
    context->insertObject(draft);
    EXPECT_TRUE(draft->isInserted());
    ASSERT_TRUE(context->save());
    EXPECT_EQ(strings(fetch(*openContext(), "QLink"), "title"), (std::vector<std::string>{"draft"}));

    // Relating an outside object to a registered one brings it into the context.
    auto loose = model->newObject("Link");
    auto location = context->insertNewObject("Location");
    location->addToMany("Links", loose);
    // The relationship was set from the location's side, yet it is the loose object that changes
    // here: it is now in the location's context and will be saved with it.
    EXPECT_EQ(loose->managedObjectContext(), context);
    EXPECT_EQ(model->newObject("BaseEntity"), nullptr);  // abstract
}

// A save that deletes as many records of an entity as its table holds empties the table, knowing the count from
// the connection's own load and saves; a row another context or another connection wrote since stays.
TEST_F(ContextTest, AnEmptiedTableLosesOnlyTheRowsTheSaveDeletes) {
    // Who else writes a row between this context's save and its deletions: nobody, a second
    // context on the same coordinator, or a separate SQLite connection that the coordinator does
    // not take part in.
    enum class Writer { None, OtherContext, OtherConnection };
    for (auto writer : {Writer::None, Writer::OtherContext, Writer::OtherConnection}) {
        for (bool reopened : {false, true}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(writer)) + (reopened ? " read from the file" : " made here"));
            std::filesystem::remove(storePath());
            for (auto& companion : SQLiteDatabase::companionFiles(storePath())) std::filesystem::remove(companion);
            // Makes the file exist beforehand, so that the context below gets its knowledge of the
            // table from reading a file. In the other round it starts from a file that it creates
            // itself.
            if (reopened) {
                auto context = openContext();
                context->insertNewObject("Location");
                ASSERT_TRUE(context->save());
            }
            auto context = openContext();
            for (auto title : {"a", "b", "c"}) context->insertNewObject("Link")->setValue("Title", title);
            ASSERT_TRUE(context->save());
            if (writer == Writer::OtherContext) {
                // Shares the coordinator and so its connection, but has its own objects. The first
                // context has not registered the row that this one adds.
                auto other = ManagedObjectContext::create(context->persistentStoreCoordinator());
                other->insertNewObject("Link")->setValue("Title", "kept");
                ASSERT_TRUE(other->save());
            } else if (writer == Writer::OtherConnection) {
                // Writes the row in plain SQL, past the coordinator. A remembered number of rows
                // is then too low by one, and emptying the whole table on the strength of it would
                // delete "kept" as well.
                sqlite3* db = nullptr;
                ASSERT_EQ(sqlite3_open(storePath().c_str(), &db), SQLITE_OK);
                EXPECT_EQ(sqlite3_exec(db, "INSERT INTO \"Link\" (\"_pk\", \"Title\") VALUES (900, 'kept')", nullptr,
                                       nullptr, nullptr),
                          SQLITE_OK);
                sqlite3_close(db);
            }
            // The filter keeps "kept" out of the deletions whether or not this context sees it.
            // Three records are deleted, which equals the number of links this context saved but
            // not the number now in the table.
            for (auto& link : fetch(*context, "Link", Predicate::format("Title != 'kept'")))
                ASSERT_TRUE(context->deleteObject(link));
            ASSERT_TRUE(context->save());
            const auto left = writer == Writer::None ? std::vector<std::string>{} : std::vector<std::string>{"kept"};
            EXPECT_EQ(strings(fetch(*openContext(), "Link"), "Title"), left);
            // Counted on: the next emptying save still takes only what it deletes.
            context->insertNewObject("Link")->setValue("Title", "d");
            // The second round starts from the count left behind by the first emptying save. If
            // that count were wrong, "kept" would be lost here or "d" and "e" would remain.
            context->insertNewObject("Link")->setValue("Title", "e");
            ASSERT_TRUE(context->save());
            for (auto& link : fetch(*context, "Link", Predicate::format("Title != 'kept'")))
                ASSERT_TRUE(context->deleteObject(link));
            ASSERT_TRUE(context->save());
            EXPECT_EQ(strings(fetch(*openContext(), "Link"), "Title"), left);
        }
    }
}

// A file made by the open has nothing to read until something writes to it: through the coordinator's own
// connection or through another one on the same file.
TEST_F(ContextTest, ANewFileIsReadOnceWrittenToByAnyConnection) {
    // Decides who writes before the second read: nobody, a context on the same coordinator, or a
    // context with a coordinator of its own on the same file.
    enum class Writer { None, SameConnection, OtherConnection };
    for (auto writer : {Writer::None, Writer::SameConnection, Writer::OtherConnection}) {
        SCOPED_TRACE(static_cast<int>(writer));
        std::filesystem::remove(storePath());
        for (auto& companion : SQLiteDatabase::companionFiles(storePath())) std::filesystem::remove(companion);
        auto made = openContext();
        auto coordinator = made->persistentStoreCoordinator();
        // Declared outside the branch so that the second connection is still open when the reader
        // runs. What it wrote must be visible without its being closed.
        std::shared_ptr<ManagedObjectContext> other;
        if (writer != Writer::None) {
            // The assignment inside the conditional opens the second context only when it is
            // needed and keeps it alive in "other".
            auto writing = writer == Writer::SameConnection ? made : (other = openContext());
            writing->insertNewObject<Subscription>("Subscription")->setMsisdn("0611");
            ASSERT_TRUE(writing->save());
        }
        // A new context on the coordinator that created the file. If that coordinator still took
        // the file for empty after a write, "0611" would not be found.
        auto reader = ManagedObjectContext::create(coordinator);
        EXPECT_EQ(strings(fetch(*reader, "Subscription"), "msisdn"),
                  writer == Writer::None ? std::vector<std::string>{} : std::vector<std::string>{"0611"});
    }
}

TEST_F(ContextTest, ValuesKeepTheirTypesAcrossTheFile) {
    auto context = openContext();
    // The keys stand in the order z, a, n, which is not alphabetical, and the list mixes a whole
    // number, a fraction, a text, null and a boolean. Sorting the keys or merging the number kinds
    // would show in the text compared below.
    Value quotas = Value::parse(R"({"z": [1, 2.5, "three", null, true], "a": {"nested": "x"}, "n": -7})");
    auto sub = context->insertNewObject("Subscription");
    sub->setValue("staticQuotas", quotas);
    sub->setValue("productsLoaded", true);
    sub->setValue("orderNumber", 7.9);   // a whole-number attribute keeps the whole part
    sub->setValue("msisdn", 612345678);  // a text attribute takes a number as its text
    auto user = context->insertNewObject("User");
    user->setDate("expirationDate", 1700000000.25);
    user->setValue("role", Value::array({1}));  // does not convert: none
    auto cache = context->insertNewObject("Cache");
    // The length is given explicitly because the data begins with a zero byte, at which a plain C
    // string would end. Together with the byte FF it shows that data is not handled as text.
    cache->setData("Data", std::string("\x00\x01\xFF", 3));
    auto empty = context->insertNewObject("Cache");
    // Empty data is a value and not a missing one. It has to read back as an empty string, where
    // none would give nullopt.
    empty->setData("Data", std::string());
    auto base = context->insertNewObject("QLink");
    base->setValue("tag", Value::array({12.5, "http://x"}));
    ASSERT_TRUE(context->save());

    auto reopened = openContext();
    auto s = fetch(*reopened, "Subscription")[0];
    EXPECT_EQ(s->value("staticQuotas"), quotas);
    // Comparing the text as well catches differences that equality of values may pass over.
    EXPECT_EQ(s->value("staticQuotas").dump(), quotas.dump());  // key order and number kinds kept
    EXPECT_EQ(s->boolValue("productsLoaded"), true);
    EXPECT_EQ(s->integerValue("orderNumber"), 7);
    EXPECT_EQ(s->stringValue("msisdn"), "612345678");
    auto u = fetch(*reopened, "User")[0];
    // The fraction .25 is exact in binary, so the date can be compared for equality without a
    // tolerance.
    EXPECT_EQ(u->dateValue("expirationDate"), 1700000000.25);
    EXPECT_TRUE(u->value("role").is_null());
    auto caches = fetch(*reopened, "Cache");
    EXPECT_EQ(caches[0]->dataValue("Data"), std::string("\x00\x01\xFF", 3));
    EXPECT_EQ(caches[1]->dataValue("Data"), std::string());
    EXPECT_TRUE(fetch(*reopened, "QLink")[0]->value("tag").is_null());  // transient: not stored
    // The attribute is not stored, but the saving context keeps its value, so a save must not
    // clear it.
    EXPECT_EQ(base->value("tag"), Value::array({12.5, "http://x"}));
}

// Records of one entity may start from common defaults, but a change to one must not reach
// another, whether that one was made before the change or after it.
TEST_F(ContextTest, NewRecordsHaveValuesOfTheirOwn) {
    auto context = openContext();
    // Subscription has a default (productsLoaded false), User has none.
    auto first = context->insertNewObject("Subscription");
    // Passes the name as a std::string where the other calls pass a literal, so both ways of
    // naming an entity are covered and must give the same defaults.
    auto second = context->insertNewObject(std::string("Subscription"));
    first->setValue("productsLoaded", true);
    first->setValue("msisdn", "1");
    EXPECT_EQ(second->boolValue("productsLoaded"), false);
    EXPECT_TRUE(second->value("msisdn").is_null());
    // Made after the first record was changed. It would start with true if that change had altered
    // the defaults themselves.
    auto third = context->insertNewObject("Subscription");
    EXPECT_EQ(third->boolValue("productsLoaded"), false);
    auto user = context->insertNewObject("User");
    auto other = context->insertNewObject("User");
    user->setValue("userName", "u");
    user->setDate("expirationDate", 5.0);
    EXPECT_TRUE(other->value("userName").is_null());
    EXPECT_TRUE(other->value("expirationDate").is_null());
    EXPECT_EQ(other->entity().attributes().size(), user->entity().attributes().size());
    ASSERT_TRUE(context->save());
    auto reopened = openContext();
    auto subscriptions = fetch(*reopened, "Subscription");
    ASSERT_EQ(subscriptions.size(), 3u);
    EXPECT_EQ(subscriptions[0]->boolValue("productsLoaded"), true);
    EXPECT_EQ(subscriptions[1]->boolValue("productsLoaded"), false);
    EXPECT_EQ(subscriptions[2]->boolValue("productsLoaded"), false);
    EXPECT_THROW(context->insertNewObject("Subscriptio"), Exception);
    EXPECT_THROW(context->insertNewObject("BaseEntity"), Exception);  // abstract
}

TEST_F(ContextTest, SettingTheValueHeldIsNoChange) {
    auto context = openContext();
    auto sub = context->insertNewObject("Subscription");
    sub->setValue("msisdn", "4520000001");
    sub->setValue("orderNumber", 3);
    ASSERT_TRUE(context->save());
    // A value set on the saved record, and whether that counts as a change. What counts is the
    // value after conversion to the attribute's type, so 3.0 on a whole-number attribute holding 3
    // is none.
    struct Case {
        const char* key;
        Value value;
        bool changes;
    } cases[] = {
        {"msisdn", "4520000001", false},  {"msisdn", "4520000002", true},   {"msisdn", "", true},
        {"msisdn", nullptr, true},        {"staticQuotas", nullptr, false},  // none on none
        {"orderNumber", 3, false},        {"orderNumber", 3.0, false},  // a whole-number attribute holds 3 either way
        {"orderNumber", "3", true},                                     // a text is not read as a number: none
        {"productsLoaded", false, false}, {"productsLoaded", 0, false},     {"productsLoaded", true, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value.dump());
        // A copy taken before the change, to compare with after the rollback.
        const Value before = sub->value(c.key);
        sub->setValue(c.key, c.value);
        EXPECT_EQ(sub->hasChanges(), c.changes);
        EXPECT_EQ(context->hasChanges(), c.changes);
        // Returns the record to its saved state, so that each case starts from the same values and
        // does not depend on the cases before it.
        context->rollback();
        EXPECT_EQ(sub->value(c.key), before);
        EXPECT_FALSE(sub->hasChanges());
    }
}

TEST_F(ContextTest, EveryPropertyAndEntityIsFoundByItsNameAndNoOther) {
    auto model = makeModel();
    // Many names alike: one length and the same first, last and middle characters, so that they share slots.
    auto& alike = model->addEntity("Alike");
    std::vector<std::string> names;
    for (int i = 0; i < 60; ++i) {
        std::string name = "aXXXXXXXXXXz";
        // The two letters together determine i, so all 60 names differ: i = 0 gives "a" and "a",
        // and i = 27 gives "b" and "b". Everything else in the twelve characters is equal.
        name[3] = static_cast<char>('a' + i % 26);
        name[9] = static_cast<char>('a' + i / 26);
        names.push_back(name);
        alike.addAttribute(name, AttributeType::String);
    }
    // Called after the last attribute is added and before the first lookup by name.
    model->finalize();
    for (auto entity : model->entities()) {
        SCOPED_TRACE(entity->name());
        EXPECT_EQ(model->entity(entity->name()), entity);
        // The attribute of a name, found by reading them all.
        auto named = [&](const std::string& name) -> const AttributeDescription* {
            for (auto a : entity->attributes())
                if (a->name == name) return a;
            return nullptr;
        };
        for (auto a : entity->attributes()) {
            EXPECT_EQ(entity->attribute(a->name), a);
            EXPECT_EQ(entity->relationship(a->name), nullptr);
            // Three near misses for each name: one character longer, one shorter, and one with
            // another first character. They are compared with the slow search and not with null,
            // because a near miss may happen to be another attribute's name.
            for (auto other : {a->name + "x", a->name.substr(0, a->name.size() - 1), "_" + a->name.substr(1)})
                EXPECT_EQ(entity->attribute(other), named(other)) << other;
        }
        for (auto r : entity->relationships()) {
            EXPECT_EQ(entity->relationship(r->name), r);
            EXPECT_EQ(entity->attribute(r->name), nullptr);
        }
        EXPECT_EQ(entity->attribute(""), nullptr);
    }
    auto entity = model->entity("Alike");
    ASSERT_TRUE(entity);
    for (auto& name : names) {
        ASSERT_TRUE(entity->attribute(name));
        EXPECT_EQ(entity->attribute(name)->name, name);
        std::string unknown = name;
        // Position 6 is "X" in all sixty names, so the altered name belongs to no attribute while
        // keeping the length, the first and last characters and both varying letters.
        unknown[6] = 'Y';
        EXPECT_EQ(entity->attribute(unknown), nullptr);
    }
    EXPECT_EQ(model->entity("Subscriptions"), nullptr);
    // Differs from the entity's name only in its first letter's case, so names have to match
    // exactly.
    EXPECT_EQ(model->entity("subscription"), nullptr);
    EXPECT_EQ(model->entity(""), nullptr);
}

TEST_F(ContextTest, FailedSaveKeepsChangesPendingUntilALaterSaveWritesThem) {
    // With a busy timeout of zero the blocked save fails at once. Otherwise it could wait for the
    // lock that this same test holds and releases only later.
    auto context = openContext(makeModel(), StoreOptions{.busyTimeoutMilliseconds = 0});
    auto user = context->insertNewObject("User");
    user->setValue("userName", "first");
    ASSERT_TRUE(context->save());

    // Another connection holds the write lock.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(storePath().c_str(), &other), SQLITE_OK);
    // Takes the write lock immediately and keeps it until the ROLLBACK further down, so the save
    // in between cannot write.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    user->setValue("userName", "renamed");
    auto added = context->insertNewObject("User");
    added->setValue("userName", "added");
    // A new owner with members: the keys and places the failed write gave them must not be the ones saved.
    auto home = context->insertNewObject("Location");
    for (auto title : {"b", "a"}) {
        auto link = context->insertNewObject("Link");
        link->setValue("Title", title);
        home->addToMany("Links", link);
    }
    StoreError error;
    EXPECT_FALSE(context->save(&error));
    EXPECT_EQ(error.domain, "SQLite");
    EXPECT_TRUE(context->hasChanges());
    // A key tried during the failed write must not stay with the object: it still counts as new,
    // and the next save inserts it.
    EXPECT_TRUE(added->objectID().isTemporaryID());
    EXPECT_TRUE(user->isUpdated());

    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // The changes are not made again: the same pending ones are written once the lock is gone,
    // which is what a caller that retries relies on.
    ASSERT_TRUE(context->save(&error)) << error.description();
    EXPECT_FALSE(context->hasChanges());
    auto reopened = openContext();
    EXPECT_EQ(strings(fetch(*reopened, "User"), "userName"), (std::vector<std::string>{"renamed", "added"}));
    auto locations = fetch(*reopened, "Location");
    ASSERT_EQ(locations.size(), 1u);
    // The titles were added as b, a, so the list has to keep the order of adding even though its
    // rows were attempted twice.
    EXPECT_EQ(strings(locations[0]->toMany("Links"), "Title"), (std::vector<std::string>{"b", "a"}));
    for (auto& link : fetch(*reopened, "Link")) EXPECT_EQ(link->toOne("RelatedLocation"), locations[0]);
}

TEST_F(ContextTest, FailedSaveOnReadOnlyFile) {
    // File permissions do not bind the superuser: there the engine is told to refuse the write as it would.
    const bool superuser = ::geteuid() == 0;
    { ASSERT_TRUE(openContext()->save()); }
    // The permission is taken away only after a first save, so the file and its tables exist and
    // the later failure concerns the writing alone.
    if (!superuser) std::filesystem::permissions(storePath(), std::filesystem::perms::owner_read);
    auto context = openContext();
    if (superuser) context->persistentStoreCoordinator()->failSavesWith(SQLITE_READONLY);
    context->insertNewObject("User")->setValue("userName", "pending");
    StoreError error;
    EXPECT_FALSE(context->save(&error));
    EXPECT_TRUE(context->hasChanges());
    // Undoes whichever obstacle was set up, so that the same context with its pending user can be
    // saved next.
    if (superuser) context->persistentStoreCoordinator()->failSavesWith(0);
    else
        std::filesystem::permissions(storePath(),
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ASSERT_TRUE(context->save(&error)) << error.description();
    EXPECT_EQ(strings(fetch(*openContext(), "User"), "userName"), (std::vector<std::string>{"pending"}));
}

TEST_F(ContextTest, SavingTenThousandInsertsIsOneTransaction) {
    auto context = openContext();
    auto coordinator = context->persistentStoreCoordinator();
    auto location = context->insertNewObject("Location");
    for (int i = 0; i < 10000; ++i) {
        auto link = context->insertNewObject("Link");
        link->setValue("NativeSortOrder", i);
        link->setToOne("RelatedLocation", location);
    }
    // Read just before the save, because opening the store may have committed transactions
    // already. Only the difference counts.
    auto before = coordinator->committedTransactionCount();
    ASSERT_TRUE(context->save());
    EXPECT_EQ(coordinator->committedTransactionCount(), before + 1);
    auto reopened = openContext();
    EXPECT_EQ(reopened->countForFetchRequest(FetchRequest("Link")), 10000u);
    // Each link set only its own to-one, so this length shows that the location's list was kept
    // and restored for all of them.
    EXPECT_EQ(fetch(*reopened, "Location")[0]->toManyCount("Links"), 10000u);
}

// The rows a save inserts go several to a statement, a table's rows together: whatever their number (a batch and
// none, one batch and the rows after it, records of other tables between them), every row reads back with its
// values, its owner and its place, also from a later save that reuses the statements.
TEST_F(ContextTest, InsertedRowsOfAnyNumberReadBackWhole) {
    // Each number of rows is saved twice by the same context, so the file ends with twice as many
    // links. The numbers lie close together in places, such as 15, 16 and 17, to cover the steps
    // from one size to the next.
    for (int count : {1, 3, 4, 5, 15, 16, 17, 20, 21, 37}) {
        SCOPED_TRACE(count);
        std::filesystem::remove_all(storePath().parent_path());
        auto context = openContext();
        auto location = context->insertNewObject("Location");
        location->setValue("Page", "home");
        auto sub = context->insertNewObject("Subscription");
        // Adds the links numbered from "from" up to but not including "to". The second call
        // continues where the first stopped, so a link's number is also its place in the list.
        auto addRound = [&](int from, int to) {
            for (int i = from; i < to; ++i) {
                auto link = context->insertNewObject("Link");
                link->setValue("Title", "t" + std::to_string(i));
                link->setValue("NativeSortOrder", i);
                location->addToMany("Links", link);
                // Another table's records between them, each tied to one of the same save.
                if (i % 3 == 0) {
                    // Inserted between links so that rows of several tables alternate within one
                    // save, with references among records that have no permanent key yet.
                    auto product = context->insertNewObject("Product");
                    product->setValue("ID", "p" + std::to_string(i));
                    product->setToOne("subscription", sub);
                    auto quota = context->insertNewObject("Quota");
                    quota->setValue("Limit", i + 0.5);
                    product->setToOne("RelatedQuota", quota);
                }
            }
        };
        addRound(0, count);
        ASSERT_TRUE(context->save());
        addRound(count, 2 * count);
        ASSERT_TRUE(context->save());

        auto reopened = openContext();
        auto links = fetch(*reopened, "Location").at(0)->toMany("Links");
        ASSERT_EQ(links.size(), static_cast<std::size_t>(2 * count));
        for (int i = 0; i < 2 * count; ++i) {
            EXPECT_EQ(links[i]->stringValue("Title"), "t" + std::to_string(i));
            EXPECT_EQ(links[i]->integerValue("NativeSortOrder"), i);
        }
        auto products = fetch(*reopened, "Subscription").at(0)->toMany("products");
        // Counts the multiples of 3 below 2 * count, rounded up. For a count of 4 there are 8
        // links, products exist for 0, 3 and 6, and (8 + 2) / 3 gives 3.
        ASSERT_EQ(products.size(), static_cast<std::size_t>((2 * count + 2) / 3));
        for (std::size_t i = 0; i < products.size(); ++i) {
            // Product i was made for link 3 * i, so its identifier and its quota's limit follow
            // from its place. A row given another row's values would be noticed.
            EXPECT_EQ(products[i]->stringValue("ID"), "p" + std::to_string(3 * i));
            auto quota = products[i]->toOne("RelatedQuota");
            ASSERT_TRUE(quota);
            EXPECT_EQ(quota->value("Limit"), Value(3 * i + 0.5));
            EXPECT_EQ(quota->toOne("RelatedProduct"), products[i]);
        }
    }
}

// The save statements prepared ahead (while the log-in screen waits) write nothing themselves, and the saves
// that then use them insert, update, reorder and delete as saves that prepare their own.
TEST_F(ContextTest, SavesWithTheirStatementsPreparedAheadKeepWhatTheyWrite) {
    auto context = openContext();
    auto coordinator = context->persistentStoreCoordinator();
    const auto before = coordinator->committedTransactionCount();
    // Called before anything is inserted. It may commit nothing and leave no changes behind, as
    // the two checks after it confirm.
    coordinator->prepareSaveStatements();
    EXPECT_EQ(coordinator->committedTransactionCount(), before);
    EXPECT_FALSE(context->hasChanges());
    auto location = context->insertNewObject("Location");
    std::vector<std::shared_ptr<ManagedObject>> links;
    for (const char* title : {"a", "b", "c"}) {
        links.push_back(context->insertNewObject("Link"));
        links.back()->setValue("Title", title);
        links.back()->setToOne("RelatedLocation", location);
    }
    context->insertNewObject("User")->setValue("userName", "first");
    ASSERT_TRUE(context->save());
    // Updates one link and deletes another in the same save. After the earlier inserts, the
    // prepared statements are thus used for each kind of write.
    links[2]->setValue("Title", "C");
    context->deleteObject(links[0]);
    ASSERT_TRUE(context->save());
    auto reopened = openContext();
    auto locations = fetch(*reopened, "Location");
    ASSERT_EQ(locations.size(), 1u);
    EXPECT_EQ(strings(locations[0]->toMany("Links"), "Title"), (std::vector<std::string>{"b", "C"}));
    EXPECT_EQ(strings(fetch(*reopened, "User"), "userName"), (std::vector<std::string>{"first"}));
}

// The next key is kept in the file's metadata at every save that gives keys: changed where it is (the metadata keep
// their rows and order), added again when a file lacks it, and never below a key given before, a deleted one too.
TEST_F(ContextTest, NextKeyIsKeptInPlaceAndNoKeyIsGivenTwice) {
    // Reads the metadata through a connection of its own as "key=value" texts in row order. A row
    // changed in place keeps its position, while one deleted and added again could move, which the
    // comparison of keys would reveal.
    auto metadata = [&] {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(storePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        std::vector<std::string> rows;
        sqlite3_exec(
            db, "SELECT \"key\" || '=' || \"value\" FROM \"_metadata\" ORDER BY rowid",
            [](void* out, int, char** values, char**) {
                static_cast<std::vector<std::string>*>(out)->push_back(values[0]);
                return 0;
            },
            &rows, nullptr);
        sqlite3_close(db);
        return rows;
    };
    // Keeps the part before the first "=", since the values, such as the next key, are expected to
    // change between saves while the rows and their order are not.
    auto keysAfter = [](const std::vector<std::string>& rows) {
        std::vector<std::string> keys;
        for (auto& row : rows) keys.push_back(row.substr(0, row.find('=')));
        return keys;
    };
    // Collects the keys given in all blocks of this test, over several contexts and after
    // deletions, so a key given again by any of them is caught.
    std::set<std::int64_t> given;
    auto insertUsers = [&](ManagedObjectContext& context, int count) {
        std::vector<std::shared_ptr<ManagedObject>> users;
        for (int i = 0; i < count; ++i) users.push_back(context.insertNewObject("User"));
        EXPECT_TRUE(context.save());
        // The second member returned by a set's insert is false for a key that is already there,
        // so this line is the check that no key is given twice.
        for (auto& user : users) EXPECT_TRUE(given.insert(user->objectID().key()).second);
        return users;
    };
    {
        auto context = openContext();
        insertUsers(*context, 3);
        const auto first = metadata();
        auto last = insertUsers(*context, 2).back();
        // The newest record goes: its key is not the file's largest any more, and is still not given again.
        ASSERT_TRUE(context->deleteObject(last));
        ASSERT_TRUE(context->save());
        insertUsers(*context, 1);
        const auto later = metadata();
        EXPECT_EQ(keysAfter(later), keysAfter(first));
        // The next key must lie one above the largest given so far, counting the key of the
        // deleted user, which no longer has a row to show for it.
        EXPECT_EQ(later.back(), "nextKey=" + std::to_string(*given.rbegin() + 1));
    }
    {
        auto context = openContext();
        insertUsers(*context, 1);
    }
    // A file without the row: the next save that gives keys adds it.
    {
        // Runs while no context of this test is open, so the following open has to cope with a
        // file that really lacks the row.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(storePath().c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "DELETE FROM \"_metadata\" WHERE \"key\" = 'nextKey'", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    auto context = openContext();
    insertUsers(*context, 2);
    const auto rows = metadata();
    EXPECT_EQ(rows.back(), "nextKey=" + std::to_string(*given.rbegin() + 1));
    // The row must be added once and not by each save or beside an older one, since two rows would
    // leave it open which next key holds.
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                            [](const std::string& row) { return row.rfind("nextKey=", 0) == 0; }),
              1);
}

#ifndef NDEBUG
// The context is the main thread's: a fetch, an insert or a save from another thread stops the program at once,
// naming the member, instead of racing the main thread over the graph.
TEST_F(ContextTest, TouchedFromAnotherThreadStopsTheProgramNamingTheMember) {
    // In this style the child process starts the test program anew and runs only this test up to
    // the checked statement, which suits code that starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto context = openContext();
    // The member name expected in the message, and a call that reaches that member.
    const struct {
        const char* member;
        std::function<void()> touch;
    } cases[] = {
        {"ManagedObjectContext::executeFetchRequest", [&] { context->executeFetchRequest(FetchRequest("Location")); }},
        {"ManagedObjectContext::insertNewObject", [&] { context->insertNewObject("Location"); }},
        {"ManagedObjectContext::save", [&] { context->save(); }},
    };
    for (auto& c : cases) {
        // Runs in a child process, which has to end with the member's name in its error output.
        // The thread is joined so that the child does not finish before the call has been made.
        EXPECT_DEATH(
            {
                std::thread other(c.touch);
                other.join();
            },
            std::string(c.member) + " is main thread only")
            << c.member;
        // Makes the same call in the test's own process. That it returns normally shows that the
        // thread was the cause of the stop and not the call itself.
        c.touch();  // on the main thread it is allowed
    }
}
#endif

}  // namespace
