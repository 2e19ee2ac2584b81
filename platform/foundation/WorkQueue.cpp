/*
 * Worker threads take closures from one shared deque in queued order and run them with the mutex
 * released. That mutex guards the deque, the running count and the stop flag.
 */
#include "platform/foundation/WorkQueue.h"

namespace platform {

WorkQueue& WorkQueue::global() {
    static WorkQueue queue(2);
    return queue;
}

WorkQueue::WorkQueue(int threads) {
    for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { workerLoop(); });
}

WorkQueue::~WorkQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& w : workers_) w.join();
}

void WorkQueue::async(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
    }
    wake_.notify_one();
}

void WorkQueue::waitUntilIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && running_ == 0; });
}

void WorkQueue::workerLoop() {
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // Stopping ends a worker only once the queue is empty, so work queued before
            // destruction still runs.
            if (queue_.empty()) return;  // stopping
            work = std::move(queue_.front());
            queue_.pop_front();
            // Counted under the lock that popped the task, so waitUntilIdle cannot see idle
            // between the two.
            ++running_;
        }
        work();
        {
            std::lock_guard lock(mutex_);
            --running_;
        }
        idle_.notify_all();
    }
}

}  // namespace platform
