/*
 * Opens SQLite files written under one model or table layout with another, and checks that rows,
 * to-many lists and object identifiers come through. Most tests follow one path: fill and save a
 * store in an inner block, let that context go, open the file again with the newer model, then
 * read through a new context. The earlier layout is written with plain SQL, because the current
 * classes no longer produce it. The last two tests cover refusals: a store that cannot be opened
 * reports through StoreError and leaves the coordinator without a store, while a faulty model
 * raises an Exception.
 */
#include <sqlite3.h>

#include <fstream>

#include "platform/foundation/Exception.h"
#include "platform/foundation/Paths.h"
#include "tests/platform/store/StoreTestModel.h"

using namespace platform;
using storetest::makeModel;

namespace {

class MigrationTest : public storetest::StoreTest {};

// The two models differ in the nickname attribute and the News entity, which only makeModel(true)
// has here. An old row has no value for nickname, so it reads as null, while its relationship to
// alice must still resolve.
TEST_F(MigrationTest, OlderFileOpensWithNewerModelAndKeepsItsRows) {
    {
        auto context = openContext(makeModel(false));
        auto sub = context->insertNewObject("Subscription");
        sub->setValue("msisdn", "0611");
        auto user = context->insertNewObject("User");
        user->setValue("userName", "alice");
        sub->addToMany("userAccounts", user);
        ASSERT_TRUE(context->save());
    }
    auto context = openContext(makeModel(true));
    auto subs = fetch(*context, "Subscription");
    ASSERT_EQ(subs.size(), 1u);
    EXPECT_EQ(subs[0]->stringValue("msisdn"), "0611");
    EXPECT_TRUE(subs[0]->value("nickname").is_null());
    EXPECT_EQ(strings(subs[0]->toMany("userAccounts"), "userName"), (std::vector<std::string>{"alice"}));
    // An entity the old file knew nothing of can be queried straight after opening and is simply
    // empty.
    EXPECT_EQ(context->countForFetchRequest(FetchRequest("News")), 0u);

    // The migrated file takes the new attribute and entity, and a newer record continues the keys.
    subs[0]->setValue("nickname", "mine");
    auto news = context->insertNewObject("News");
    news->setValue("newsHash", 42);
    ASSERT_TRUE(context->save());
    // The identifiers are compared across two entities: a News record must not be given the
    // identifier of a Subscription that was there before the migration.
    EXPECT_NE(news->objectID(), subs[0]->objectID());
    // Reading through another context shows that the values reached the file and were not just
    // held by the context that set them.
    auto again = openContext(makeModel(true));
    EXPECT_EQ(fetch(*again, "Subscription")[0]->stringValue("nickname"), "mine");
    EXPECT_EQ(fetch(*again, "News")[0]->integerValue("newsHash"), 42);
}

TEST_F(MigrationTest, AddedDefaultsAndAddedInverseSidesAreFilledIn) {
    // Builds either version of one model. In the first, Part.thing has no inverse; in the second,
    // Thing gains a count with a default and a parts list declared as the other side of
    // Part.thing.
    auto version = [](bool second) {
        auto model = ManagedObjectModel::create("Versions");
        auto& thing = model->addEntity("Thing").addAttribute("name", AttributeType::String);
        auto& part = model->addEntity("Part");
        if (!second) {
            part.addToOne("thing", "Thing");
        } else {
            thing.addAttribute("count", AttributeType::Integer32, {.defaultValue = 3});
            thing.addToMany("parts", "Part", "thing");
            part.addToOne("thing", "Thing", "parts");
        }
        return model;
    };
    {
        auto context = openContext(version(false));
        auto thing = context->insertNewObject("Thing");
        thing->setValue("name", "old");
        // Only the to-one side is set, and this version has no list on Thing. The two parts found
        // after the migration can therefore come only from what the Part rows say.
        for (int i = 0; i < 2; ++i) context->insertNewObject("Part")->setToOne("thing", thing);
        ASSERT_TRUE(context->save());
    }
    auto context = openContext(version(true));
    auto thing = fetch(*context, "Thing").at(0);
    EXPECT_EQ(thing->integerValue("count"), 3);
    EXPECT_EQ(thing->toManyCount("parts"), 2u);  // completed from the parts' side
    // The default has to reach both kinds of object: the stored row that predates the attribute,
    // checked above, and one inserted after the migration.
    EXPECT_EQ(context->insertNewObject("Thing")->integerValue("count"), 3);
}

// A file of the earlier layout kept every to-many relationship in a table of its own; a one-to-many moves into
// its members' rows with its order, and a many-to-many keeps its table.
TEST_F(MigrationTest, EarlierLayoutKeepsItsListsAndTheirOrder) {
    // The hand-written file carries the hash of the very model it is opened with below. The old
    // layout therefore has to be recognised by something other than a changed model hash.
    auto model = makeModel();
    const std::string hash = model->versionHash();
    {
        // SQLite creates a missing database file but not the folders above it.
        std::filesystem::create_directories(storePath().parent_path());
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(storePath().c_str(), &db), SQLITE_OK);
        // Keys are shared by all tables: 1 is the Location, 2 to 5 the links, 6 the Subscription
        // and 7 the User, so nextKey is 8. The list table puts the links in the order 3, 4, 2, 5,
        // which gives the titles a, b, c, d, whereas reading by key would give c, a, b, d. Link 5
        // is tied to its Location by the list table alone.
        const std::string script =
            "CREATE TABLE \"_metadata\" (\"key\" TEXT PRIMARY KEY, \"value\" TEXT);"
            "INSERT INTO \"_metadata\" VALUES ('modelName', 'TestModel'), ('versionHash', '" +
            hash +
            "'),"
            " ('storeIdentifier', 'OLD'), ('nextKey', '8');"
            "CREATE TABLE \"Location\" (\"_pk\" INTEGER PRIMARY KEY, \"Page\" TEXT, \"Position\" TEXT,"
            " \"RelatedAppData\" INTEGER);"
            "CREATE TABLE \"Link\" (\"_pk\" INTEGER PRIMARY KEY, \"Priority\" TEXT, \"Title\" TEXT,"
            " \"NativeSortOrder\" INTEGER, \"RelatedLocation\" INTEGER);"
            "CREATE TABLE \"Location.Links\" (\"owner\" INTEGER NOT NULL, \"position\" INTEGER NOT NULL,"
            " \"target\" INTEGER NOT NULL);"
            "CREATE TABLE \"Subscription\" (\"_pk\" INTEGER PRIMARY KEY, \"msisdn\" TEXT);"
            "CREATE TABLE \"User\" (\"_pk\" INTEGER PRIMARY KEY, \"userName\" TEXT);"
            "CREATE TABLE \"Subscription.userAccounts\" (\"owner\" INTEGER NOT NULL, \"position\" INTEGER NOT NULL,"
            " \"target\" INTEGER NOT NULL);"
            "CREATE TABLE \"User.subscriptions\" (\"owner\" INTEGER NOT NULL, \"position\" INTEGER NOT NULL,"
            " \"target\" INTEGER NOT NULL);"
            "INSERT INTO \"Location\" (\"_pk\", \"Page\") VALUES (1, 'home');"
            // Keys out of the list's order; link 5's column was never filled (its to-one came with a later model).
            "INSERT INTO \"Link\" (\"_pk\", \"Title\", \"RelatedLocation\") VALUES (2, 'c', 1), (3, 'a', 1), (4, 'b', "
            "1),"
            " (5, 'd', NULL);"
            "INSERT INTO \"Location.Links\" VALUES (1, 0, 3), (1, 1, 4), (1, 2, 2), (1, 3, 5);"
            "INSERT INTO \"Subscription\" VALUES (6, '0611');"
            "INSERT INTO \"User\" VALUES (7, 'alice');"
            "INSERT INTO \"Subscription.userAccounts\" VALUES (6, 0, 7);"
            "INSERT INTO \"User.subscriptions\" VALUES (7, 0, 6);";
        // One call runs the statements in turn and stops at the first that fails, so the message
        // printed belongs to that statement.
        ASSERT_EQ(sqlite3_exec(db, script.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    const std::vector<std::string> order{"a", "b", "c", "d"};
    {
        auto context = openContext(makeModel());
        auto home = fetch(*context, "Location").at(0);
        EXPECT_EQ(strings(home->toMany("Links"), "Title"), order);
        EXPECT_EQ(strings(fetch(*context, "Subscription").at(0)->toMany("userAccounts"), "userName"),
                  (std::vector<std::string>{"alice"}));
        // Appended after the migration: the old members keep their places.
        auto added = context->insertNewObject("Link");
        added->setValue("Title", "e");
        home->addToMany("Links", added);
        ASSERT_TRUE(context->save());
    }
    // The order is read once more from the file, now that the migrated list has been saved with a
    // member appended to it.
    auto context = openContext(makeModel());
    EXPECT_EQ(strings(fetch(*context, "Location").at(0)->toMany("Links"), "Title"),
              (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    // Link 5 started with an empty RelatedLocation column, so its to-one must have been filled
    // from the list. The comparison is by pointer: within one context both paths must lead to the
    // same object.
    EXPECT_EQ(fetch(*context, "Link", Predicate::format("Title == 'd'")).at(0)->toOne("RelatedLocation"),
              fetch(*context, "Location").at(0));
    EXPECT_EQ(strings(fetch(*context, "Subscription").at(0)->toMany("userAccounts"), "userName"),
              (std::vector<std::string>{"alice"}));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(storePath().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    // List tables are named owner entity, dot, relationship, and a dot is an ordinary character to
    // LIKE, so the pattern finds just those. Sorting by name gives the comparison below a fixed
    // order.
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_schema WHERE type = 'table' AND name LIKE '%.%' ORDER BY name", -1,
                       &s, nullptr);
    std::vector<std::string> joinTables;
    while (sqlite3_step(s) == SQLITE_ROW)
        joinTables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    sqlite3_close(db);
    // The many-to-many keeps its tables; the one-to-many lists live in their members' rows.
    EXPECT_EQ(joinTables, (std::vector<std::string>{"Subscription.userAccounts", "User.subscriptions"}));
}

// One coordinator goes through both failures, so the second also shows that a failed attempt does
// not stop it from trying another file.
TEST_F(MigrationTest, OpenFailuresAreReported) {
    auto coordinator = PersistentStoreCoordinator::create(makeModel());
    StoreError error;
    EXPECT_FALSE(coordinator->addSQLiteStore(home() / "missing" / "folder" / "Test.sqlite", &error));
    EXPECT_EQ(error.domain, "SQLite");
    EXPECT_FALSE(coordinator->hasStore());

    auto garbage = home() / "garbage.sqlite";
    // These bytes lack the header every SQLite database begins with, so here the file exists and
    // can be read but is no database.
    ASSERT_TRUE(writeFileAtomically(garbage, std::string(4096, 'x')));
    // Cleared so that the code left by the first failure cannot satisfy the check on the second.
    error = {};
    EXPECT_FALSE(coordinator->addSQLiteStore(garbage, &error));
    EXPECT_NE(error.code, 0);
    EXPECT_FALSE(coordinator->hasStore());

    // Without a store, a context keeps objects in memory but cannot save them.
    auto context = ManagedObjectContext::create(coordinator);
    context->insertNewObject("User");
    EXPECT_EQ(context->countForFetchRequest(FetchRequest("User")), 1u);
    error = {};
    EXPECT_FALSE(context->save(&error));
    // A failed save must leave the inserted object pending, not drop it as if it had been written.
    EXPECT_TRUE(context->hasChanges());
}

// Relationships are checked in finalize(), not when they are added, because an entity may name one
// that is added later, as A names B below.
TEST_F(MigrationTest, ModelErrorsRaise) {
    auto unknownDestination = ManagedObjectModel::create("Bad");
    unknownDestination->addEntity("A").addToOne("b", "Missing");
    EXPECT_THROW(unknownDestination->finalize(), Exception);

    auto mismatchedInverse = ManagedObjectModel::create("Bad");
    // A.b names B.a as its inverse, but B.a names other instead of b, so the two sides do not
    // agree.
    mismatchedInverse->addEntity("A").addToOne("b", "B", "a");
    mismatchedInverse->addEntity("B").addToOne("a", "A", "other");
    EXPECT_THROW(mismatchedInverse->finalize(), Exception);

    auto badName = ManagedObjectModel::create("Bad");
    // Entity names become quoted table names in SQL, where a double quote would end the name
    // early. Such a name is refused as soon as it is added, without waiting for finalize().
    EXPECT_THROW(badName->addEntity("A\"; DROP TABLE x; --"), Exception);
}

}  // namespace
