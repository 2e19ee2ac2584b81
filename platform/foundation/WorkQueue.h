#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

// A small background queue for the few tasks that leave the main thread (feed parsing, contact look-ups).
// Work runs on a worker thread; its completion is posted back to the main run loop.
class WorkQueue {
public:
    static WorkQueue& global();

    explicit WorkQueue(int threads = 2);
    ~WorkQueue();

    void async(std::function<void()> work);

    template <class Result>
    void async(std::function<Result()> work, std::function<void(Result)> completionOnMain);

    // Waits until every queued task has finished (tests).
    void waitUntilIdle();

private:
    void workerLoop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> queue_;
    std::vector<std::thread> workers_;
    int running_ = 0;
    bool stopping_ = false;
};

}  // namespace platform

#include "platform/foundation/RunLoop.h"

template <class Result>
void platform::WorkQueue::async(std::function<Result()> work, std::function<void(Result)> completionOnMain) {
    async([work = std::move(work), completion = std::move(completionOnMain)]() mutable {
        auto result = std::make_shared<Result>(work());
        dispatchMain([completion = std::move(completion), result] { completion(std::move(*result)); });
    });
}
