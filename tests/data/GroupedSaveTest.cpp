// The saves of one turn of the main loop (the replies that came together) go into one commit at the turn's end:
// what the turn stored is in the file before the loop waits, a process killed then keeps it, and a commit that
// fails is told to whoever asked.
#include <sqlite3.h>

#include "data/Localized.h"
#include "data/Subscription.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "tests/data/DataLayerTest.h"
#include "tests/support/KilledChild.h"

using testsupport::killedRightAfter;

namespace {

class GroupedSaveTest : public DataLayerTest {
protected:
    std::shared_ptr<DataStorage> storage() { return DataStorage::sharedInstance(); }
    long long commits() { return storage()->persistentStoreCoordinator()->committedTransactionCount(); }

    // A reply as the network hands it over: a task of the main loop that stores a number and saves.
    void postReply(const std::string& msisdn, DataStorage::SaveFailure ifGroupFails = nullptr) {
        platform::dispatchMain([this, msisdn, ifGroupFails] {
            insert<Subscription>()->setMsisdn(msisdn);
            answers.push_back(storage()->scheduleSave(ifGroupFails) != DataStorage::SaveOutcome::Failed);
        });
    }

    // The numbers stored in the file, read by a connection of its own.
    std::vector<std::string> numbersInFile() {
        std::vector<std::string> numbers;
        sqlite3* db = nullptr;
        const auto file = platform::Paths::documents() / DataStorage::kStoreFileName;
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT msisdn FROM Subscription ORDER BY msisdn", -1, &s, nullptr) == SQLITE_OK)
                while (sqlite3_step(s) == SQLITE_ROW)
                    numbers.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
            sqlite3_finalize(s);
        }
        sqlite3_close_v2(db);
        return numbers;
    }

    std::vector<bool> answers;
};

TEST_F(GroupedSaveTest, TheRepliesOfOneTurnAreOneCommitThatAProcessKilledAfterTheTurnKeeps) {
    ASSERT_TRUE(storage()->saveContext());  // the file and its tables exist before the child writes
    ASSERT_TRUE(killedRightAfter([&] {
        const long long before = commits();
        for (const char* number : {"4520000001", "4520000002", "4520000003"}) postReply(number);
        platform::RunLoop::main().runPending();  // one turn: three replies
        const bool grouped = commits() == before + 1 && answers == std::vector<bool>{true, true, true};
        postReply("4520000004");  // the next turn has a commit of its own
        platform::RunLoop::main().runPending();
        return grouped && commits() == before + 2 && !storage()->managedObjectContext()->hasChanges();
    }));
    EXPECT_EQ(numbersInFile(), (std::vector<std::string>{"4520000001", "4520000002", "4520000003", "4520000004"}));
}

TEST_F(GroupedSaveTest, ASaveOutsideTheLoopsTasksCommitsAtOnce) {
    ASSERT_TRUE(storage()->saveContext());
    const long long before = commits();
    insert<Subscription>()->setMsisdn(std::string("4520000001"));
    EXPECT_TRUE(storage()->saveContext());
    EXPECT_EQ(commits(), before + 1);
    EXPECT_EQ(numbersInFile(), std::vector<std::string>{"4520000001"});
}

