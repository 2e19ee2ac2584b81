/*
 * Runs the main thread's work: closures queued from other threads, timers ordered by fire date,
 * and an optional outside event source. A turn takes the queued tasks, then their end-of-turn
 * tasks, then the due timers; run() repeats such turns and sleeps between them, while runUntil,
 * runUntilIdle and advance drive the same steps for a bounded time. The mutex guards the queue,
 * the timer list, the source and the stop flag, and is released before callbacks run, so these can
 * post or schedule again. Timers and the dispatch helpers all go through the one loop that main()
 * returns.
 */
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/HeapPages.h"
#include "platform/foundation/ThreadCheck.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <limits>
#include <utility>

#include "platform/foundation/Clock.h"
#include "platform/foundation/OutsideWork.h"

namespace platform {

namespace {
// Keeps a repeating timer moving forward: with an interval of 0 its next date would stay at the
// current time, and advance() would fire it without end.
constexpr double kMinimumRepeatInterval = 0.0001;
std::atomic<unsigned long long> nextTimerSequence{1};

// Measures real waiting time apart from Clock, so a timeout in runUntil still runs out while a
// manual clock stands still.
double steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

RunLoop& RunLoop::main() {
    static RunLoop loop;
    return loop;
}

void RunLoop::adoptCurrentThreadAsMain() { mainThread_.store(std::this_thread::get_id()); }

bool RunLoop::isMainThread() const { return mainThread_.load() == std::this_thread::get_id(); }

void RunLoop::post(std::function<void()> task) {
    std::shared_ptr<RunLoopSource> source;
    {
        std::lock_guard lock(mutex_);
        const bool waking = tasks_.empty();
        tasks_.push_back(std::move(task));
        // The loop waits only with no task queued (checked under this lock), so the post that found none has
        // woken it, and later ones need not (a burst of replies wakes the window once, not once each).
        if (!waking) return;
        source = source_;
    }
    wake_.notify_all();
    if (source) source->wake();
}

void RunLoop::setSource(std::shared_ptr<RunLoopSource> source) {
    SELFSERVICE_MAIN_THREAD_ONLY("RunLoop::setSource");
    std::lock_guard lock(mutex_);
    source_ = std::move(source);
}

void RunLoop::addTimer(const std::shared_ptr<Timer>& timer) {
    {
        std::lock_guard lock(mutex_);
        timers_.push_back(timer);
    }
    wake_.notify_all();
}

void RunLoop::removeTimer(const Timer* timer) {
    std::lock_guard lock(mutex_);
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                                 [timer](const std::shared_ptr<Timer>& t) { return t.get() == timer; }),
                  timers_.end());
}

// Takes the whole queue in one swap, so a task posted by a running task waits for the next call
// and cannot hold back the timers of this turn.
bool RunLoop::runPostedTasks() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(tasks_);
    }
    if (batch.empty()) return false;
    // A task may run the loop itself (a test waiting inside a task): its turn's end is its own.
    struct Turn {
        RunLoop& loop;
        std::vector<std::function<void()>> outer;
        // Sets the outer turn's end-of-turn tasks aside; the destructor puts them back, also when
        // a task throws.
        explicit Turn(RunLoop& l) : loop(l) {
            outer.swap(loop.endOfTurn_);
            ++loop.turnDepth_;
        }
        ~Turn() {
            --loop.turnDepth_;
            loop.endOfTurn_.swap(outer);
        }
    } turn(*this);
    for (auto& task : batch) {
        task();
        task = nullptr;  // what it holds goes now, not with the whole turn's
        heap::markGrowth();
    }
    // Walks by index and reads the size again, because a task may append to the list. The task is
    // moved out before the call since appending can reallocate the vector under it.
    for (std::size_t i = 0; i < endOfTurn_.size(); ++i) {
        auto task = std::move(endOfTurn_[i]);
        task();
        heap::markGrowth();
    }
    return true;
}

bool RunLoop::atEndOfTurn(std::function<void()> task) {
    if (turnDepth_ == 0 || !isMainThread()) return false;
    endOfTurn_.push_back(std::move(task));
    return true;
}

double RunLoop::nextFireDate() const {
    std::lock_guard lock(mutex_);
    double next = std::numeric_limits<double>::infinity();
    for (auto& t : timers_)
        if (t->valid_) next = std::min(next, t->fireDate_);
    return next;
}

