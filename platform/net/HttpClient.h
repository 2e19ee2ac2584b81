#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Object.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpTask.h"
#include "platform/net/NetworkSession.h"

namespace platform {

// The outcome of a synchronous send.
struct HttpResult {
    HttpResponse response;           // status 0 when no reply came
    std::optional<HttpError> error;  // set when the transfer failed
};

// A request to be sent after another one's reply (HttpClient::send's `next`), and the handle by which the main
// thread takes it. Made on the main thread, under the session generation in force then (see NetworkSession): a
// network thread sends it ahead, as soon as the request before it has a success reply that `accepts` takes (the
// same rules the main thread will apply to that reply to choose its next step), while that generation is still in
// force; only GET requests go ahead. Whether it went ahead or not, sending it through HttpClient::send(followUp, ...)
// during the completion of the request before it takes that transfer (or its reply), or else sends it then. Not
// taken by the end of that completion, a request sent ahead is cancelled and its reply dropped, with every follow-up
// after it.
//
// A follow-up may carry the step after it (`next`, made with it, under the same generation, with its own rule for
// the reply of the follow-up that carries it): a whole chain then goes ahead of the main thread, each request as
// soon as the reply before it is accepted, and the main thread takes each in turn while it handles the replies in
// their order.
class HttpFollowUp {
public:
    // Reads the reply of the request before (its JSON value already read when that request asked for it) on a
    // network thread; answers whether the follow-up is the next step after it.
    using Accepts = std::function<bool(const HttpResponse& reply)>;

    // `next`, when given, is a follow-up of its own making: it belongs to this one and goes after it only.
    static std::shared_ptr<HttpFollowUp> create(HttpRequest request, Accepts accepts = nullptr,
                                                std::shared_ptr<HttpFollowUp> next = nullptr);
    // Makes the follow-up's request when it is needed, and not on the main thread when it goes ahead: on the network
    // thread, once the reply before it has come, a request of its own; on the main thread, when request() is
    // asked, another one (the same each time: `make` must answer the same request whenever it is called, read only
    // what it holds, and hold nothing that must be let go of on the main thread). `parsesJSONReply` is what the
    // request it makes says.
    using Maker = std::function<HttpRequest()>;
    static std::shared_ptr<HttpFollowUp> create(Maker make, bool parsesJSONReply, Accepts accepts = nullptr,
                                                std::shared_ptr<HttpFollowUp> next = nullptr);
    // What a maker makes requests from, kept as it was when the follow-up was made (never changed after): request
    // `variant` of those it makes is made from it as a Maker's would be, the same whenever asked, on any thread. The
    // maker knows a follow-up by it (madeFrom) without making the request again to compare, and the follow-ups of
    // one chain may share it.
    class Inputs {
    public:
        virtual ~Inputs() = default;
        virtual HttpRequest make(int variant) const = 0;
    };
    static std::shared_ptr<HttpFollowUp> create(std::shared_ptr<const Inputs> inputs, int variant, bool parsesJSONReply,
                                                Accepts accepts = nullptr,
                                                std::shared_ptr<HttpFollowUp> next = nullptr);

    // Main thread, for one made by a Maker or from Inputs (made then, once).
    const HttpRequest& request() const;
    bool parsesJSONReply() const { return parsesJSON_; }
    // What its request is made from, for one made from Inputs (null otherwise), and which of their requests.
    const std::shared_ptr<const Inputs>& madeFrom() const { return inputs_; }
    int variant() const { return variant_; }
    // The follow-up this one carries; null at the end of a chain.
    const std::shared_ptr<HttpFollowUp>& next() const { return next_; }
    // Whether it went ahead: final once the reply of the request before it has been handed on.
    bool wentAhead() const {
        std::lock_guard lock(mutex_);
        return sent_;
    }

    // Made only through create(): the constructor is public for std::make_shared (the follow-up and its count in one
    // allocation), and only create() can name the key.
    class MadeHere {
        friend class HttpFollowUp;
        MadeHere() = default;
    };
    explicit HttpFollowUp(MadeHere) {}

private:
    friend class HttpClient;

