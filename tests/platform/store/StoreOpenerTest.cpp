// How a store is opened at the launch: what the opening answers (the coordinator, the file it replaced, the records
// it kept), the seed a first start begins from, and a store that cannot be opened answered rather than ended on.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/foundation/Paths.h"
#include "platform/store/SQLiteDatabase.h"
#include "platform/store/StoreOpener.h"
#include "platform/store/StoreRecovery.h"
#include "tests/platform/store/StoreTestModel.h"

namespace fs = std::filesystem;
using platform::OpenedStore;
using platform::StoreOpener;

namespace {

class StoreOpenerTest : public storetest::StoreTest {
protected:
    StoreOpener::Request request() { return {storetest::makeModel(), storePath(), std::nullopt}; }

    void writeLinks(int count) {
        auto context = openContext();
        for (int i = 0; i < count; ++i)
            context->insertNewObject("Link")->setValue("Title", "link " + std::to_string(i));
        ASSERT_TRUE(context->save());
    }

    // Keeps every link that can be read out of the replaced file.
    static std::size_t keepLinks(platform::ManagedObjectContext& context,
                                 const platform::PersistentStoreCoordinator& coordinator) {
        std::size_t kept = 0;
        for (auto& record : coordinator.readRecordsOfReplacedFile("Link")) {
            context.insertNewObject("Link")->setValue("Title", record.value("Title", std::string()));
            ++kept;
        }
        return kept;
    }
};

TEST_F(StoreOpenerTest, AnswersTheStoreTheFileItReplacedAndTheRecordsItKept) {
    // A sound file: opened as it is, nothing replaced, nothing to keep.
    writeLinks(3);
    platform::StoreError error;
    auto opened = StoreOpener::open(request(), &error);
    ASSERT_TRUE(opened) << error.description();
    EXPECT_TRUE(opened->coordinator->hasStore());
    EXPECT_FALSE(opened->replacedFile);
    EXPECT_TRUE(StoreOpener::keepRecordsOfReplacedFile(*opened, keepLinks, &error));
    EXPECT_EQ(opened->keptRecords, 0u);
    EXPECT_EQ(fetch(*opened->context, "Link").size(), 3u);
    opened.reset();

    // A file whose header is gone: moved aside and replaced; its links are kept and saved with the read-out mark.
    auto bytes = platform::readFile(storePath()).value_or("");
    ASSERT_GT(bytes.size(), 100u);
    bytes.replace(0, 100, std::string(100, 'x'));
    std::ofstream(storePath(), std::ios::binary | std::ios::trunc) << bytes;
    opened = StoreOpener::open(request(), &error);
    ASSERT_TRUE(opened) << error.description();
    EXPECT_EQ(opened->replacedFile, platform::StoreRecovery::damagedCopyPath(storePath()));
    EXPECT_TRUE(StoreOpener::keepRecordsOfReplacedFile(*opened, keepLinks, &error)) << error.description();
    EXPECT_EQ(opened->keptRecords, 3u);
    EXPECT_FALSE(fs::exists(platform::StoreRecovery::unreadNotePath(storePath()))) << "read out and saved";
    opened.reset();
    auto again = StoreOpener::open(request(), &error);
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->replacedFile) << "the copy is not handed out again";
    EXPECT_EQ(fetch(*again->context, "Link").size(), 3u);
}

TEST_F(StoreOpenerTest, AKeptRecordsSaveThatFailsIsAnsweredAndTheCopyIsReadAgainAtTheNextOpen) {
    writeLinks(2);
    auto bytes = platform::readFile(storePath()).value_or("");
    bytes.replace(0, 100, std::string(100, 'x'));
    std::ofstream(storePath(), std::ios::binary | std::ios::trunc) << bytes;
    platform::StoreError error;
    auto opened = StoreOpener::open(request(), &error);
    ASSERT_TRUE(opened && opened->replacedFile);
    opened->coordinator->failSavesWith(13);  // SQLITE_FULL
    EXPECT_FALSE(StoreOpener::keepRecordsOfReplacedFile(*opened, keepLinks, &error));
    EXPECT_EQ(error.code, 13);
    opened.reset();
    auto again = StoreOpener::open(request(), &error);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->replacedFile) << "handed out again: its records were not saved";
    EXPECT_TRUE(StoreOpener::keepRecordsOfReplacedFile(*again, keepLinks, &error));
    EXPECT_EQ(again->keptRecords, 2u);
}

TEST_F(StoreOpenerTest, AFirstStartBeginsFromTheSeedWithoutALogLeftBehind) {
    writeLinks(4);
    const fs::path seed = home() / "seed.sqlite";
    fs::rename(storePath(), seed);
    for (auto& companion : platform::SQLiteDatabase::companionFiles(storePath())) fs::remove(companion);
    // A log that belongs to no file any more.
    std::ofstream(platform::SQLiteDatabase::companionFiles(storePath()).front()) << "stale log";
    auto withSeed = request();
    withSeed.seed = seed;
    platform::StoreError error;
    auto opened = StoreOpener::open(withSeed, &error);
    ASSERT_TRUE(opened) << error.description();
    EXPECT_EQ(fetch(*opened->context, "Link").size(), 4u);
    EXPECT_FALSE(opened->replacedFile);
}

TEST_F(StoreOpenerTest, AStoreThatCannotBeOpenedIsAnsweredNotEndedOn) {
    // A folder where the file should be: no database, and no damage to replace either.
    fs::create_directories(storePath());
    platform::StoreError error;
    auto opened = StoreOpener::open(request(), &error);
    EXPECT_FALSE(opened);
    EXPECT_NE(error.code, 0) << error.description();
    EXPECT_TRUE(fs::is_directory(storePath())) << "left as it is";
}

}  // namespace
