/*
 * Keeps a count of network activities and one of wait views, and shows or hides the matching
 * indicator by whether the count is above zero. Counts are atomic and change on the calling
 * thread, while the refresh runs on the main thread through onMain. A refresh reads the count when
 * it runs, so a late one still shows the current state.
 */
#include "framework/core/QXAppState.h"

#include <algorithm>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/ui/Application.h"

std::shared_ptr<QXAppState> QXAppState::instance() {
    static platform::SharedInstance<QXAppState> shared;
    return shared.get([] { return create(); });
}

namespace {

// Runs `refresh` on the main thread with the state kept alive.
void onMain(const std::shared_ptr<QXAppState>& state, void (QXAppState::*refresh)()) {
    if (platform::isMainThread()) {
        (state.get()->*refresh)();
        return;
    }
    // The queued call holds the state weakly: if the state is gone by then, the refresh is
    // skipped.
    std::weak_ptr<QXAppState> weak = state;
    platform::dispatchMain([weak, refresh] {
        if (auto s = weak.lock()) (s.get()->*refresh)();
    });
}

}  // namespace

namespace {
// An unbalanced decrement leaves a count at 0, never below.
void changeClampedAtZero(std::atomic<int>& count, int delta) {
    int current = count.load();
    // A failed exchange loads the fresh count into current, and the sum is worked out again. From
    // 1, a delta of -3 gives max(0, -2) = 0.
    while (!count.compare_exchange_weak(current, std::max(0, current + delta))) {}
}
}  // namespace

void QXAppState::setNetworkActivityCount(int count) {
    networkActivityCount_.store(std::max(0, count));
    onMain(self<QXAppState>(), &QXAppState::refreshNetworkActivityIndicator);
}

void QXAppState::setWaitViewCount(int count) {
    waitViewCount_.store(std::max(0, count));
    onMain(self<QXAppState>(), &QXAppState::refreshWaitViewIndicator);
}

void QXAppState::changeNetworkActivityCount(int delta) {
    changeClampedAtZero(networkActivityCount_, delta);
    onMain(self<QXAppState>(), &QXAppState::refreshNetworkActivityIndicator);
}

void QXAppState::changeWaitViewCount(int delta) {
    changeClampedAtZero(waitViewCount_, delta);
    onMain(self<QXAppState>(), &QXAppState::refreshWaitViewIndicator);
}

void QXAppState::refreshNetworkActivityIndicator() {
    if (auto application = platform::Application::shared())
        application->setNetworkActivityIndicatorVisible(networkActivityCount() > 0);
}

void QXAppState::refreshWaitViewIndicator() {
    // The handler is called on every change, even when the answer stays the same: going from 1 to
    // 2 reports true again.
    if (waitViewHandler_) waitViewHandler_(waitViewCount() >= 1);
}
