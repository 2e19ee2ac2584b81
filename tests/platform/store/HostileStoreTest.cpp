// Store files made to harm the program that reads them: the open and the read-out of a damaged file stay within
// their budget, run none of the file's own SQL, keep the records that are there and never crash.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <set>

#include "platform/foundation/Paths.h"
#include "platform/store/SQLiteDatabase.h"
#include "platform/store/StoreReadOut.h"
#include "tests/platform/store/StoreTestModel.h"

namespace fs = std::filesystem;
using platform::PersistentStoreCoordinator;

namespace {

constexpr int kLinks = 40;

std::string linkTitle(int i) { return "link " + std::to_string(i); }

class HostileStoreTest : public storetest::StoreTest {
protected:
    static platform::StoreOptions replacing() {
        platform::StoreOptions options;
        options.replaceDamagedFile = true;
        return options;
    }

    // A store the application wrote: links (the records to keep) and a location.
    void writeStore() {
        auto context = openContext();
        auto location = context->insertNewObject("Location");
        location->setValue("Page", std::string("home"));
        for (int i = 0; i < kLinks; ++i) {
            auto link = context->insertNewObject("Link");
            link->setValue("Title", linkTitle(i));
            link->setValue("NativeSortOrder", i);
        }
        ASSERT_TRUE(context->save());
    }

    // Runs SQL on the file as an attacker would write it (no limits, views and triggers allowed).
    void craft(const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(storePath().c_str(), &db), SQLITE_OK);
        char* message = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
        sqlite3_free(message);
        sqlite3_close(db);
    }
    // The file as an earlier run found it damaged: the next open replaces it.
    void noteDamage() {
        platform::writeFileAtomically(PersistentStoreCoordinator::damageNotePath(storePath()), "x\n", 0600);
    }

    std::shared_ptr<PersistentStoreCoordinator> reopen() {
        auto coordinator = PersistentStoreCoordinator::create(storetest::makeModel());
        platform::StoreError error;
        EXPECT_TRUE(coordinator->addSQLiteStore(storePath(), &error, replacing())) << error.description();
        return coordinator;
    }

    static std::set<std::string> titles(const std::vector<platform::Value>& records) {
        std::set<std::string> out;
        for (auto& r : records) out.insert(r.value("Title", std::string()));
        return out;
    }
    static std::set<std::string> allTitles() {
        std::set<std::string> out;
        for (int i = 0; i < kLinks; ++i) out.insert(linkTitle(i));
        return out;
    }
};

