// What the store's speed must not cost: saved data survives the process being killed right after a save, and
// the to-many bookkeeping that makes bulk deletions linear keeps every relationship's order.
#include <sqlite3.h>

#include "platform/store/SQLiteDatabase.h"
#include "tests/platform/store/StoreTestModel.h"
#include "tests/support/KilledChild.h"

using namespace platform;

using testsupport::killedRightAfter;

namespace {

class StoreDurabilityTest : public storetest::StoreTest {};

// Gives SQLite's own verdict on the file: the single word ok, or the first problem it lists. If
// the file cannot be opened or the check cannot run, the answer stays unopened, which fails a
// comparison with ok as well.
std::string integrityOf(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    std::string result = "unopened";
    // Without the create flag a missing file is an error, so the check cannot pass on an empty
    // database it has just made itself.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        // The text belongs to the statement and is gone once that is finalized, so it has to be
        // copied into the string before this point.
        sqlite3_finalize(s);
    }
    // SQLite usually hands out a connection even when opening fails, so it is closed on both
    // paths; closing a null one does nothing.
    sqlite3_close_v2(db);
    return result;
}

TEST_F(StoreDurabilityTest, SavedRecordsSurviveTheProcessBeingKilledRightAfterTheSave) {
    {
        auto context = openContext();  // the file exists, with its tables, before the child writes
        context->insertNewObject("Subscription")->setValue("msisdn", "4500000000");
        ASSERT_TRUE(context->save());
    }
    // The child saves twice (inserts, then a change and a deletion), says so, and waits to be killed.
    ASSERT_TRUE(killedRightAfter([&] {
        // The child works through a context of its own; the one that made the file ended with the
        // block above.
        auto context = openContext();
        auto location = context->insertNewObject("Location");
        location->setValue("Page", "Home");
        for (int i = 0; i < 200; ++i) {
            auto link = context->insertNewObject("Link");
            link->setValue("NativeSortOrder", i);
            location->addToMany("Links", link);
        }
        // Kept until the end so that the child reports success only if both saves went through.
        bool saved = context->save();
        auto links = location->toMany("Links");
        links[0]->setValue("Title", "changed");
        // Removes the link with sort order 1, so the parent must find 199 links, with order 2
        // moved up to index 1 and 199 still last.
        context->deleteObject(links[1]);
        // This record was saved before the child started, so the second save also changes an older
        // row, not just rows of its own.
        for (auto& s : fetch(*context, "Subscription")) s->setValue("nickname", "kept");
        return saved && context->save();
    }));

    EXPECT_EQ(integrityOf(storePath()), "ok");
    auto context = openContext();
    auto locations = fetch(*context, "Location");
    ASSERT_EQ(locations.size(), 1u);
    auto links = locations[0]->toMany("Links");
    ASSERT_EQ(links.size(), 199u);
    EXPECT_EQ(links[0]->stringValue("Title"), "changed");
    EXPECT_EQ(links[1]->integerValue("NativeSortOrder"), 2);
    EXPECT_EQ(links.back()->integerValue("NativeSortOrder"), 199);
    auto subscriptions = fetch(*context, "Subscription");
    ASSERT_EQ(subscriptions.size(), 1u);
    EXPECT_EQ(subscriptions[0]->stringValue("nickname"), "kept");
}

TEST_F(StoreDurabilityTest, AStoreMadeAndSavedByAProcessKilledRightAfterwardsKeepsTheSave) {
    // The new file is set up without waiting for the disk; the save that follows is kept all the same.
    ASSERT_TRUE(killedRightAfter([&] {
        // No store exists yet at this point, so making the file and its tables and saving the
        // first record all happen in the process that is killed.
        auto context = openContext();
        context->insertNewObject("Subscription")->setValue("msisdn", "4500000001");
        return context->save();
    }));
    EXPECT_EQ(integrityOf(storePath()), "ok");
    auto subscriptions = fetch(*openContext(), "Subscription");
    ASSERT_EQ(subscriptions.size(), 1u);
    EXPECT_EQ(subscriptions[0]->stringValue("msisdn"), "4500000001");
}

TEST_F(StoreDurabilityTest, OnlyANewFileIsSetUpWithoutDiskSyncs) {
    std::filesystem::create_directories(storePath().parent_path());
    // Asks the connection for its current setting; -1 marks a query that failed and equals neither
    // of the values expected below.
    auto synchronous = [](SQLiteDatabase& database) {
        auto s = database.prepare("PRAGMA synchronous");
        return s && s->step() == SQLITE_ROW ? s->columnInteger(0) : -1;
    };
    StoreError error;
    auto created = SQLiteDatabase::open(storePath(), 100, &error);
    ASSERT_TRUE(created);
    EXPECT_TRUE(created->isCreating());
    EXPECT_EQ(synchronous(*created), 0);  // OFF
    // Puts something into the file before it is closed, so that the second open finds a database
    // with a table in it.
    ASSERT_TRUE(created->execute("CREATE TABLE t (x)"));
    // Ends the set-up phase and turns syncing back on for this connection. Until it is called,
    // writes go out with synchronous off.
    created->endCreation();
    EXPECT_FALSE(created->isCreating());
    EXPECT_EQ(synchronous(*created), 1);  // NORMAL
    created.reset();

    auto existing = SQLiteDatabase::open(storePath(), 100, &error);
    ASSERT_TRUE(existing);
    EXPECT_FALSE(existing->isCreating());
    // SQLite keeps this setting per connection, not in the file, so opening an existing file has
    // to set it again. The journal mode checked next is different: WAL is recorded in the file
    // itself.
    EXPECT_EQ(synchronous(*existing), 1);
    auto mode = existing->prepare("PRAGMA journal_mode");
    ASSERT_TRUE(mode && mode->step() == SQLITE_ROW);
    EXPECT_EQ(mode->columnText(0), "wal");
}