// The due timers are copied as shared pointers under the lock and fired without it, so an action
// may add or remove timers, and a removed one stays alive until this pass ends.
bool RunLoop::fireDueTimers(double now) {
    bool fired = false;
    // Fire each due timer once, earliest first (ties in scheduling order).
    std::vector<std::shared_ptr<Timer>> due;
    {
        std::lock_guard lock(mutex_);
        for (auto& t : timers_)
            if (t->valid_ && t->fireDate_ <= now) due.push_back(t);
    }
    std::sort(due.begin(), due.end(), [](auto& a, auto& b) {
        return a->fireDate_ != b->fireDate_ ? a->fireDate_ < b->fireDate_ : a->sequence_ < b->sequence_;
    });
    for (auto& timer : due) {
        if (!timer->valid_) continue;  // invalidated by an earlier timer's action
        // The next date is set before the action runs. With interval 1, date 10 and now 13.5, the
        // date first becomes 11, which is still past, so it is set to 14.5: one fire instead of
        // four.
        if (timer->repeats_) {
            timer->fireDate_ += timer->interval_;
            if (timer->fireDate_ <= now) timer->fireDate_ = now + timer->interval_;  // missed fires coalesce
        }
        timer->fire();
        fired = true;
    }
    return fired;
}

bool RunLoop::runPending() {
    bool ran = runPostedTasks();
    // The timer call stands left of || so that it runs even when tasks have already run.
    ran = fireDueTimers(Clock::current()->now()) || ran;
    return ran;
}

namespace {
std::atomic<int> outsideWorkUnderWay{0};
}  // namespace

void outsidework::begin() { ++outsideWorkUnderWay; }

void outsidework::end() {
    // Counts down before posting, so the loop that wakes up reads the new count.
    --outsideWorkUnderWay;
    RunLoop::main().post([] {});  // wakes a runUntilIdle waiting for it
}

int outsidework::underWay() { return outsideWorkUnderWay; }

// Returns once a turn finds nothing to run and no outside work is under way. The round limit ends
// the call even if tasks keep posting more.
void RunLoop::runUntilIdle() {
    // What is pending now, then the outside work that will post here.
    for (int round = 0; round < 100000; ++round) {
        if (runPending()) continue;
        if (outsidework::underWay() <= 0) return;
        waitForWork(0.05);
    }
}

void RunLoop::waitForWork(double realSeconds) {
    if (realSeconds <= 0) return;
    auto clock = Clock::current();
    double untilTimer = std::numeric_limits<double>::infinity();
    // Under a manual clock real time brings no timer closer, so timers do not shorten the wait.
    if (!clock->isManual()) untilTimer = nextFireDate() - clock->now();
    // An overdue timer gives a negative distance, which becomes a wait of 0.
    double wait = std::max(0.0, std::min(realSeconds, untilTimer));
    std::unique_lock lock(mutex_);
    if (!tasks_.empty() || stopped_) return;
    if (auto source = source_) {
        // A post() from now on wakes the source, so nothing posted after this check is slept through.
        lock.unlock();
        source->waitForEvents(wait);
        return;
    }
    wake_.wait_for(lock, std::chrono::duration<double>(wait), [this] { return !tasks_.empty() || stopped_; });
}

// The condition is tested after a turn and before the deadline, so it is checked at least once
// even with a timeout of 0. Waiting in slices of at most 0.05 seconds notices a condition that
// changed without a post.
bool RunLoop::runUntil(const std::function<bool()>& condition, double timeoutSeconds) {
    double deadline = steadySeconds() + timeoutSeconds;
    for (;;) {
        runPending();
        if (condition()) return true;
        double left = deadline - steadySeconds();
        if (left <= 0) return false;
        waitForWork(std::min(left, 0.05));
    }
}

// Steps the manual clock from one fire date to the next. From 0 with a timer repeating every 1
// second, advance(2.5) fires it at 1 and at 2, then leaves the clock at 2.5. Under another clock
// it waits out the real time, with one second to spare.
void RunLoop::advance(double seconds) {
    auto clock = Clock::current();
    auto manual = std::dynamic_pointer_cast<ManualClock>(clock);
    double target = clock->now() + seconds;
    if (!manual) {
        runUntil([&] { return Clock::current()->now() >= target; }, seconds + 1);
        return;
    }
    for (;;) {
        runPostedTasks();
        double next = nextFireDate();
        if (next > target) break;
        // An overdue timer fires at the present time; the clock is not set back to its date.
        if (next > manual->now()) manual->set(next);
        fireDueTimers(manual->now());
    }
    manual->set(target);
    runUntilIdle();
}

void RunLoop::run() {
    {
        std::lock_guard lock(mutex_);
        // A stop() made before this call has no effect on it.
        stopped_ = false;
    }
    // Remembers work across turns until the loop is idle, so idle callbacks run once after a
    // stretch of work and not after every empty wait.
    bool worked = false;
    for (;;) {
        bool ran = runPending();
        worked = ran || worked;
        std::shared_ptr<RunLoopSource> source;
        {
            std::lock_guard lock(mutex_);
            if (stopped_) break;
            source = source_;
        }
        if (source) source->perform(ran);
        if (worked && (idleObserver_ || !whenIdle_.empty()) && pendingTaskCount() == 0 &&
            nextFireDate() > Clock::current()->now()) {
            worked = false;
            // Empties the list before running it, so a task registered meanwhile waits for the
            // next idle moment.
            for (auto& task : std::exchange(whenIdle_, {})) task();
            // Calls a copy, so the observer may replace or remove itself while it runs.
            if (auto observer = idleObserver_) observer();
        }
        waitForWork(1.0);
    }
}

