// A store file that cannot be used is moved aside and replaced, and what can still be read of it is read out; a
// save that finds no room fails and keeps what the file held.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <fstream>
#include <functional>
#include <random>

#include "platform/foundation/Paths.h"
#include "platform/store/SQLiteDatabase.h"
#include "tests/platform/store/StoreTestModel.h"

namespace fs = std::filesystem;
using platform::PersistentStoreCoordinator;

namespace {

constexpr int kKeptLinks = 100;

std::string keptLinkTitle(int i) {
    char head[16];
    std::snprintf(head, sizeof head, "title-%03d-", i);
    return head + std::string(480, 'a' + i % 26);
}

class StoreRecoveryTest : public storetest::StoreTest {
protected:
    static platform::StoreOptions replacing() {
        platform::StoreOptions options;
        options.replaceDamagedFile = true;
        return options;
    }

    // Links (the records to keep) first, over a dozen pages; then pictures over a few hundred pages after them.
    void writeStore() {
        auto context = openContext();
        for (int i = 0; i < kKeptLinks; ++i) {
            auto link = context->insertNewObject("Link");
            link->setValue("Title", keptLinkTitle(i));
            link->setValue("NativeSortOrder", i);
        }
        ASSERT_TRUE(context->save());
        for (int i = 0; i < 100; ++i)
            context->insertNewObject("Cache")->setData("Data", std::string(8000, static_cast<char>('A' + i % 26)));
        ASSERT_TRUE(context->save());
        // Closing the last connection writes the log into the file.
    }

