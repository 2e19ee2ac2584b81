#include "platform/net/HttpClient.h"

#include <future>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/net/NetworkSession.h"

namespace platform {

std::shared_ptr<HttpClient> HttpClient::create() { return std::shared_ptr<HttpClient>(new HttpClient()); }

std::shared_ptr<HttpClient> HttpClient::shared() {
    static SharedInstance<HttpClient> instance;
    return instance.get([] { return create(); });
}

std::shared_ptr<HttpTask> HttpClient::send(const HttpRequest& request, HttpTask::Completion completion) {
    auto task = HttpTask::create(std::move(completion));
    std::weak_ptr<HttpTask> weakTask = task;

    TransferCallbacks callbacks;
    callbacks.owner = task;  // a running task lives until its transfer is over
    callbacks.complete = [weakTask, parsesJSON = request.parsesJSONReply()](HttpResponse response,
                                                                           std::optional<HttpError> error) {
        if (parsesJSON && !error && response.statusCode() / 100 == 2 && !response.body().empty()) {
            response.setParsedJSON(std::make_shared<ParsedJSONReply>(readJSONReply(response.body())));
        }
        auto task = weakTask.lock();
        if (!task) return;
        dispatchMain([task, response = std::move(response), error = std::move(error)] { task->complete(response, error); });
    };

    auto started = NetworkSession::shared()->start(request, std::move(callbacks));
    if (auto* error = std::get_if<HttpError>(&started)) {
        dispatchMain([task, error = *error] { task->complete(HttpResponse(), error); });
    } else {
        task->setTransfer(std::get<NetworkSession::TransferId>(started));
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