// A screen that showed a number tells by its mark whether the number's records may have changed since: a step of
// the number's chain (and the linking of its quotas with its products) raises that number's mark alone, in a
// turn's group or at once; any other save every number's.
TEST_F(GroupedSaveTest, AChainStepMarksItsOwnNumberAndAnyOtherSaveMarksEveryNumber) {
    const std::string one = "4520000001", two = "4520000002";
    auto marks = [&] { return std::pair{storage()->changeMarkOfNumber(one), storage()->changeMarkOfNumber(two)}; };
    auto start = marks();
    insert<Subscription>()->setMsisdn(one);
    ASSERT_TRUE(storage()->saveChainStep(true, false, one));
    EXPECT_GT(marks().first, start.first);
    EXPECT_EQ(marks().second, start.second);

    start = marks();
    platform::dispatchMain([&] { storage()->saveChainStep(true, false, two); });
    platform::RunLoop::main().runPending();
    EXPECT_EQ(marks().first, start.first);
    EXPECT_GT(marks().second, start.second);

    start = marks();
    storage()->connectQuotasWithServicesWithMSISDN(one);  // the number's quotas and products linked: its own records
    EXPECT_GT(marks().first, start.first);
    EXPECT_EQ(marks().second, start.second);

    const std::function<bool()> otherSaves[] = {
        [&] { return storage()->saveContext(); },
        [&] { return storage()->scheduleSave() != DataStorage::SaveOutcome::Failed; },
        [&] { return storage()->saveChainStep(true); },  // a log-in's own step
    };
    for (auto& save : otherSaves) {
        start = marks();
        ASSERT_TRUE(save());
        EXPECT_GT(marks().first, start.first);
        EXPECT_GT(marks().second, start.second);
    }
}

TEST_F(GroupedSaveTest, AFailedCommitIsToldToEachAskerAndTheNextSaveAnswersForItself) {
    ASSERT_TRUE(storage()->saveContext());
    auto receiver = std::make_shared<int>(0);
    std::vector<std::string> told;
    storage()->setReciver(receiver, [&](const platform::Value& value, DataStorage::ReceiverCall) {
        if (auto text = platform::values::string(value, "errorMessage")) told.push_back(*text);
    });
    // The table goes behind the store's back: the turn's commit cannot write.
    {
        sqlite3* db = nullptr;
        const auto file = platform::Paths::documents() / DataStorage::kStoreFileName;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "DROP TABLE Subscription", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close_v2(db);
    }
    int askerTold = 0;
    postReply("4520000001", [&](const platform::StoreError&) { ++askerTold; });
    postReply("4520000002");
    postReply("4520000003");
    platform::RunLoop::main().runPending();
    EXPECT_EQ(answers, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(askerTold, 1);
    EXPECT_EQ(told, std::vector<std::string>{localized("SAVE_FAILED")}) << "once for the saves that named no one";
    EXPECT_TRUE(storage()->managedObjectContext()->hasChanges()) << "the changes stay pending";

    // Until a save succeeds, saves commit at once and answer for themselves.
    postReply("4520000004");
    platform::RunLoop::main().runPending();
    EXPECT_EQ(answers.back(), false);
    EXPECT_EQ(askerTold, 1);
}

// A chain step whose next request does not depend on its reply: within a burst of replies, each sends its next
// request first and is applied after the replies already waiting; when saves are not grouped (or are failing), the
// step is applied first and the chain goes on only when it was kept.
TEST_F(GroupedSaveTest, AStepSendsItsNextRequestBeforeItIsAppliedOnlyWhileSavesAreGrouped) {
    ASSERT_TRUE(storage()->saveContext());
    std::vector<std::string> order;
    auto step = [&](const std::string& name, bool kept) {
        storage()->sendNextThenApply([&order, name] { order.push_back(name + " sent next"); },
                                     [&order, name, kept] {
                                         order.push_back(name + " applied");
                                         return kept;
                                     });
    };
    platform::dispatchMain([&] { step("first", true); });
    platform::dispatchMain([&] { step("second", true); });
    platform::RunLoop::main().runPending();
    platform::RunLoop::main().runPending();
    EXPECT_EQ(order,
              (std::vector<std::string>{"first sent next", "second sent next", "first applied", "second applied"}));

    order.clear();
    storage()->setGroupsSaves(false);
    platform::dispatchMain([&] { step("kept", true); });
    platform::dispatchMain([&] { step("not kept", false); });
    platform::RunLoop::main().runPending();
    EXPECT_EQ(order, (std::vector<std::string>{"kept applied", "kept sent next", "not kept applied"}));
    storage()->setGroupsSaves(true);
}

}  // namespace
