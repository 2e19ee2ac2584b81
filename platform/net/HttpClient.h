#pragma once
#include <memory>
#include <optional>

#include "platform/foundation/Object.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpTask.h"

namespace platform {

// The outcome of a synchronous send.
struct HttpResult {
    HttpResponse response;            // status 0 when no reply came
    std::optional<HttpError> error;   // set when the transfer failed
};

// The HTTP client. Transfers run on the network threads (see NetworkSession); every completion arrives later on
// the main run loop, never inside send(), also for a request refused before sending (an address that does not
// form, a header value with CR or LF). Any number of requests may be in flight. No cookie jar: a cookie goes
// only where a request sets the "Cookie" header. Certificates are verified.
class HttpClient : public Object {
public:
    static std::shared_ptr<HttpClient> create();
    static std::shared_ptr<HttpClient> shared();

    // Sends `request`; `completion` runs on the main loop with the reply (status 0 and an error when none came).
    std::shared_ptr<HttpTask> send(const HttpRequest& request, HttpTask::Completion completion);
    // Sends `request`, and `next` as soon as its reply is a success (2xx): a network thread sends it then, on the
    // connection the first used, without waiting for the main loop. What follows is still decided on the main
    // thread: `next` goes to an equal send() made during `completion` (which takes the transfer under way, or its
    // reply), and if none is made it is cancelled and its reply dropped. The steps of a chain thus save a turn of
    // the main loop each, and at most one request goes out that the main thread has not asked for.
    std::shared_ptr<HttpTask> send(const HttpRequest& request, HttpTask::Completion completion,
                                   const std::optional<HttpRequest>& next);

    // Sends and waits: for worker threads. Must not be called on a network thread.
    HttpResult sendSynchronously(const HttpRequest& request);

protected:
    HttpClient() = default;
};

}  // namespace platform