// Deletes two thirds of a long list and mixes in single removals and a re-insertion, first in
// memory, then after a rollback, and finally through a save and a second context.
TEST_F(StoreDurabilityTest, BulkDeletionsKeepTheOrderOfWhatRemainsInMemoryAndInTheFile) {
    auto context = openContext();
    auto location = context->insertNewObject("Location");
    std::vector<std::shared_ptr<ManagedObject>> links;
    for (int i = 0; i < 1000; ++i) {
        links.push_back(context->insertNewObject("Link"));
        links.back()->setValue("NativeSortOrder", i);
        location->addToMany("Links", links.back());
    }
    ASSERT_TRUE(context->save());
    // A link without a sort order would show up as -1 and so spoil the comparison.
    auto orders = [](const std::vector<std::shared_ptr<ManagedObject>>& objects) {
        std::vector<std::int64_t> list;
        for (auto& o : objects) list.push_back(o->integerValue("NativeSortOrder").value_or(-1));
        return list;
    };

    // Every link but the multiples of 3 goes; one of them comes back, at the end; the last one goes at once.
    std::vector<std::int64_t> expected;
    // Of 1000 links, 334 have an order divisible by 3. The list expected leaves out 999 already,
    // because the next step takes it away, so 333 remain.
    for (int i = 0; i < 1000; ++i)
        if (i % 3 != 0) ASSERT_TRUE(context->deleteObject(links[i]));
        else if (i != 999)
            expected.push_back(i);
    location->removeFromMany("Links", links[999]);
    location->removeFromMany("Links", links[3]);
    location->addToMany("Links", links[3]);
    // Link 3 was removed and added again, so it loses its old place: the list now runs 0, 6, 9 and
    // so on to 996, and then 3.
    expected.erase(std::find(expected.begin(), expected.end(), 3));
    expected.push_back(3);
    EXPECT_EQ(location->toManyCount("Links"), expected.size());
    EXPECT_EQ(orders(location->toMany("Links")), expected);

    // A rollback brings the saved order back; deleting again and saving writes what remains, in order.
    context->rollback();
    EXPECT_EQ(location->toMany("Links").size(), 1000u);
    // Order 1 is back at index 1, so the deleted links return to their old places and not to the
    // end of the list.
    EXPECT_EQ(orders(location->toMany("Links"))[1], 1);
    for (int i = 0; i < 1000; ++i)
        if (i % 3 != 0) context->deleteObject(links[i]);
    ASSERT_TRUE(context->save());
    auto reopened = openContext();
    auto stored = fetch(*reopened, "Location");
    ASSERT_EQ(stored.size(), 1u);
    auto remaining = orders(stored[0]->toMany("Links"));
    // The rollback also undid the removal of 999 and the move of 3, so this time all 334 multiples
    // of 3 remain, in rising order and with 999 last.
    ASSERT_EQ(remaining.size(), 334u);
    EXPECT_TRUE(std::is_sorted(remaining.begin(), remaining.end()));
    EXPECT_EQ(remaining.back(), 999);
}

TEST_F(StoreDurabilityTest, AFreshStoreHasEveryColumnAndWritesAheadToALog) {
    // Nothing has been inserted, so the file and its tables come from opening the store, not from
    // writing records.
    openContext()->save();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(storePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    // Returns the first column of the first row, or an empty text if the query fails or finds
    // nothing. An empty text contains no column definition, so a missing table fails the checks
    // below.
    auto text = [&](const char* sql) {
        sqlite3_stmt* s = nullptr;
        std::string value;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            value = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
        return value;
    };
    EXPECT_EQ(text("PRAGMA journal_mode"), "wal");
    // Own, inherited and to-one columns, with their types.
    auto sql = text("SELECT sql FROM sqlite_schema WHERE name = 'Link'");
    EXPECT_NE(text("SELECT sql FROM sqlite_schema WHERE name = 'QLink'").find("\"orderID\" INTEGER"),
              std::string::npos);
    // Each column is looked for on its own, so the order of the columns and any further ones do
    // not matter. A to-one is stored as an INTEGER column, like the key it refers to.
    for (auto column : {"\"_pk\" INTEGER PRIMARY KEY", "\"Priority\" TEXT", "\"NativeSortOrder\" INTEGER",
                        "\"RelatedLocation\" INTEGER"})
        EXPECT_NE(sql.find(column), std::string::npos) << column << " in " << sql;
    sqlite3_close_v2(db);
}

}  // namespace
