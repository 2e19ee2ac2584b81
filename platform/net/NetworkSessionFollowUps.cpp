#include "platform/net/NetworkSession.h"

#include <curl/curl.h>

#include <utility>

#include "platform/net/NetworkSessionParts.h"
#include "platform/net/URLEscaping.h"

// Follow-ups: a request kept with the transfer before it and sent on that transfer's lane, on the connection it
// used, once it has ended with a reply the follow-up's rule accepts.

namespace platform {

// On the lane of the transfer before it, where the connection that one used is free first.
std::unique_ptr<NetworkSession::Order> NetworkSession::makeFollowUp(FollowUp& followUp, size_t lane) {
    std::unique_ptr<Order> order;
    if (!followUp.request && followUp.makeRequest) {
        // Made and checked on the lane when it is due (makeDueRequest); under the time scale in force now.
        order = std::make_unique<Order>();
        order->makeRequest = std::move(followUp.makeRequest);
        order->timeScale = currentTimeScale();
        order->callbacks = std::move(followUp.callbacks);
    } else {
        // Only a request that changes nothing on the server is sent ahead of the main thread.
        if (!followUp.request || followUp.request->method() != "GET") return nullptr;
        auto checked = checkForSending(*followUp.request);
        if (!std::holds_alternative<Address>(checked)) return nullptr;
        order = makeOrder(followUp.request, std::move(std::get<Address>(checked)), std::move(followUp.callbacks));
    }
    order->id = followUp.id = nextSerial_.fetch_add(1) * kMostLanes + lane;
    // The follow-up after it goes on the same lane, on the connection this one will have used.
    if (followUp.next) {
        order->followUp = makeFollowUp(*followUp.next, lane);
        if (order->followUp) order->followUpRule = std::move(followUp.next->rule);
    }
    return order;
}

// The same checks as for a follow-up whose request came made.
bool NetworkSession::makeDueRequest(Order& order) {
    if (!order.makeRequest) return true;
    auto request = std::make_shared<const HttpRequest>(std::exchange(order.makeRequest, nullptr)());
    if (request->method() != "GET") return false;
    auto checked = checkForSending(*request);
    if (!std::holds_alternative<Address>(checked)) return false;
    setRequest(order, std::move(request), std::move(std::get<Address>(checked)), order.timeScale);
    order.requestAlone = true;
    return true;
}

void NetworkSession::follow(TransferId id, FollowUp& followUp) {
    const size_t lane = id % kMostLanes;
    if (lane >= lanes_.size()) return;
    auto order = makeFollowUp(followUp, lane);
    if (!order) return;
    lanes_[lane]->follow(id, std::move(order), std::move(followUp.rule));
}

void NetworkSession::Lane::follow(TransferId id, std::unique_ptr<Order> followUp, FollowUpRule rule) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        following_.push_back({id, std::move(followUp), std::move(rule)});
        wake = !std::exchange(wakeQueued_, true);
    }
    start();
    if (wake) this->wake();
}

// A follow-up for a transfer that has ended meanwhile is dropped unsent.
void NetworkSession::Lane::attachFollowUps(std::vector<Following>& following) {
    for (auto& [id, followUp, rule] : following) {
        auto found = active_.find(id);
        if (found == active_.end() || found->second->followUp) continue;
        found->second->followUp = std::move(followUp);
        found->second->followUpRule = std::move(rule);
    }
}

// The unsent follow-up `id` may be kept with a running transfer, or further down the chain its follow-up carries.
void NetworkSession::Lane::dropUnsentFollowUp(TransferId id) {
    for (auto& [runningId, running] : active_) {
        if (!running->followUp) continue;
        if (running->followUp->id == id) {
            running->followUp.reset();
            running->followUpRule = FollowUpRule();
            return;
        }
        for (Order* before = running->followUp.get(); before->followUp; before = before->followUp.get()) {
            if (before->followUp->id != id) continue;
            before->followUp.reset();
            before->followUpRule = FollowUpRule();
            return;
        }
    }
}

bool NetworkSession::Lane::sendFollowUpIfDue(Transfer& done, const std::optional<HttpError>& error) {
    // The follow-up goes only after a success reply that its rule accepts, and only while the session it was asked
    // for is still the one in force; its request, when it is made here, is made and checked before the rule; the
    // rule is asked last: it may check the session again and note, as the last thing before the follow-up leaves,
    // that it goes.
    if (done.followUp && !error && done.response.statusCode() / 100 == 2 &&
        done.followUpRule.generation == NetworkSession::sessionGeneration() && makeDueRequest(*done.followUp) &&
        (!done.followUpRule.accepts || done.followUpRule.accepts(done.response))) {
        auto order = std::move(done.followUp);
        order->started = steadySeconds();
        {
            std::lock_guard lock(mutex_);
            ++activeCount_;
        }
        // Set up now, on the handle `done` read through when it can take it (no handle made, none taken from the
        // idle ones); libcurl sends it on the connection `done` used (back in the pool already) once the replies that
        // came with done's are settled (finishDone), else at the loop's next turn, before its wait.
        CURL* handle = nullptr;
        if (order->usesSmallBuffer() && done.easy && done.usesSmallBuffer()) {
            curl_easy_reset(done.easy);
            handle = std::exchange(done.easy, nullptr);
        } else {
            handle = idleHandleFor(*order);
        }
        begin(std::move(order), handle, currentTrustedCertificates());
        if (done.followUpRule.sent) done.followUpRule.sent();
        return true;
    }
    return false;
}

}  // namespace platform
