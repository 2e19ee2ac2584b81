// The log's checkpoints run on a thread of their own: commits that grow the log past the threshold leave the
// copying (and its disk syncs) to it, and nothing committed is lost on the way.
#include "platform/store/WALCheckpointer.h"

#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "platform/store/SQLiteDatabase.h"
#include "tests/platform/store/StoreTestModel.h"

using namespace platform;

namespace {

class WALCheckpointerTest : public storetest::StoreTest {
protected:
    std::unique_ptr<SQLiteDatabase> open() {
        std::filesystem::create_directories(storePath().parent_path());
        StoreError error;
        auto database = SQLiteDatabase::open(storePath(), 100, &error);
        EXPECT_TRUE(database) << error.description();
        return database;
    }

    static long long rows(SQLiteDatabase& database) {
        auto count = database.prepare("SELECT count(*) FROM t");
        return count && count->step() == SQLITE_ROW ? count->columnInteger(0) : -1;
    }
};

}  // namespace

TEST_F(WALCheckpointerTest, ALongLogIsCopiedIntoTheFileByItsOwnThreadAndEveryCommitStays) {
    constexpr int kCommits = WALCheckpointer::kPagesBeforeCheckpoint + 200;  // a page or more each
    {
        auto database = open();
        ASSERT_TRUE(database && database->execute("CREATE TABLE t (x BLOB)"));
        database->endCreation();
        ASSERT_NE(database->checkpointer(), nullptr);
        const auto sizeBefore = std::filesystem::file_size(storePath());
        const std::string blob(3000, 'x');
        auto insert = database->prepare("INSERT INTO t VALUES (?)");
        ASSERT_TRUE(insert);
        for (int i = 0; i < kCommits; ++i) {
            insert->reset();
            insert->bindText(1, blob);
            ASSERT_EQ(insert->step(), SQLITE_DONE);
        }
        database->checkpointer()->waitUntilIdle();
        EXPECT_GE(database->checkpointer()->checkpointCount(), 1);
        // The writing connection checkpoints nothing itself: what reached the file came through the other thread.
        EXPECT_GT(std::filesystem::file_size(storePath()), sizeBefore);
        EXPECT_EQ(rows(*database), kCommits);
    }
    auto reopened = open();
    ASSERT_TRUE(reopened);
    EXPECT_EQ(rows(*reopened), kCommits);
    auto check = reopened->prepare("PRAGMA integrity_check");
    ASSERT_TRUE(check && check->step() == SQLITE_ROW);
    EXPECT_EQ(check->columnText(0), "ok");
}

TEST_F(WALCheckpointerTest, AShortLogStartsNoThreadAndClosingStillEmptiesTheLog) {
    {
        auto database = open();
        ASSERT_TRUE(database && database->execute("CREATE TABLE t (x)"));
        database->endCreation();
        for (int i = 0; i < 10; ++i) ASSERT_TRUE(database->execute("INSERT INTO t VALUES (1)"));
        EXPECT_EQ(database->checkpointer()->checkpointCount(), 0);
    }
    // The last connection to close copied the log into the file and removed it, as SQLite does.
    EXPECT_FALSE(std::filesystem::exists(storePath().string() + "-wal"));
    auto reopened = open();
    EXPECT_EQ(rows(*reopened), 10);
}

// When the thread cannot open its own connection (here the file is gone from its folder while the store holds it
// open), the writing connection checkpoints as SQLite would by itself: the log does not grow without end.
TEST_F(WALCheckpointerTest, WithoutItsOwnConnectionTheWriterCheckpointsItself) {
    auto database = open();
    ASSERT_TRUE(database && database->execute("CREATE TABLE t (x BLOB)"));
    database->endCreation();
    std::filesystem::remove(storePath());
    const std::string blob(3000, 'x');
    auto insert = database->prepare("INSERT INTO t VALUES (?)");
    ASSERT_TRUE(insert);
    constexpr int kCommits = 3 * WALCheckpointer::kPagesBeforeCheckpoint;
    for (int i = 0; i < kCommits; ++i) {
        insert->reset();
        insert->bindText(1, blob);
        ASSERT_EQ(insert->step(), SQLITE_DONE);
        if (i == WALCheckpointer::kPagesBeforeCheckpoint) database->checkpointer()->waitUntilIdle();
    }
    // The frames now in the log: a log never copied back would hold every commit's pages.
    auto frames = database->prepare("PRAGMA wal_checkpoint(PASSIVE)");
    ASSERT_TRUE(frames && frames->step() == SQLITE_ROW);
    EXPECT_LT(frames->columnInteger(1), 2 * WALCheckpointer::kPagesBeforeCheckpoint);
    EXPECT_EQ(rows(*database), kCommits);
}