// The table of the records to keep replaced, or a table beside it, by what would hold, fill or run away with the
// reader; the records of the other tables (the kept "Link" or "News") are what must come back.
TEST_F(HostileStoreTest, CraftedSchemasAreNotRunAndTheRecordsThatAreThereComeBack) {
    struct Case {
        const char* name;
        std::string sql;
        std::string entity;  // read out
        std::size_t fewest;  // records of `entity` that must come back
    };
    const std::string linkAsView = "ALTER TABLE Link RENAME TO Kept; ";
    const Case cases[] = {
        {"endless recursive view",
         linkAsView + "CREATE VIEW Link AS WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r) "
                      "SELECT x AS _pk, 'endless' AS Title FROM r",
         "Link", 0},
        {"view of huge rows",
         linkAsView +
             "CREATE VIEW Link AS WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r LIMIT 100000) "
             "SELECT x AS _pk, hex(randomblob(500000)) AS Title FROM r ORDER BY 2",
         "Link", 0},
        {"view in place of the read marks beside the kept links",
         "DROP TABLE News; CREATE VIEW News AS WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r) "
         "SELECT x AS _pk, x AS newsHash FROM r",
         "Link", kLinks},
        {"trigger and generated column",
         "CREATE TRIGGER grow AFTER INSERT ON Link BEGIN INSERT INTO Link (Title) SELECT hex(randomblob(1000000)); "
         "END; "
         "ALTER TABLE Link ADD COLUMN Priority2 TEXT; DROP TABLE Cache; "
         "CREATE TABLE Cache (_pk INTEGER PRIMARY KEY, Name TEXT AS (hex(zeroblob(900000))) VIRTUAL, Data BLOB); "
         "INSERT INTO Cache (_pk) VALUES (1000), (1001)",
         "Link", kLinks},
        {"generated column of the entity's own name",
         "DROP TABLE Cache; CREATE TABLE Cache (_pk INTEGER PRIMARY KEY, Data BLOB, "
         "Name TEXT AS (hex(zeroblob(2000000))) STORED)",
         "Cache", 0},
        {"virtual table in place of a table", "DROP TABLE Cache; CREATE VIRTUAL TABLE Cache USING fts5(_pk, Name)",
         "Cache", 0},
        {"many rows",
         "WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r LIMIT 300000) "
         "INSERT INTO Link (_pk, Title) SELECT 100000 + x, 'more' FROM r",
         "Link", 1000},
        {"a huge value among the kept records",
         "UPDATE Link SET Title = hex(zeroblob(3000000)) WHERE NativeSortOrder = 7", "Link", kLinks - 1},
        {"no key column", "DROP TABLE Cache; CREATE TABLE Cache (Name TEXT, Data BLOB)", "Cache", 0},
        {"without rowid", "DROP TABLE Cache; CREATE TABLE Cache (_pk INTEGER PRIMARY KEY, Name TEXT) WITHOUT ROWID",
         "Cache", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(storePath().parent_path());
        writeStore();
        craft(c.sql);
        noteDamage();

        const auto started = std::chrono::steady_clock::now();
        auto coordinator = reopen();
        ASSERT_TRUE(coordinator->replacedFile());
        auto records = coordinator->readRecordsOfReplacedFile(c.entity, 1000);
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        EXPECT_LT(seconds, 30) << "the read-out gives up within its budget";
        EXPECT_LE(records.size(), 1000u) << "no more records than asked for";
        EXPECT_GE(records.size(), c.fewest);
        for (auto& r : records) {
            EXPECT_LT(r.dump().size(), 200'000u) << "no value the file's own SQL made";
            if (c.entity == "Link") {
                EXPECT_NE(r.value("Title", std::string()), "endless");
            }
        }
        if (c.entity == "Link" && c.fewest == kLinks) {
            EXPECT_EQ(titles(records), allTitles());
        }
        // Nothing grew beside the copy.
        std::uintmax_t beside = 0;
        for (auto& entry : fs::directory_iterator(storePath().parent_path()))
            if (entry.is_regular_file()) beside += entry.file_size();
        EXPECT_LT(beside, 64u << 20);
    }
}

TEST_F(HostileStoreTest, TheReadOutStopsWhenItsBudgetIsSpentAndKeepsWhatItHas) {
    writeStore();
    // Rows enough that reading them all costs far more than the budget, each with a value to decode.
    craft(
        "WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r LIMIT 400000) "
        "INSERT INTO Link (_pk, Title) SELECT 100000 + x, printf('%.200c', 'z') FROM r");
    noteDamage();
    auto coordinator = reopen();
    platform::StoreReadOut readOut(*coordinator->replacedFile());
    auto* link = coordinator->managedObjectModel()->entity("Link");
    std::size_t read = 0;
    while (!readOut.budgetSpent()) {
        auto records = readOut.read(*link, 1'000'000);
        ASSERT_GT(records.size(), 0u);
        read += records.size();
    }
    EXPECT_LT(readOut.workNanoseconds(), platform::StoreReadOut::kWorkBudgetNanoseconds + 500'000'000);
    EXPECT_TRUE(readOut.read(*link, 10).empty()) << "nothing more once the budget is spent";
    EXPECT_GT(read, 0u);
}

// Files SQLite calls sound that the object store cannot load: replaced at the open like a damaged file, and the
// records read out.
TEST_F(HostileStoreTest, AStoreWithAKeyInTwoRecordsIsReplacedNotLoaded) {
    struct Case {
        const char* name;
        std::string sql;
    };
    const Case cases[] = {
        {"a link's key also a location's",
         "UPDATE Link SET _pk = (SELECT _pk FROM Location) WHERE NativeSortOrder = 3; "
         "UPDATE Link SET RelatedLocation = (SELECT _pk FROM Location) WHERE NativeSortOrder = 3"},
        {"a link's key also a location's, and relations to it",
         "UPDATE Link SET RelatedLocation = (SELECT _pk FROM Location); "
         "UPDATE Location SET _pk = (SELECT max(_pk) FROM Link)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(storePath().parent_path());
        writeStore();
        craft(c.sql);
        auto coordinator = reopen();
        ASSERT_TRUE(coordinator->replacedFile());
        EXPECT_NE(coordinator->replacementReason().find("share"), std::string::npos)
            << coordinator->replacementReason();
        EXPECT_EQ(titles(coordinator->readRecordsOfReplacedFile("Link")), allTitles());
        auto context = platform::ManagedObjectContext::create(coordinator);
        EXPECT_TRUE(fetch(*context, "Link").empty());
        EXPECT_TRUE(fetch(*context, "Location").empty());
    }
}

// Relations that point where they should not: the store loads, with those relations left out.
TEST_F(HostileStoreTest, DanglingAndMistypedRelationsLoadWithoutThem) {
    struct Case {
        const char* name;
        std::string sql;
    };
    const Case cases[] = {
        {"to a key nobody has", "UPDATE Link SET RelatedLocation = 999999, \"RelatedLocation.position\" = 5"},
        {"to a record of another entity",
         "UPDATE Link SET RelatedLocation = (SELECT max(_pk) FROM Link), \"RelatedLocation.position\" = -3"},
        {"many-to-many rows to nobody",
         "INSERT INTO \"Subscription.userAccounts\" (owner, position, target) VALUES (424242, 0, 1), (1, 0, 424242)"},
        {"the same member twice in a list",
         "UPDATE Link SET RelatedLocation = (SELECT _pk FROM Location), \"RelatedLocation.position\" = 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(storePath().parent_path());
        writeStore();
        craft(c.sql);
        auto coordinator = reopen();
        auto context = platform::ManagedObjectContext::create(coordinator);
        auto links = fetch(*context, "Link");
        EXPECT_EQ(links.size(), static_cast<std::size_t>(kLinks));
        for (auto& link : links) {
            auto location = link->toOne("RelatedLocation");
            if (location) {
                EXPECT_EQ(location->entity().name(), "Location");
            }
        }
        for (auto& location : fetch(*context, "Location"))
            EXPECT_LE(location->toManyCount("Links"), static_cast<std::size_t>(kLinks));
        // The store takes saves and deletions over what it loaded.
        for (auto& link : links) context->deleteObject(link);
        EXPECT_TRUE(context->save());
    }
}

}  // namespace
