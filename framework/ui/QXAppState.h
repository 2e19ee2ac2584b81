#pragma once
#include <atomic>
#include <memory>

#include "platform/foundation/Object.h"

// The framework's activity counters, one per process: network activities under way (the status bar's
// activity indicator shows while above 0) and operations that want the wait box (shown while 1 or more).
//
// The counts may change on any thread. A count never goes below 0 (a negative write is undone at once);
// every change queues a refresh of the indicator or the wait box to the main thread, which follows the
// count current when it runs. Prefer the adjust operations: they change a count in one atomic step, where a
// read followed by a write can lose a concurrent change.
class QXAppState : public platform::Object {
public:
    static std::shared_ptr<QXAppState> instance();

    int networkActivityCount() const { return networkActivityCount_.load(); }
    void setNetworkActivityCount(int count);
    int waitViewCount() const { return waitViewCount_.load(); }
    void setWaitViewCount(int count);
    // Adds `delta` (may be negative) atomically, stopping at 0; answers the new count.
    int adjustNetworkActivityCount(int delta);
    int adjustWaitViewCount(int delta);

    // Main thread: the indicator is visible exactly while the network count is above 0.
    void refreshNetworkActivityIndicator();
    // Main thread: the wait box shows while the wait count is 1 or more.
    void refreshWaitViewIndicator();

    QXAppState() = default;

private:
    static int adjust(std::atomic<int>& count, int delta);
    void networkActivityCountChanged();
    void waitViewCountChanged();

    std::atomic<int> networkActivityCount_{0};
    std::atomic<int> waitViewCount_{0};
};
