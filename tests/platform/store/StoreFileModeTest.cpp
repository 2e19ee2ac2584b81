// Store files hold personal data: the database and every journal SQLite makes beside it are for the user only.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/store/SQLiteDatabase.h"
#include "tests/support/PlatformTest.h"

namespace fs = std::filesystem;

namespace {

// Checks that store files end up readable and writable by their owner alone, by opening real
// databases in the test's home folder and reading the permission bits back with stat. One test
// creates a new store per journal mode under an umask that masks nothing, and looks at the side
// files while a write transaction is open. The other loosens an existing store by hand and expects
// the next open to tighten it.
class StoreFileModeTest : public testsupport::PlatformTest {
protected:
    static unsigned modeOf(const fs::path& path) {
        struct stat info {};
        // A failed stat gives 0, so a missing file fails the comparison with 0600 instead of
        // passing.
        return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
    }
};

TEST_F(StoreFileModeTest, TheDatabaseAndItsJournalsAreCreatedForTheUserOnly) {
    // A permissive umask must not matter.
    const mode_t previous = ::umask(0);
    for (const char* journal : {"DELETE", "WAL"}) {
        // A separate file per mode makes each round test creation, not the reopening of an earlier
        // file.
        const fs::path path = home() / (std::string("Store-") + journal + ".sqlite");
        platform::StoreError error;
        auto database = platform::SQLiteDatabase::open(path, 100, &error);
        ASSERT_TRUE(database) << error.message;
        EXPECT_EQ(modeOf(path), 0600u) << journal;
        ASSERT_TRUE(database->execute(std::string("PRAGMA journal_mode=") + journal));
        // Inside a write transaction the rollback journal exists; in WAL mode the -wal and -shm files do.
        ASSERT_TRUE(database->execute("BEGIN IMMEDIATE; CREATE TABLE t(x); INSERT INTO t VALUES (1);"));
        int companions = 0;
        for (const char* suffix : {"-journal", "-wal", "-shm"}) {
            const fs::path companion = path.string() + suffix;
            if (!fs::exists(companion)) continue;
            ++companions;
            EXPECT_EQ(modeOf(companion), 0600u) << companion;
        }
        // Without this count the loop above would pass when no side file was found at all.
        EXPECT_GT(companions, 0) << journal;
        ASSERT_TRUE(database->execute("COMMIT"));
    }
    ::umask(previous);
}

TEST_F(StoreFileModeTest, AnOlderWorldReadableStoreIsNarrowedWhenOpened) {
    const fs::path path = home() / "Old.sqlite";
    {
        platform::StoreError error;
        auto database = platform::SQLiteDatabase::open(path, 100, &error);
        ASSERT_TRUE(database);
        ASSERT_TRUE(database->execute("CREATE TABLE t(x); INSERT INTO t VALUES (42);"));
    }
    // The block above has released its database, so the mode is loosened between two opens.
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    const fs::path oldJournal = path.string() + "-wal";
    ::close(::open(oldJournal.c_str(), O_WRONLY | O_CREAT, 0644));
    ::chmod(oldJournal.c_str(), 0644);

    platform::StoreError error;
    auto database = platform::SQLiteDatabase::open(path, 100, &error);
    ASSERT_TRUE(database) << error.message;
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(modeOf(oldJournal), 0600u);
    auto statement = database->prepare("SELECT x FROM t");
    ASSERT_TRUE(statement);
}

}  // namespace
