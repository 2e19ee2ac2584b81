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

    // Sends and waits: for worker threads. Must not be called on a network thread.
    HttpResult sendSynchronously(const HttpRequest& request);

protected:
    HttpClient() = default;
};

}  // namespace platform
