#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WorkQueue.h"
#include "tests/support/PlatformTest.h"

using namespace platform;

class RunLoopTest : public testsupport::PlatformTest {};

TEST_F(RunLoopTest, ClosuresPostedFromThreadsRunOnMainInPostOrder) {
    constexpr int kThreads = 4, kPerThread = 50;
    std::atomic<int> ticket{0};
    std::mutex postMutex;
    std::vector<int> ran;
    bool allOnMain = true;
    auto mainId = std::this_thread::get_id();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kPerThread; ++i) {
                // Take a ticket and post under one lock, so the ticket order is the post order.
                std::lock_guard lock(postMutex);
                int mine = ticket++;
                dispatchMain([&, mine] {
                    ran.push_back(mine);
                    allOnMain = allOnMain && std::this_thread::get_id() == mainId;
                });
            }
        });
    }
    for (auto& t : threads) t.join();
    ASSERT_TRUE(runUntil([&] { return ran.size() == kThreads * kPerThread; }));
    EXPECT_TRUE(allOnMain);
    for (size_t i = 0; i < ran.size(); ++i) ASSERT_EQ(ran[i], static_cast<int>(i));
}

TEST_F(RunLoopTest, NextTurnRunsAfterTheCurrentTaskEnds) {
    std::vector<std::string> order;
    dispatchMain([&] {
        dispatchAfter(0, [&] { order.push_back("next turn"); });
        order.push_back("current end");
    });
    runUntilIdle();
    EXPECT_EQ(order, (std::vector<std::string>{"current end", "next turn"}));
}

TEST_F(RunLoopTest, WorkForATurnsEndRunsAfterItsTasksBeforeTimersAndOnlyInsideATurn) {
    std::vector<std::string> order;
    EXPECT_FALSE(RunLoop::main().atEndOfTurn([&] { order.push_back("never"); }));
    auto timer = Timer::scheduled(0, false, [&](Timer&) { order.push_back("timer"); });
    dispatchMain([&] {
        order.push_back("a");
        EXPECT_TRUE(RunLoop::main().isRunningPostedTasks());
        RunLoop::main().atEndOfTurn([&] {
            order.push_back("end 1");
            RunLoop::main().atEndOfTurn([&] { order.push_back("end 2"); });  // joins the same turn's end
        });
        dispatchMain([&] { order.push_back("next turn"); });
    });
    dispatchMain([&] { order.push_back("b"); });
    RunLoop::main().runPending();
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "end 1", "end 2", "timer"}));
    EXPECT_FALSE(RunLoop::main().isRunningPostedTasks());
    RunLoop::main().runPending();
    EXPECT_EQ(order.back(), "next turn");
}

// A burst of replies taken up in one turn holds only the one being handled: each task's captures go as it ends,
// not with the whole turn's.
TEST_F(RunLoopTest, ATaskLetsGoOfWhatItHoldsBeforeTheNextTaskOfItsTurnRuns) {
    std::vector<std::string> order;
    auto held = std::shared_ptr<int>(new int(1), [&](int* p) {
        order.push_back("first's capture freed");
        delete p;
    });
    dispatchMain([&order, held] { order.push_back("first"); });
    held.reset();
    dispatchMain([&] { order.push_back("second"); });
    RunLoop::main().runPending();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "first's capture freed", "second"}));
}

TEST_F(RunLoopTest, DelayedDispatchWaitsForTheClock) {
    int fired = 0;
    dispatchAfter(0.3, [&] { ++fired; });
    runUntilIdle();
    advance(0.29);
    EXPECT_EQ(fired, 0);
    advance(0.01);
    EXPECT_EQ(fired, 1);
    advance(10);
    EXPECT_EQ(fired, 1);
}

TEST_F(RunLoopTest, DelayedDispatchesWithOneDelayRunInOrder) {
    std::string order;
    dispatchAfter(0.5, [&] { order += "a"; });
    dispatchAfter(0.2, [&] { order += "b"; });
    dispatchAfter(0.5, [&] { order += "c"; });
    advance(1);
    EXPECT_EQ(order, "bac");
}

TEST_F(RunLoopTest, RepeatingTimerFiresAtEachIntervalUntilInvalidated) {
    double start = clock().now();
    std::vector<double> firedAt;
    auto timer = Timer::scheduled(2, true, [&](Timer&) { firedAt.push_back(clock().now() - start); });
    advance(6.5);
    EXPECT_EQ(firedAt, (std::vector<double>{2, 4, 6}));
    timer->invalidate();
    EXPECT_FALSE(timer->isValid());
    advance(10);
    EXPECT_EQ(firedAt.size(), 3u);
}

TEST_F(RunLoopTest, OneShotTimerIsInvalidAfterFiring) {
    int fired = 0;
    auto timer = Timer::scheduled(1, false, [&](Timer&) { ++fired; });
    EXPECT_TRUE(timer->isValid());
    advance(1);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer->isValid());
}

TEST_F(RunLoopTest, TimerDoesNotKeepItsTargetAlive) {
    auto target = std::make_shared<int>(0);
    std::weak_ptr<int> weakTarget = target;
    int fired = 0;
    auto timer = Timer::scheduled(
        1, true, [&](Timer&) { ++fired; }, target);
    target.reset();
    EXPECT_TRUE(weakTarget.expired());
    advance(3);
    EXPECT_EQ(fired, 0);
    EXPECT_FALSE(timer->isValid());
}