    // The request, made by `make_` or from `inputs_` (whichever is set). Any thread: it reads only what never changes.
    HttpRequest makeRequest() const { return inputs_ ? inputs_->make(variant_) : make_(); }

    mutable HttpRequest request_;
    Maker make_;                            // set: request_ is made by it when first asked for
    std::shared_ptr<const Inputs> inputs_;  // set: request_ is made from them when first asked for
    int variant_ = 0;
    mutable bool made_ = true;  // whether request_ holds the request
    bool parsesJSON_ = false;
    Accepts accepts_;
    std::shared_ptr<HttpFollowUp> next_;
    std::uint64_t generation_ = 0;
    std::uint64_t transfer_ = 0;  // 0: not under way ahead
    bool offered_ = false;        // its request before has been given it (main thread)
    mutable std::mutex mutex_;    // for what follows: it changes on the network thread
    // Which hand-over to a request before it the network thread's callbacks belong to: a follow-up given again
    // (its request before did not go ahead) is another attempt, and what the earlier one left is ignored.
    std::uint64_t attempt_ = 0;
    bool withdrawn_ = false;  // not taken in time: it goes ahead no more
    bool sent_ = false;
    bool arrived_ = false;
    HttpResponse response_;
    std::optional<HttpError> error_;
    std::shared_ptr<HttpTask> taker_;
};

// The HTTP client. Transfers run on the network threads (see NetworkSession); every completion arrives later on
// the main loop, never inside send(), also for a request refused before sending (an address that does not
// form, a header value with CR or LF). Any number of requests may be in flight. No cookie jar: a cookie goes
// only where a request sets the "Cookie" header. Certificates are verified.
class HttpClient : public Object {
public:
    static std::shared_ptr<HttpClient> create();
    static std::shared_ptr<HttpClient> shared();

    // Sends `request`; `completion` runs on the main loop with the reply (status 0 and an error when none came).
    // A request moved in goes to the network thread as it is, without a copy.
    std::shared_ptr<HttpTask> send(HttpRequest request, HttpTask::Completion completion);
    // Sends `request`, and `next` ahead of the main loop as HttpFollowUp says, with the follow-ups `next` carries.
    // What goes out that the main thread has not asked for is only what the main thread would send after the
    // replies before it, under the session in force when it asked. A follow-up belongs to one request: given
    // again, it is not sent ahead.
    std::shared_ptr<HttpTask> send(HttpRequest request, HttpTask::Completion completion,
                                   const std::shared_ptr<HttpFollowUp>& next);
    // Sends the follow-up's request: takes it when it went ahead (during the completion of the request before
    // it), else sends it now. The follow-up it carries goes after it; `next` only when it carries none.
    std::shared_ptr<HttpTask> send(const std::shared_ptr<HttpFollowUp>& followUp, HttpTask::Completion completion,
                                   const std::shared_ptr<HttpFollowUp>& next = nullptr);

    // Sends and waits: for worker threads. Must not be called on a network thread.
    HttpResult sendSynchronously(const HttpRequest& request);

protected:
    HttpClient() = default;

private:
    static NetworkSession::FollowUp followUpFor(const std::shared_ptr<HttpFollowUp>& followUp, bool readsJSON);
    static void noteTransfers(HttpFollowUp* followUp, const NetworkSession::FollowUp* sent);
    static void withdraw(const std::shared_ptr<HttpFollowUp>& followUp);
    static HttpTask::Completion offering(std::shared_ptr<HttpFollowUp> next, HttpTask::Completion completion);
    static std::shared_ptr<HttpFollowUp> offerable(const std::shared_ptr<HttpFollowUp>& next);
    std::shared_ptr<HttpTask> start(HttpRequest request, HttpTask::Completion completion,
                                    const std::shared_ptr<HttpFollowUp>& next);
};

}  // namespace platform
