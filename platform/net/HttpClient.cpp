#include "platform/net/HttpClient.h"

#include <algorithm>
#include <future>
#include <mutex>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/net/NetworkSession.h"

namespace platform {

std::shared_ptr<HttpClient> HttpClient::create() { return std::shared_ptr<HttpClient>(new HttpClient()); }

std::shared_ptr<HttpClient> HttpClient::shared() {
    static SharedInstance<HttpClient> instance;
    return instance.get([] { return create(); });
}

std::shared_ptr<HttpFollowUp> HttpFollowUp::create(HttpRequest request, Accepts accepts,
                                                   std::shared_ptr<HttpFollowUp> next) {
    const bool parsesJSON = request.parsesJSONReply();
    auto followUp = create(Maker(), parsesJSON, std::move(accepts), std::move(next));
    followUp->request_ = std::move(request);
    return followUp;
}

std::shared_ptr<HttpFollowUp> HttpFollowUp::create(Maker make, bool parsesJSONReply, Accepts accepts,
                                                   std::shared_ptr<HttpFollowUp> next) {
    auto followUp = create(std::shared_ptr<const Inputs>(), 0, parsesJSONReply, std::move(accepts), std::move(next));
    followUp->made_ = !make;
    followUp->make_ = std::move(make);
    return followUp;
}

std::shared_ptr<HttpFollowUp> HttpFollowUp::create(std::shared_ptr<const Inputs> inputs, int variant,
                                                   bool parsesJSONReply, Accepts accepts,
                                                   std::shared_ptr<HttpFollowUp> next) {
    auto followUp = std::make_shared<HttpFollowUp>(MadeHere{});
    followUp->made_ = !inputs;
    followUp->inputs_ = std::move(inputs);
    followUp->variant_ = variant;
    followUp->parsesJSON_ = parsesJSONReply;
    followUp->accepts_ = std::move(accepts);
    followUp->generation_ = NetworkSession::sessionGeneration();
    if (next) {
        next->offered_ = true;  // it goes after this one only
        next->generation_ = followUp->generation_;
        followUp->next_ = std::move(next);
    }
    return followUp;
}

const HttpRequest& HttpFollowUp::request() const {
    if (!made_) {
        SELFSERVICE_MAIN_THREAD_ONLY("HttpFollowUp::request_");
        request_ = makeRequest();
        made_ = true;
    }
    return request_;
}

namespace {

// The follow-ups a send() may take now: those sent ahead after a request whose completion is running. Main thread
// only.
std::vector<std::shared_ptr<HttpFollowUp>>& takeableFollowUps() {
    SELFSERVICE_MAIN_THREAD_ONLY("HttpClient's follow-up list");
    static std::vector<std::shared_ptr<HttpFollowUp>> followUps;
    return followUps;
}

// Hands a reply to its task on the main loop. What the completion leaves of it (the body, the headers, the JSON
// read from it unless taken) is then freed on the network thread that read it, not on the main thread.
void deliver(std::shared_ptr<HttpTask> task, HttpResponse response, std::optional<HttpError> error) {
    dispatchMain([task = std::move(task), response = std::move(response), error = std::move(error)]() mutable {
        task->complete(response, error);
        if (auto session = NetworkSession::current()) session->dispose(task->transfer(), std::move(response));
    });
}

void readJSONIfAsked(HttpResponse& response, const std::optional<HttpError>& error, bool parsesJSON) {
    if (parsesJSON && !error && !response.parsedJSON() && response.statusCode() / 100 == 2 && !response.body().empty())
        response.setParsedJSON(std::make_shared<ParsedJSONReply>(readJSONReply(response.body())));
}

}  // namespace

// The follow-up for `followUp` (and those it carries), after a request whose reply is read as JSON when `readsJSON`:
// its reply goes to the task that took it, or waits for one. A new attempt: what an earlier hand-over of it left is
// forgotten, and its callbacks from then on are ignored.
NetworkSession::FollowUp HttpClient::followUpFor(const std::shared_ptr<HttpFollowUp>& followUp, bool readsJSON) {
    std::uint64_t attempt = 0;
    {
        std::lock_guard lock(followUp->mutex_);
        attempt = ++followUp->attempt_;
        followUp->withdrawn_ = followUp->sent_ = followUp->arrived_ = false;
        followUp->response_ = HttpResponse();
        followUp->error_.reset();
        followUp->taker_.reset();
    }
    followUp->offered_ = true;
    followUp->transfer_ = 0;
    NetworkSession::FollowUp sent;
    // The follow-up's own request, read on the network thread without a copy (it never changes once made); or, when
    // it is not made yet, made there when it is due, by the follow-up itself, which the transfer's owner (below) keeps
    // until the transfer is over: nothing of its maker is copied.
    if (followUp->made_) sent.request = std::shared_ptr<const HttpRequest>(followUp, &followUp->request_);
    else
        sent.makeRequest = [made = followUp.get()] { return made->makeRequest(); };
    std::weak_ptr<HttpFollowUp> weakFollowUp = followUp;
    sent.rule.generation = followUp->generation_;
    // The rule, then, as the last thing before it leaves: not withdrawn meanwhile, the session still the one it was
    // made under. It counts as sent from here, so that a withdrawal either comes first or finds it under way.
    sent.rule.accepts = [readsJSON, accepts = followUp->accepts_, weakFollowUp, attempt](HttpResponse& reply) {
        readJSONIfAsked(reply, std::nullopt, readsJSON);
        if (accepts && !accepts(reply)) return false;
        auto followUp = weakFollowUp.lock();
        if (!followUp) return false;
        std::lock_guard lock(followUp->mutex_);
        if (followUp->attempt_ != attempt || followUp->withdrawn_ ||
            followUp->generation_ != NetworkSession::sessionGeneration())
            return false;
        followUp->sent_ = true;
        return true;
    };
    auto& callbacks = sent.callbacks;
    callbacks.owner = followUp;  // released on the main thread, with the task that took it
    callbacks.complete = [weakFollowUp, attempt, parsesJSON = followUp->parsesJSON_](HttpResponse response,
                                                                                     std::optional<HttpError> error) {
        readJSONIfAsked(response, error, parsesJSON);
        auto followUp = weakFollowUp.lock();
        if (!followUp) return;
        std::unique_lock lock(followUp->mutex_);
        if (followUp->attempt_ != attempt) return;
        if (auto task = followUp->taker_) {
            lock.unlock();
            deliver(std::move(task), std::move(response), std::move(error));
            return;
        }
        followUp->arrived_ = true;
        followUp->response_ = std::move(response);
        followUp->error_ = std::move(error);
    };
    if (followUp->next_)
        sent.next = std::make_unique<NetworkSession::FollowUp>(followUpFor(followUp->next_, followUp->parsesJSON_));
    return sent;
}

// The transfers the session gave the follow-up and those it carries.
void HttpClient::noteTransfers(HttpFollowUp* followUp, const NetworkSession::FollowUp* sent) {
    for (; followUp && sent; followUp = followUp->next_.get(), sent = sent->next.get()) followUp->transfer_ = sent->id;
}

// A follow-up not taken: neither it nor any follow-up after it goes ahead any more, and those under way are
// cancelled (their replies dropped).
void HttpClient::withdraw(const std::shared_ptr<HttpFollowUp>& followUp) {
    for (auto* step = followUp.get(); step; step = step->next_.get()) {
        bool sent = false;
        {
            std::lock_guard lock(step->mutex_);
            step->withdrawn_ = true;
            sent = step->sent_;
        }
        if (sent) NetworkSession::shared()->cancel(step->transfer_);
    }
}

// `completion`, during which `next` may be taken if it went ahead; not taken by then, it is withdrawn.
HttpTask::Completion HttpClient::offering(std::shared_ptr<HttpFollowUp> next, HttpTask::Completion completion) {
    if (!next) return completion;
    return [next, completion = std::move(completion)](const HttpResponse& response,
                                                      const std::optional<HttpError>& error) {
        bool sent = false;
        {
            std::lock_guard lock(next->mutex_);
            sent = next->sent_;  // final: a follow-up is sent before the reply it follows is handed on
        }
        auto& takeable = takeableFollowUps();
        if (sent) takeable.push_back(next);
        if (completion) completion(response, error);
        if (!sent) return;  // nothing after it went either
        auto left = std::find(takeable.begin(), takeable.end(), next);
        if (left == takeable.end()) return;  // taken
        takeable.erase(left);
        withdraw(next);
    };
}

// `next` when it may still go ahead: a follow-up is offered to one request only.
std::shared_ptr<HttpFollowUp> HttpClient::offerable(const std::shared_ptr<HttpFollowUp>& next) {
    if (!next) return nullptr;
    SELFSERVICE_MAIN_THREAD_ONLY("HttpFollowUp::offered_");
    if (next->offered_) return nullptr;
    next->offered_ = true;
    return next;
}

std::shared_ptr<HttpTask> HttpClient::send(HttpRequest request, HttpTask::Completion completion) {
    return start(std::move(request), std::move(completion), nullptr);
}

std::shared_ptr<HttpTask> HttpClient::send(HttpRequest request, HttpTask::Completion completion,
                                           const std::shared_ptr<HttpFollowUp>& next) {
    return start(std::move(request), std::move(completion), offerable(next));
}

std::shared_ptr<HttpTask> HttpClient::send(const std::shared_ptr<HttpFollowUp>& followUp,
                                           HttpTask::Completion completion, const std::shared_ptr<HttpFollowUp>& next) {
    // What goes after it: the follow-up it carries (its own from the start), else `next`.
    const auto& carried = followUp ? followUp->next_ : nullptr;
    auto nextOne = carried ? std::shared_ptr<HttpFollowUp>(carried) : offerable(next);
    auto& takeable = takeableFollowUps();
    auto under = followUp ? std::find(takeable.begin(), takeable.end(), followUp) : takeable.end();
    if (under == takeable.end()) {
        if (!followUp) return start(HttpRequest(), std::move(completion), nextOne);
        // Not under way, nor anything it carries: from now on it goes only as this request, with its chain.
        followUp->offered_ = true;
        return start(followUp->request(), std::move(completion), nextOne);
    }
    // Under way already: this send takes it, and its reply when it has come.
    takeable.erase(under);
    auto task = HttpTask::create(offering(nextOne, std::move(completion)));
    task->setTransfer(followUp->transfer_);
    if (nextOne) task->setFollowUpWithdrawal([nextOne] { withdraw(nextOne); });
    std::unique_lock lock(followUp->mutex_);
    if (followUp->arrived_) {
        lock.unlock();
        dispatchMain([task, followUp] {
            task->complete(followUp->response_, followUp->error_);
            if (auto session = NetworkSession::current())
                session->dispose(task->transfer(), std::move(followUp->response_));
        });
        return task;  // what it carries went ahead or not; `next` goes out as a request of its own, if at all
    }
    followUp->taker_ = task;
    lock.unlock();
    if (nextOne && !carried) {
        auto sent = followUpFor(nextOne, followUp->parsesJSON_);
        NetworkSession::shared()->follow(followUp->transfer_, sent);
        noteTransfers(nextOne.get(), &sent);
    }
    return task;
}

std::shared_ptr<HttpTask> HttpClient::start(HttpRequest request, HttpTask::Completion completion,
                                            const std::shared_ptr<HttpFollowUp>& next) {
    auto task = HttpTask::create(offering(next, std::move(completion)));
    std::weak_ptr<HttpTask> weakTask = task;
    TransferCallbacks callbacks;
    callbacks.owner = task;  // a running task lives until its transfer is over
    callbacks.complete = [weakTask, parsesJSON = request.parsesJSONReply()](HttpResponse response,
                                                                            std::optional<HttpError> error) {
        readJSONIfAsked(response, error, parsesJSON);
        if (auto task = weakTask.lock()) deliver(std::move(task), std::move(response), std::move(error));
    };

    std::optional<NetworkSession::FollowUp> followUp;
    if (next) followUp = followUpFor(next, request.parsesJSONReply());
    auto started =
        NetworkSession::shared()->start(std::move(request), std::move(callbacks), followUp ? &*followUp : nullptr);
    if (auto* error = std::get_if<HttpError>(&started)) {
        dispatchMain([task, error = *error] { task->complete(HttpResponse(), error); });
        return task;
    }
    task->setTransfer(std::get<NetworkSession::TransferId>(started));
    if (followUp) {
        noteTransfers(next.get(), &*followUp);
        task->setFollowUpWithdrawal([next] { withdraw(next); });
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