TEST_F(RunLoopTest, PerformOnMainAndWaitRunsInlineOnMainAndBlocksElsewhere) {
    int value = 0;
    performOnMainAndWait([&] { value = 1; });
    EXPECT_EQ(value, 1);

    std::atomic<bool> done{false};
    std::thread worker([&] {
        performOnMainAndWait([&] { value = 2; });
        done = true;
    });
    ASSERT_TRUE(runUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(value, 2);
}

TEST_F(RunLoopTest, WorkQueuePostsItsResultBackToMain) {
    auto mainId = std::this_thread::get_id();
    std::thread::id workerId, completionId;
    int result = 0;
    WorkQueue::global().async<int>(
        [&] {
            workerId = std::this_thread::get_id();
            return 42;
        },
        [&](int r) {
            completionId = std::this_thread::get_id();
            result = r;
        });
    ASSERT_TRUE(runUntil([&] { return result == 42; }));
    EXPECT_NE(workerId, mainId);
    EXPECT_EQ(completionId, mainId);
}

namespace {
// An event source that counts what the loop asks of it and hands out one "event" (a task of its own).
class CountingSource : public platform::RunLoopSource {
public:
    void perform(bool ranWork) override { performs.push_back(ranWork); }
    // The second wait ends the run (as a closed window would).
    void waitForEvents(double) override {
        if (++waits == 2) platform::RunLoop::main().stop();
    }
    void wake() override { ++wakes; }
    std::vector<bool> performs;
    int waits = 0;
    std::atomic<int> wakes{0};
};
}  // namespace

TEST_F(RunLoopTest, AnEventSourceIsServedEachTurnWaitedInAndWokenByPostsFromAnyThread) {
    auto source = std::make_shared<CountingSource>();
    platform::RunLoop::main().setSource(source);
    // A burst of posts wakes the source once: the loop takes every task queued when it wakes.
    std::thread([] {
        for (int i = 0; i < 100; ++i) platform::dispatchMain([] {});
    }).join();
    EXPECT_EQ(source->wakes.load(), 1);
    platform::RunLoop::main().runPending();
    std::thread([] { platform::dispatchMain([] {}); }).join();
    EXPECT_EQ(source->wakes.load(), 2) << "a post to an empty queue wakes it again";
    // Turn one runs the posted tasks and waits in the source; turn two has nothing of the loop's own, and its
    // wait stops the loop.
    int ran = 0;
    platform::dispatchMain([&] { ++ran; });
    platform::RunLoop::main().run();
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(source->performs, (std::vector<bool>{true, false}));
    EXPECT_EQ(source->waits, 2);
    EXPECT_EQ(source->wakes.load(), 3) << "the post behind a queued one does not wake the source; the stop does";
    platform::RunLoop::main().setSource(nullptr);
}

TEST_F(RunLoopTest, TheIdleObserverHearsOnceTheLoopHasSettledAfterWork) {
    auto& loop = platform::RunLoop::main();
    std::vector<std::string> order;
    int idles = 0;
    loop.setIdleObserver([&] {
        ++idles;
        order.push_back("idle");
        loop.stop();
    });
    platform::dispatchMain([&] {
        order.push_back("first");
        platform::dispatchMain([&] { order.push_back("posted by the first"); });
    });
    platform::dispatchAfter(1.0, [&] { order.push_back("timer"); });  // not due: the loop is idle before it
    loop.run();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "posted by the first", "idle"}));
    EXPECT_EQ(idles, 1);

    loop.setIdleObserver(nullptr);
    platform::dispatchMain([&] { loop.stop(); });
    loop.run();
    EXPECT_EQ(idles, 1);
}

TEST_F(RunLoopTest, ATaskForTheNextIdleMomentRunsOnceWhenTheLoopHasSettledBeforeTheObserver) {
    auto& loop = platform::RunLoop::main();
    std::vector<std::string> order;
    loop.whenNextIdle([&] { order.push_back("when idle"); });
    loop.setIdleObserver([&] {
        order.push_back("idle");
        loop.stop();
    });
    platform::dispatchMain([&] {
        order.push_back("first");
        platform::dispatchMain([&] { order.push_back("posted by the first"); });
    });
    loop.run();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "posted by the first", "when idle", "idle"}));

    // Without an observer it still runs, and only once.
    loop.setIdleObserver(nullptr);
    order.clear();
    loop.whenNextIdle([&] {
        order.push_back("when idle");
        loop.whenNextIdle([&] {
            order.push_back("at the idle moment after");
            loop.stop();
        });
        platform::dispatchMain([&] { order.push_back("more work"); });
    });
    platform::dispatchMain([&] { order.push_back("work"); });
    loop.run();
    EXPECT_EQ(order, (std::vector<std::string>{"work", "when idle", "more work", "at the idle moment after"}));
}

#ifndef NDEBUG
// A main-thread-only member touched from another thread stops the program at once and names the member.
TEST_F(RunLoopTest, AMainThreadMemberTouchedFromAnotherThreadStopsTheProgramNamingIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            std::thread other([] { Timer::scheduled(1.0, false, [](Timer&) {}); });
            other.join();
        },
        "Timer::scheduled is main thread only");
    EXPECT_NE(Timer::scheduled(1.0, false, [](Timer&) {}), nullptr);  // on the main thread it is allowed
}
#endif
