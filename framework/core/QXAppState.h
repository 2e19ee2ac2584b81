#pragma once
#include <atomic>
#include <functional>
#include <memory>

#include "platform/foundation/Object.h"

// The framework's activity counts: network activities under way (the status bar's activity indicator shows
// while above 0) and operations that want the wait box (shown while 1 or more). Counts may change on any
// thread; increments and decrements are atomic, and the indicator and the wait box are refreshed on the
// main thread.
class QXAppState : public platform::Object {
public:
    static std::shared_ptr<QXAppState> instance();
    static std::shared_ptr<QXAppState> create() { return std::shared_ptr<QXAppState>(new QXAppState); }

    int networkActivityCount() const { return networkActivityCount_.load(); }
    void setNetworkActivityCount(int count);
    int waitViewCount() const { return waitViewCount_.load(); }
    void setWaitViewCount(int count);
    // Atomic read-and-change forms, used by everything that starts and ends an activity.
    void incrementNetworkActivityCount() { changeNetworkActivityCount(+1); }
    void decrementNetworkActivityCount() { changeNetworkActivityCount(-1); }
    void incrementWaitViewCount() { changeWaitViewCount(+1); }
    void decrementWaitViewCount() { changeWaitViewCount(-1); }

    // The application's network-activity indicator is visible exactly while the count is above 0.
    void refreshNetworkActivityIndicator();
    // Shows the wait box while the count is 1 or more, hides it otherwise (through the handler the wait
    // view installs; nothing without one).
    void refreshWaitViewIndicator();
    using WaitViewHandler = std::function<void(bool show)>;
    void setWaitViewHandler(WaitViewHandler handler) { waitViewHandler_ = std::move(handler); }

private:
    QXAppState() = default;
    void changeNetworkActivityCount(int delta);
    void changeWaitViewCount(int delta);

    std::atomic<int> networkActivityCount_{0};
    std::atomic<int> waitViewCount_{0};
    WaitViewHandler waitViewHandler_;
};
