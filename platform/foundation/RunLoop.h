#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/foundation/Object.h"

namespace platform {

class Timer;

// Outside events that the application's loop serves besides its own tasks and timers (the desktop window's
// event queue). While one is installed, run() lets it handle its events once per turn and waits in it
// instead of on the loop's own condition, and every post() and stop() wakes it.
class RunLoopSource {
public:
    virtual ~RunLoopSource() = default;
    // Main thread, once per turn of run(), after the due tasks and timers; `ranWork` tells whether any ran.
    virtual void perform(bool ranWork) = 0;
    // Main thread: returns when an event arrives, wake() is called, or `seconds` have passed.
    virtual void waitForEvents(double seconds) = 0;
    // Any thread: ends a waitForEvents early (also one that has not begun yet).
    virtual void wake() = 0;
};

// The main thread's run loop: closures posted from any thread run on the main thread in post order;
// timers fire when the current Clock passes their fire date (with a ManualClock only when it is advanced).
class RunLoop {
public:
    static RunLoop& main();

    // The thread that calls this becomes the main thread (the application's main, or a test's thread).
    void adoptCurrentThreadAsMain();
    bool isMainThread() const;

    void post(std::function<void()> task);  // thread-safe, FIFO
    void addTimer(const std::shared_ptr<Timer>& timer);
    void removeTimer(const Timer* timer);

    // Runs what is due now: posted tasks (those posted before the call, then any they post, in order)
    // and timers whose fire date has passed. Answers whether anything ran.
    bool runPending();
    // Runs until `condition` holds, waiting on the real clock for posted work and (with the system clock)
    // for timers, at most `timeoutSeconds` of real time. Answers whether the condition held.
    bool runUntil(const std::function<bool()>& condition, double timeoutSeconds = 5.0);
    // Runs until nothing is pending (posted tasks and timers due now); a test's "let the loop settle".
    void runUntilIdle();
    // With a ManualClock: moves time forward by `seconds`, firing every timer on the way at its own time,
    // in order, and running posted work between them.
    void advance(double seconds);
    // The application's loop: runs until stop() is called.
    void run();
    // Called by run() each time the loop has done some work and has nothing more to do now, before it waits
    // (a picture of the screen taken as soon as it has settled). None: no call.
    void setIdleObserver(std::function<void()> observer);
    // Runs `task` once, the next time run() has done some work and has nothing more to do now (before the idle
    // observer hears of it): work that should wait until the screen has settled, such as the start's
    // preparation of what only later screens need. Main thread.
    void whenNextIdle(std::function<void()> task);
    void stop();
    // Installs (or, with none, removes) the loop's outside event source. Main thread.
    void setSource(std::shared_ptr<RunLoopSource> source);

    // Runs `task` on the main thread right after the posted tasks now running (those one runPending takes up) have
    // all run, before timers fire or the loop waits: work that gathers what several tasks of one turn did (the
    // replies that came together, stored in one transaction). Tasks registered for one turn run in order; one
    // that registers another adds it to the same turn's end. Answers false, and keeps nothing, when no posted task
    // is running. Main thread.
    bool atEndOfTurn(std::function<void()> task);
    // Whether the main thread is running the posted tasks of a turn (and atEndOfTurn would take a task).
    bool isRunningPostedTasks() const { return turnDepth_ > 0; }

    size_t pendingTaskCount() const;
    size_t timerCount() const;
    // Drops every task and timer (test fixture).
    void reset();

private:
    RunLoop() = default;
    bool runPostedTasks();
    bool fireDueTimers(double now);
    double nextFireDate() const;  // +inf when there is none
    void waitForWork(double realSeconds);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    std::vector<std::shared_ptr<Timer>> timers_;
    // Read without the lock: every check of a main-thread rule asks, and the network threads post under the lock.
    std::atomic<std::thread::id> mainThread_{std::this_thread::get_id()};
    bool stopped_ = false;
    std::shared_ptr<RunLoopSource> source_;
    std::function<void()> idleObserver_;            // main thread only
    std::vector<std::function<void()>> whenIdle_;   // main thread only
    int turnDepth_ = 0;                             // main thread only: nested runPostedTasks calls
    std::vector<std::function<void()>> endOfTurn_;  // main thread only: for the innermost turn running
};

// Main-thread dispatch helpers.
void dispatchMain(std::function<void()> task);                   // post to the main loop
void dispatchAfter(double seconds, std::function<void()> task);  // 0 = next turn, in order
void performOnMainAndWait(const std::function<void()>& task);    // inline when already on main
bool isMainThread();

// A run-loop timer. It holds its target weakly: once the target is gone the timer invalidates itself
// and never fires. Main thread only.
class Timer : public Object {
public:
    using Action = std::function<void(Timer&)>;

    // Schedules on the main run loop. `target` (optional) is held weakly.
    static std::shared_ptr<Timer> scheduled(double interval, bool repeats, Action action,
                                            std::weak_ptr<void> target = {});

    void invalidate();
    bool isValid() const { return valid_; }
    double interval() const { return interval_; }
    double fireDate() const { return fireDate_; }
    bool repeats() const { return repeats_; }
    // Fires now (as the platform's "fire"): runs the action; a one-shot timer is then invalid.
    void fire();

private:
    friend class RunLoop;
    Timer(double interval, bool repeats, Action action, std::weak_ptr<void> target, bool hasTarget);

    double interval_;
    bool repeats_;
    Action action_;
    std::weak_ptr<void> target_;
    bool hasTarget_;
    bool valid_ = true;
    double fireDate_ = 0;
    unsigned long long sequence_ = 0;  // keeps timers with one fire date in scheduling order
};

}  // namespace platform
