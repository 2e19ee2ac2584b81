/*
 * Holds two process-wide counters and turns changes to them into user interface updates on the
 * main thread. A change first writes the count and then queues a refresh; the refresh carries no
 * value with it but reads the count when it runs. Several queued refreshes are therefore harmless,
 * as the last one to run shows the latest state.
 */
#include "framework/ui/QXAppState.h"

#include "framework/ui/QXWaitView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/ui/Application.h"

std::shared_ptr<QXAppState> QXAppState::instance() {
    static platform::SharedInstance<QXAppState> shared;
    return shared.get([] { return std::make_shared<QXAppState>(); });
}

// Computes in long long so that the sum cannot overflow, then limits it to 0 and INT32_MAX: a
// count of 1 with delta -3 wants -2 and becomes 0. When another thread changed the count in
// between, the exchange fails and loads the new value into current, so the loop works out the
// result again from that.
int QXAppState::adjust(std::atomic<int>& count, int delta) {
    int current = count.load();
    int next;
    do {
        long long wanted = static_cast<long long>(current) + delta;
        next = wanted < 0 ? 0 : (wanted > INT32_MAX ? INT32_MAX : static_cast<int>(wanted));
    } while (!count.compare_exchange_weak(current, next));
    return next;
}

void QXAppState::setNetworkActivityCount(int count) {
    networkActivityCount_.store(count < 0 ? 0 : count);
    networkActivityCountChanged();
}

void QXAppState::setWaitViewCount(int count) {
    waitViewCount_.store(count < 0 ? 0 : count);
    waitViewCountChanged();
}

int QXAppState::adjustNetworkActivityCount(int delta) {
    int result = adjust(networkActivityCount_, delta);
    networkActivityCountChanged();
    return result;
}

int QXAppState::adjustWaitViewCount(int delta) {
    int result = adjust(waitViewCount_, delta);
    waitViewCountChanged();
    return result;
}

// The task holds a weak pointer, so a queued refresh does not prolong the object's life and does
// nothing once it is gone.
void QXAppState::networkActivityCountChanged() {
    std::weak_ptr<QXAppState> weak = weakSelf<QXAppState>();
    platform::dispatchMain([weak] {
        if (auto state = weak.lock()) state->refreshNetworkActivityIndicator();
    });
}

void QXAppState::waitViewCountChanged() {
    std::weak_ptr<QXAppState> weak = weakSelf<QXAppState>();
    platform::dispatchMain([weak] {
        if (auto state = weak.lock()) state->refreshWaitViewIndicator();
    });
}

void QXAppState::refreshNetworkActivityIndicator() {
    platform::Application::shared()->setNetworkActivityIndicatorVisible(networkActivityCount() > 0);
}

void QXAppState::refreshWaitViewIndicator() {
    if (waitViewCount() < 1)
        QXWaitView::instance()->hide();
    else
        QXWaitView::instance()->show();
}