void RunLoop::setIdleObserver(std::function<void()> observer) {
    SELFSERVICE_MAIN_THREAD_ONLY("RunLoop::setIdleObserver");
    idleObserver_ = std::move(observer);
}

void RunLoop::whenNextIdle(std::function<void()> task) {
    SELFSERVICE_MAIN_THREAD_ONLY("RunLoop::whenNextIdle");
    whenIdle_.push_back(std::move(task));
}

void RunLoop::stop() {
    std::shared_ptr<RunLoopSource> source;
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        source = source_;
    }
    wake_.notify_all();
    if (source) source->wake();
}

size_t RunLoop::pendingTaskCount() const {
    std::lock_guard lock(mutex_);
    return tasks_.size();
}

size_t RunLoop::timerCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(std::count_if(timers_.begin(), timers_.end(), [](auto& t) { return t->valid_; }));
}

// Swaps the contents out because destroying a closure may run code that calls back into the loop,
// which would block on the mutex if it were still held. The calling thread becomes the main
// thread.
void RunLoop::reset() {
    std::deque<std::function<void()>> tasks;
    std::vector<std::shared_ptr<Timer>> timers;
    std::shared_ptr<RunLoopSource> source;
    {
        std::lock_guard lock(mutex_);
        tasks.swap(tasks_);
        timers.swap(timers_);
        source.swap(source_);
        mainThread_.store(std::this_thread::get_id());
        stopped_ = false;
        idleObserver_ = nullptr;
    }
    whenIdle_.clear();
    endOfTurn_.clear();
    for (auto& t : timers) t->valid_ = false;
    // tasks, timers and the source are destroyed here, outside the lock.
}

bool isMainThread() { return RunLoop::main().isMainThread(); }

void dispatchMain(std::function<void()> task) { RunLoop::main().post(std::move(task)); }

// Timers may be created only on the main thread, so another thread posts the scheduling itself,
// and the delay then counts from when that post runs.
void dispatchAfter(double seconds, std::function<void()> task) {
    if (seconds <= 0) {
        RunLoop::main().post(std::move(task));
        return;
    }
    auto schedule = [seconds, task = std::move(task)]() mutable {
        Timer::scheduled(seconds, false, [task = std::move(task)](Timer&) { task(); });
    };
    if (isMainThread()) schedule();
    else
        RunLoop::main().post(std::move(schedule));
}

// Runs inline on the main thread, where waiting for its own queue would never end. Elsewhere the
// closure can capture by reference because the caller blocks until the task is done, which needs
// the main loop to be running.
void performOnMainAndWait(const std::function<void()>& task) {
    if (isMainThread()) {
        task();
        return;
    }
    std::promise<void> done;
    RunLoop::main().post([&] {
        task();
        done.set_value();
    });
    done.get_future().wait();
}

Timer::Timer(double interval, bool repeats, Action action, std::weak_ptr<void> target, bool hasTarget)
    : interval_(repeats ? std::max(interval, kMinimumRepeatInterval) : std::max(interval, 0.0)),
      repeats_(repeats),
      action_(std::move(action)),
      target_(std::move(target)),
      hasTarget_(hasTarget) {}

std::shared_ptr<Timer> Timer::scheduled(double interval, bool repeats, Action action, std::weak_ptr<void> target) {
    SELFSERVICE_MAIN_THREAD_ONLY("Timer::scheduled");
    // An empty weak pointer also reads as expired, so this flag lets fire() tell a timer without a
    // target from one whose target is gone.
    bool hasTarget = target.lock() != nullptr;
    auto timer = std::shared_ptr<Timer>(new Timer(interval, repeats, std::move(action), std::move(target), hasTarget));
    // Date and sequence are set before the timer joins the list, since the loop sorts and waits by
    // them.
    timer->fireDate_ = Clock::current()->now() + timer->interval_;
    timer->sequence_ = nextTimerSequence++;
    RunLoop::main().addTimer(timer);
    return timer;
}

void Timer::invalidate() {
    if (!valid_) return;
    // Marks the timer first, so a fireDueTimers pass that already holds it skips it.
    valid_ = false;
    RunLoop::main().removeTimer(this);
}

void Timer::fire() {
    SELFSERVICE_MAIN_THREAD_ONLY("Timer::fire");
    if (!valid_) return;
    // Invalidating may drop the loop's reference, the last one if nobody else holds the timer,
    // while its action still has to run.
    auto keepAlive = self<Timer>();
    if (hasTarget_ && target_.expired()) {
        invalidate();
        return;
    }
    // A one-shot timer is invalid before its action starts, so an action that runs the loop again
    // cannot fire it twice.
    if (!repeats_) invalidate();
    if (action_) action_(*this);
}

void mainThreadRuleBroken(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: %s is main thread only, and was touched from another thread\n", file, line, what);
    std::abort();
}

}  // namespace platform
