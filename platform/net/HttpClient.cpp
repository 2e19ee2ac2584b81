#include "platform/net/HttpClient.h"

#include <algorithm>
#include <future>
#include <mutex>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/net/NetworkSession.h"

namespace platform {

std::shared_ptr<HttpClient> HttpClient::create() { return std::shared_ptr<HttpClient>(new HttpClient()); }

std::shared_ptr<HttpClient> HttpClient::shared() {
    static SharedInstance<HttpClient> instance;
    return instance.get([] { return create(); });
}

namespace {

// A request sent by a network thread after the one before it (NetworkSession::FollowUp), waiting for a send() on the
// main thread to take it.
struct FollowUpSlot {
    HttpRequest request;
    NetworkSession::TransferId transfer = 0;  // 0: it cannot be sent
    std::mutex mutex;                         // for what follows: it changes on the network thread
    bool sent = false;
    bool arrived = false;
    HttpResponse response;
    std::optional<HttpError> error;
    std::shared_ptr<HttpTask> taker;
};

// The requests a send() may take now: those after a request whose completion is running. Main thread only.
std::vector<std::shared_ptr<FollowUpSlot>>& takeableFollowUps() {
    static std::vector<std::shared_ptr<FollowUpSlot>> slots;
    return slots;
}

void readJSONIfAsked(HttpResponse& response, const std::optional<HttpError>& error, bool parsesJSON) {
    if (parsesJSON && !error && response.statusCode() / 100 == 2 && !response.body().empty())
        response.setParsedJSON(std::make_shared<ParsedJSONReply>(readJSONReply(response.body())));
}

// The follow-up for `slot`: its reply goes to the task that took it, or waits in the slot for one.
NetworkSession::FollowUp followUpFor(const std::shared_ptr<FollowUpSlot>& slot) {
    NetworkSession::FollowUp followUp;
    followUp.request = slot->request;
    std::weak_ptr<FollowUpSlot> weakSlot = slot;
    followUp.sent = [weakSlot] {
        if (auto slot = weakSlot.lock()) {
            std::lock_guard lock(slot->mutex);
            slot->sent = true;
        }
    };
    auto& callbacks = followUp.callbacks;
    callbacks.owner = slot;  // released on the main thread, with the task that took it
    callbacks.complete = [weakSlot, parsesJSON = slot->request.parsesJSONReply()](HttpResponse response,
                                                                                  std::optional<HttpError> error) {
        readJSONIfAsked(response, error, parsesJSON);
        auto slot = weakSlot.lock();
        if (!slot) return;
        std::unique_lock lock(slot->mutex);
        if (auto task = slot->taker) {
            lock.unlock();
            dispatchMain([task, response = std::move(response), error = std::move(error)] { task->complete(response, error); });
            return;
        }
        slot->arrived = true;
        slot->response = std::move(response);
        slot->error = std::move(error);
    };
    return followUp;
}

// `completion`, during which the request in `next` may be taken if it was sent; not taken by then, it is cancelled.
HttpTask::Completion offering(std::shared_ptr<FollowUpSlot> next, HttpTask::Completion completion) {
    if (!next) return completion;
    return [next, completion = std::move(completion)](const HttpResponse& response,
                                                      const std::optional<HttpError>& error) {
        bool sent = false;
        {
            std::lock_guard lock(next->mutex);
            sent = next->sent;  // final: a follow-up is sent before the reply it follows is handed on
        }
        auto& takeable = takeableFollowUps();
        if (sent) takeable.push_back(next);
        if (completion) completion(response, error);
        if (!sent) return;
        auto left = std::find(takeable.begin(), takeable.end(), next);
        if (left == takeable.end()) return;  // taken
        takeable.erase(left);
        NetworkSession::shared()->cancel(next->transfer);
    };
}

std::shared_ptr<FollowUpSlot> slotFor(const std::optional<HttpRequest>& next) {
    if (!next) return nullptr;
    auto slot = std::make_shared<FollowUpSlot>();
    slot->request = *next;
    return slot;
}

}  // namespace

std::shared_ptr<HttpTask> HttpClient::send(const HttpRequest& request, HttpTask::Completion completion) {
    return send(request, std::move(completion), std::nullopt);
}

std::shared_ptr<HttpTask> HttpClient::send(const HttpRequest& request, HttpTask::Completion completion,
                                           const std::optional<HttpRequest>& next) {
    auto nextSlot = slotFor(next);
    auto& takeable = takeableFollowUps();
    auto equal = std::find_if(takeable.begin(), takeable.end(), [&](auto& slot) { return slot->request == request; });
    if (equal != takeable.end()) {
        // Under way already: this send takes it, and its reply when it has come.
        auto slot = *equal;
        takeable.erase(equal);
        auto task = HttpTask::create(offering(nextSlot, std::move(completion)));
        task->setTransfer(slot->transfer);
        std::unique_lock lock(slot->mutex);
        if (slot->arrived) {
            lock.unlock();
            dispatchMain([task, slot] { task->complete(slot->response, slot->error); });
            return task;  // `next` goes out as a request of its own, if at all
        }
        slot->taker = task;
        lock.unlock();
        if (nextSlot) {
            auto followUp = followUpFor(nextSlot);
            NetworkSession::shared()->follow(slot->transfer, followUp);
            nextSlot->transfer = followUp.id;
            task->setFollowUpTransfer(followUp.id);
        }
        return task;
    }

    auto task = HttpTask::create(offering(nextSlot, std::move(completion)));
    std::weak_ptr<HttpTask> weakTask = task;
    TransferCallbacks callbacks;
    callbacks.owner = task;  // a running task lives until its transfer is over
    callbacks.complete = [weakTask, parsesJSON = request.parsesJSONReply()](HttpResponse response,
                                                                           std::optional<HttpError> error) {
        readJSONIfAsked(response, error, parsesJSON);
        auto task = weakTask.lock();
        if (!task) return;
        dispatchMain([task, response = std::move(response), error = std::move(error)] { task->complete(response, error); });
    };

    std::optional<NetworkSession::FollowUp> followUp;
    if (nextSlot) followUp = followUpFor(nextSlot);
    auto started = NetworkSession::shared()->start(request, std::move(callbacks), followUp ? &*followUp : nullptr);
    if (auto* error = std::get_if<HttpError>(&started)) {
        dispatchMain([task, error = *error] { task->complete(HttpResponse(), error); });
        return task;
    }
    task->setTransfer(std::get<NetworkSession::TransferId>(started));
    if (followUp) {
        nextSlot->transfer = followUp->id;
        task->setFollowUpTransfer(followUp->id);
    }
    return task;
}

HttpResult HttpClient::sendSynchronously(const HttpRequest& request) {
    auto promise = std::make_shared<std::promise<HttpResult>>();
    auto future = promise->get_future();
    TransferCallbacks callbacks;
    callbacks.complete = [promise](HttpResponse response, std::optional<HttpError> error) {
        promise->set_value(HttpResult{std::move(response), std::move(error)});
    };
    auto started = NetworkSession::shared()->start(request, std::move(callbacks));
    if (auto* error = std::get_if<HttpError>(&started)) return HttpResult{HttpResponse(), *error};
    promise.reset();  // the transfer holds the only other reference: a session torn down breaks the promise
    try {
        return future.get();
    } catch (const std::future_error&) {
        return HttpResult{HttpResponse(), HttpError(HttpError::Kind::Cancelled, "the network session ended")};
    }
}

}  // namespace platform