    std::string fileBytes() { return platform::readFile(storePath()).value_or(""); }
    void writeBytes(const std::string& bytes) {
        std::ofstream out(storePath(), std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    static void scramble(std::string& bytes, size_t offset, size_t length) {
        std::mt19937 random(7);
        for (size_t i = offset; i < offset + length && i < bytes.size(); ++i) bytes[i] = static_cast<char>(random());
    }
    static size_t pageSize(const std::string& bytes) {
        return (static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]);
    }

    std::shared_ptr<PersistentStoreCoordinator> reopen() {
        auto coordinator = PersistentStoreCoordinator::create(storetest::makeModel());
        platform::StoreError error;
        EXPECT_TRUE(coordinator->addSQLiteStore(storePath(), &error, replacing())) << error.description();
        return coordinator;
    }

    static std::vector<std::string> titles(const std::vector<platform::Value>& records) {
        std::vector<std::string> out;
        for (auto& r : records) out.push_back(r.value("Title", std::string()));
        return out;
    }
};

TEST_F(StoreRecoveryTest, ADamagedFileIsMovedAsideReplacedAndWhatIsReadableIsReadOut) {
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
        size_t fewestKept, mostKept;
        bool firstAndLastKept;
    };
    const Case cases[] = {
        // SQLite refuses the whole file: the records come back from their own pages.
        {"broken header", [](std::string& b) { scramble(b, 0, 100); }, kKeptLinks, kKeptLinks, true},
        {"random bytes", [](std::string& b) { scramble(b, 0, b.size()); }, 0, 0, false},
        {"cut in half", [](std::string& b) { b.resize(b.size() / 2); }, kKeptLinks, kKeptLinks, true},
        {"pages in the middle",
         [](std::string& b) {
             const size_t page = pageSize(b), pages = b.size() / page;
             for (size_t p : {pages / 3, pages / 2, 2 * pages / 3}) scramble(b, p * page, page);
         },
         kKeptLinks, kKeptLinks, true},
        {"a page of the kept records",
         [](std::string& b) {
             const size_t page = pageSize(b);
             const size_t at = b.find(keptLinkTitle(50).substr(0, 10));
             ASSERT_NE(at, std::string::npos);
             scramble(b, at / page * page, page);
         },
         kKeptLinks / 2, kKeptLinks - 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(storePath().parent_path());
        writeStore();
        auto bytes = fileBytes();
        c.damage(bytes);
        writeBytes(bytes);

        auto coordinator = reopen();
        ASSERT_TRUE(coordinator->hasStore());
        ASSERT_TRUE(coordinator->replacedFile());
        EXPECT_EQ(*coordinator->replacedFile(), PersistentStoreCoordinator::damagedCopyPath(storePath()));
        EXPECT_EQ(platform::readFile(*coordinator->replacedFile()), bytes) << "kept as it was found";
        EXPECT_FALSE(coordinator->replacementReason().empty());

        auto kept = titles(coordinator->readRecordsOfReplacedFile("Link"));
        EXPECT_GE(kept.size(), c.fewestKept);
        EXPECT_LE(kept.size(), c.mostKept);
        for (auto& title : kept) EXPECT_EQ(title, keptLinkTitle(std::stoi(title.substr(6, 3)))) << "whole records only";
        if (c.firstAndLastKept && !kept.empty()) {
            EXPECT_EQ(kept.front(), keptLinkTitle(0));
            EXPECT_EQ(kept.back(), keptLinkTitle(kKeptLinks - 1));
        }

        // The new file is empty and takes saves.
        auto context = platform::ManagedObjectContext::create(coordinator);
        EXPECT_TRUE(fetch(*context, "Link").empty());
        context->insertNewObject("Link")->setValue("Title", std::string("new"));
        EXPECT_TRUE(context->save());
        // The reading left nothing beside the copy.
        EXPECT_FALSE(fs::exists(coordinator->replacedFile()->string() + ".reading"));
    }
}

TEST_F(StoreRecoveryTest, AFileFoundDamagedByAnEarlierOperationIsReplacedAtTheNextOpenOnceOnly) {
    writeStore();
    {
        // A save that finds the file damaged fails, and leaves the note for the next open.
        auto coordinator = reopen();
        auto context = platform::ManagedObjectContext::create(coordinator);
        context->insertNewObject("Link")->setValue("Title", std::string("unsaved"));
        coordinator->failSavesWith(SQLITE_CORRUPT);
        platform::StoreError error;
        EXPECT_FALSE(context->save(&error));
        EXPECT_TRUE(platform::SQLiteDatabase::isDamage(error.code)) << error.description();
        EXPECT_TRUE(fs::exists(PersistentStoreCoordinator::damageNotePath(storePath())));
    }
    {
        auto coordinator = reopen();
        ASSERT_TRUE(coordinator->replacedFile());
        EXPECT_EQ(coordinator->readRecordsOfReplacedFile("Link").size(), static_cast<size_t>(kKeptLinks));
        EXPECT_FALSE(fs::exists(PersistentStoreCoordinator::damageNotePath(storePath())));
        coordinator->finishReadOutWithNextSave();
        EXPECT_TRUE(coordinator->finishReadOut());
    }
    EXPECT_FALSE(reopen()->replacedFile()) << "the new file is used as it is";

    // A second damaged file takes the place of the first copy: one copy at most.
    writeBytes("not a database at all, but long enough to be taken for one's header......................");
    auto coordinator = reopen();
    ASSERT_TRUE(coordinator->replacedFile());
    EXPECT_EQ(platform::readFile(*coordinator->replacedFile()).value_or("").substr(0, 14), "not a database");
    EXPECT_TRUE(fs::exists(PersistentStoreCoordinator::unreadNotePath(storePath())));
    size_t copies = 0;
    for (auto& entry : fs::directory_iterator(storePath().parent_path()))
        copies += entry.path().extension() == ".damaged";
    EXPECT_EQ(copies, 1u);
}

// A start stopped after the damaged file went aside and before its records were saved into the new one (killed,
// crashed, stopped by the watchdog) loses nothing: the next open hands the copy out again, until the records are
// saved with the mark that they were, and a copy whose reading never finishes is given up after three starts.
TEST_F(StoreRecoveryTest, AReadOutStoppedBeforeItsSaveIsResumedAtTheNextOpen) {
    writeStore();
    auto bytes = fileBytes();
    scramble(bytes, bytes.size() / 2 / pageSize(bytes) * pageSize(bytes), pageSize(bytes));
    writeBytes(bytes);
    {
        auto coordinator = reopen();
        ASSERT_TRUE(coordinator->replacedFile());
        // Stopped in the middle: read, inserted, nothing saved.
        auto context = platform::ManagedObjectContext::create(coordinator);
        for (auto& record : coordinator->readRecordsOfReplacedFile("Link", 10))
            context->insertNewObject("Link")->setValue("Title", record["Title"]);
    }
    EXPECT_TRUE(fs::exists(PersistentStoreCoordinator::damagedCopyPath(storePath())));
    {
        // Stopped again, this time after a save of other records that did not carry the mark.
        auto coordinator = reopen();
        ASSERT_TRUE(coordinator->replacedFile()) << "the copy is handed out again";
        auto context = platform::ManagedObjectContext::create(coordinator);
        context->insertNewObject("Cache")->setValue("Name", std::string("unrelated"));
        ASSERT_TRUE(context->save());
    }
    {
        auto coordinator = reopen();
        ASSERT_TRUE(coordinator->replacedFile());
        auto context = platform::ManagedObjectContext::create(coordinator);
        auto records = coordinator->readRecordsOfReplacedFile("Link");
        EXPECT_EQ(records.size(), static_cast<size_t>(kKeptLinks));
        for (auto& record : records) context->insertNewObject("Link")->setValue("Title", record["Title"]);
        coordinator->finishReadOutWithNextSave();
        ASSERT_TRUE(context->save());
        EXPECT_TRUE(coordinator->finishReadOut());
        EXPECT_FALSE(fs::exists(PersistentStoreCoordinator::unreadNotePath(storePath())));
    }
    {
        // Saved once: neither read again nor saved twice.
        auto coordinator = reopen();
        EXPECT_FALSE(coordinator->replacedFile());
        auto context = platform::ManagedObjectContext::create(coordinator);
        EXPECT_EQ(fetch(*context, "Link").size(), static_cast<size_t>(kKeptLinks));
    }
    // The note left beside records that were saved (stopped between the commit and the replacement's settling):
    // the file counts as replaced again, for what its owner had left to do, but its copy is not read twice.
    platform::writeFileAtomically(PersistentStoreCoordinator::unreadNotePath(storePath()), "1\n", 0600);
    {
        auto coordinator = reopen();
        ASSERT_TRUE(coordinator->replacedFile());
        EXPECT_TRUE(coordinator->readOutDone());
        EXPECT_TRUE(coordinator->readRecordsOfReplacedFile("Link").empty());
        auto context = platform::ManagedObjectContext::create(coordinator);
        EXPECT_EQ(fetch(*context, "Link").size(), static_cast<size_t>(kKeptLinks));
        EXPECT_TRUE(fs::exists(PersistentStoreCoordinator::unreadNotePath(storePath())));
        coordinator->settleReplacement();
    }
    EXPECT_FALSE(fs::exists(PersistentStoreCoordinator::unreadNotePath(storePath())));
    EXPECT_FALSE(reopen()->replacedFile());

    // A copy that is never read out to the end is handed out at three starts, then left.
    writeBytes("not a database at all, but long enough to be taken for one's header......................");
    int handedOut = 0;
    for (int start = 0; start < 6; ++start) handedOut += reopen()->replacedFile().has_value();
    EXPECT_EQ(handedOut, 3);
    EXPECT_TRUE(fs::exists(PersistentStoreCoordinator::damagedCopyPath(storePath())));
}

// An owner with more to do after the read-out (logging the person in again) keeps the replacement open: every start
// stopped before it settles finds the file replaced again, read out already; settling before the records are saved
// does nothing.
TEST_F(StoreRecoveryTest, AReplacementKeptOpenStaysReplacedUntilSettled) {
    writeStore();
    writeBytes("not a database at all, but long enough to be taken for one's header......................");
    {
        auto coordinator = reopen();
        ASSERT_TRUE(coordinator->replacedFile());
        coordinator->keepReplacementOpen();
        coordinator->settleReplacement();
        EXPECT_TRUE(fs::exists(PersistentStoreCoordinator::unreadNotePath(storePath()))) << "nothing saved yet";
        coordinator->finishReadOutWithNextSave();
        auto context = platform::ManagedObjectContext::create(coordinator);
        context->insertNewObject("Link")->setValue("Title", std::string("kept"));
        ASSERT_TRUE(context->save());
        EXPECT_TRUE(coordinator->readOutDone());
    }
    for (int start = 0; start < 2; ++start) {
        auto coordinator = reopen();
        ASSERT_TRUE(coordinator->replacedFile()) << start;
        EXPECT_TRUE(coordinator->readOutDone());
        coordinator->keepReplacementOpen();
        coordinator->finishReadOutWithNextSave();
        auto context = platform::ManagedObjectContext::create(coordinator);
        context->insertNewObject("Cache")->setValue("Name", std::string("later"));
        ASSERT_TRUE(context->save());
        EXPECT_EQ(fetch(*context, "Link").size(), 1u) << "saved once";
        if (start == 1) coordinator->settleReplacement();
    }
    EXPECT_FALSE(fs::exists(PersistentStoreCoordinator::unreadNotePath(storePath())));
    EXPECT_FALSE(reopen()->replacedFile());
}

// A start killed after the file went aside but before its log followed it: the log is the copy's, never the new
// file's, and goes beside the copy at the next open.
TEST_F(StoreRecoveryTest, ALogLeftBehindByAMoveCutShortFollowsTheCopy) {
    writeStore();
    const auto copy = PersistentStoreCoordinator::damagedCopyPath(storePath());
    const auto log = platform::SQLiteDatabase::companionFiles(storePath()).front();
    fs::rename(storePath(), copy);
    std::ofstream(log, std::ios::binary) << "the copy's log";
    platform::writeFileAtomically(PersistentStoreCoordinator::unreadNotePath(storePath()), "1\n", 0600);

    auto coordinator = reopen();
    ASSERT_TRUE(coordinator->replacedFile());
    EXPECT_EQ(platform::readFile(platform::SQLiteDatabase::companionFiles(copy).front()), "the copy's log");
    auto context = platform::ManagedObjectContext::create(coordinator);
    EXPECT_TRUE(fetch(*context, "Link").empty()) << "a new file";
    EXPECT_EQ(coordinator->readRecordsOfReplacedFile("Link").size(), static_cast<size_t>(kKeptLinks));
}

TEST_F(StoreRecoveryTest, AFileThatIsNoStoreButNoDamageEitherIsLeftAlone) {
    // A folder where the file should be: nothing to move aside, the open fails as before.
    fs::create_directories(storePath() / "inside");
    auto coordinator = PersistentStoreCoordinator::create(storetest::makeModel());
    platform::StoreError error;
    EXPECT_FALSE(coordinator->addSQLiteStore(storePath(), &error, replacing()));
    EXPECT_FALSE(platform::SQLiteDatabase::isDamage(error.code)) << error.description();
    EXPECT_TRUE(fs::is_directory(storePath() / "inside"));
    EXPECT_FALSE(fs::exists(PersistentStoreCoordinator::damagedCopyPath(storePath())));
}

TEST_F(StoreRecoveryTest, ASaveWithoutRoomFailsKeepsTheFileAndSucceedsOnceThereIsRoom) {
    writeStore();
    auto coordinator = reopen();
    EXPECT_FALSE(coordinator->replacedFile()) << "a sound file is used as it is";
    auto context = platform::ManagedObjectContext::create(coordinator);
    auto before = fetch(*context, "Link").size();
    coordinator->limitFileGrowth(true);
    for (int i = 0; i < 50; ++i) context->insertNewObject("Cache")->setData("Data", std::string(8000, 'z'));
    context->insertNewObject("Link")->setValue("Title", std::string("late"));
    platform::StoreError error;
    ASSERT_FALSE(context->save(&error));
    EXPECT_EQ(error.code & 0xff, SQLITE_FULL) << error.description();
    EXPECT_FALSE(platform::SQLiteDatabase::isDamage(error.code));
    EXPECT_FALSE(fs::exists(PersistentStoreCoordinator::damageNotePath(storePath()))) << "no room is no damage";
    EXPECT_TRUE(context->hasChanges()) << "the changes stay pending";

    {
        // What the file holds meanwhile: the earlier records, whole.
        auto other = platform::PersistentStoreCoordinator::create(storetest::makeModel());
        ASSERT_TRUE(other->addSQLiteStore(storePath()));
        auto reader = platform::ManagedObjectContext::create(other);
        EXPECT_EQ(fetch(*reader, "Link").size(), before);
    }

    coordinator->limitFileGrowth(false);
    EXPECT_TRUE(context->save(&error)) << error.description();
    EXPECT_EQ(fetch(*context, "Link").size(), before + 1);
}

}  // namespace
