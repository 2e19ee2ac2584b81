// Gathering a commit's log frames into one write must not delay any of them past the commit: another connection
// reads every commit as soon as it returns, and a process killed right after its commits leaves them all in the
// file, also for transactions larger than the page cache (frames written before the commit, pages written twice).
#include <sqlite3.h>

#include <string>

#include "platform/store/LogWriteBatching.h"
#include "tests/platform/store/StoreTestModel.h"
#include "tests/support/KilledChild.h"

using namespace platform;

namespace {

class LogWriteBatchingTest : public storetest::StoreTest {
protected:
    sqlite3* open(bool batching) {
        std::filesystem::create_directories(storePath().parent_path());
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(storePath().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                  batching ? logWriteBatchingLayer() : nullptr),
                  SQLITE_OK);
        return db;
    }
    static bool run(sqlite3* db, const std::string& sql) {
        char* message = nullptr;
        const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
        EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (message ? message : "");
        sqlite3_free(message);
        return rc == SQLITE_OK;
    }
    static std::string answer(sqlite3* db, const std::string& sql) {
        sqlite3_stmt* s = nullptr;
        std::string result = "none";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
        return result;
    }
    // The store's settings: the log, synced at checkpoints only, no automatic checkpoint (a reader's connection may
    // not copy the log back while the test reads it).
    static bool setUpLog(sqlite3* db, int cachePages) {
        return run(db,
                   "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA wal_autocheckpoint = 0;"
                   "PRAGMA cache_size = " +
                       std::to_string(cachePages));
    }
};

TEST_F(LogWriteBatchingTest, EveryCommitIsReadByAnotherConnectionAsSoonAsItReturns) {
    auto writer = open(true);
    ASSERT_TRUE(setUpLog(writer, 100));
    ASSERT_TRUE(run(writer, "CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT); CREATE TABLE u (k INTEGER PRIMARY KEY)"));
    auto reader = open(false);
    for (int commit = 1; commit <= 60; ++commit) {
        // One row, a few pages of them or a great many (more than the file layer below writes in one call), into
        // one table or two.
        const int rows = commit % 20 == 0 ? 2000 : commit % 7 == 0 ? 40 : 1;
        std::string sql = "BEGIN IMMEDIATE;";
        for (int i = 0; i < rows; ++i)
            sql += "INSERT INTO t (v) VALUES (printf('%0300d', " + std::to_string(commit * 1000 + i) + "));";
        if (commit % 3 == 0) sql += "INSERT INTO u DEFAULT VALUES;";
        ASSERT_TRUE(run(writer, sql + "COMMIT"));
        ASSERT_EQ(answer(reader, "SELECT max(v) FROM t"), answer(writer, "SELECT max(v) FROM t")) << commit;
        ASSERT_EQ(answer(reader, "SELECT count(*) FROM u"), std::to_string(commit / 3)) << commit;
    }
    EXPECT_EQ(answer(reader, "PRAGMA integrity_check"), "ok");
    sqlite3_close_v2(reader);
    sqlite3_close_v2(writer);
}

TEST_F(LogWriteBatchingTest, CommitsOfAKilledProcessAreKeptWhateverTheirSize) {
    {
        auto db = open(true);
        ASSERT_TRUE(setUpLog(db, 10));
        ASSERT_TRUE(run(db, "CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT)"));
        sqlite3_close_v2(db);
    }
    // With a cache of ten pages the large transactions write frames before their commit, and change pages they had
    // written already (their frames are written again in place, with their checksums made anew at the commit).
    ASSERT_TRUE(testsupport::killedRightAfter([&] {
        auto db = open(true);
        bool ok = setUpLog(db, 10);
        ok = ok && run(db, "INSERT INTO t (v) VALUES ('small')");
        ok = ok && run(db,
                       "BEGIN IMMEDIATE;"
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)"
                       " INSERT INTO t (v) SELECT printf('%0200d', i) FROM n;"
                       "UPDATE t SET v = 'first' || v WHERE k < 200;"
                       "UPDATE t SET v = 'again' WHERE k < 50;"
                       "COMMIT");
        ok = ok && run(db, "UPDATE t SET v = 'last' WHERE k = 1");
        return ok;  // not closed: the process ends with the connection open
    }));
    auto db = open(false);
    EXPECT_EQ(answer(db, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(answer(db, "SELECT count(*) FROM t"), "3001");
    EXPECT_EQ(answer(db, "SELECT v FROM t WHERE k = 1"), "last");
    EXPECT_EQ(answer(db, "SELECT count(*) FROM t WHERE v = 'again'"), "48");
    EXPECT_EQ(answer(db, "SELECT count(*) FROM t WHERE v LIKE 'first%'"), "150");
    EXPECT_EQ(answer(db, "SELECT v FROM t WHERE k = 3001"), std::string(196, '0') + "3000");
    sqlite3_close_v2(db);
}

}  // namespace
