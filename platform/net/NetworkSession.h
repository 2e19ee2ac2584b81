#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/net/HttpError.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"

namespace platform {

namespace urlescaping {
struct PlainHTTPURL;
}

// What one transfer reports. Every function runs on the transfer's network thread; the HTTP client and the URL
// connection post what they learn to the main run loop.
struct TransferCallbacks {
    std::function<void(const HttpResponse&)> response;  // the final reply's status and headers
    std::function<void(std::string)> data;              // a piece of the body; unset: kept in the reply
    // For a request that discards its reply body: the length of each piece, counted and dropped (no copy).
    std::function<void(std::size_t)> discarded;
    std::function<void(long long sent, long long total)> uploadProgress;
    std::function<void(HttpResponse, std::optional<HttpError>)> complete;  // once, unless cancelled
    // Released on the main thread once the transfer is over, so that main-thread objects never die elsewhere.
    std::shared_ptr<void> owner;
    // Called when the session ends with the transfer still under way (no completion follows), on the thread
    // that ends the session, so that the owner can let go of what it holds.
    std::function<void()> abandoned;
};

// The process's network threads: each drives a libcurl multi handle of its own (a lane) with its own connections. A
// transfer runs on a lane that has a connection to its origin left open (for HTTP/2, one it can share), else on the
// lane that has the fewest under way when it starts (the first of those tied), so that requests one after another
// keep to their kept-alive connection, while a burst of new connections is set up by several threads at once. A
// request that finds no connection to an https origin goes first to a lane that has none to it: the connections a
// launch sets up (each request its own, before the server is known to multiplex) are spread one to a lane, and a
// later burst over HTTP/2 finds one on every lane instead of waiting for new ones there.
// Transfers run concurrently without a cap. HTTP/2 is used where a server offers it over TLS: once an origin has
// answered over it, its requests wait for a connection being set up to it and share it. The lanes share TLS
// sessions (a new connection resumes one) and resolved names. No cookie engine is ever enabled; certificates are
// verified; redirects are followed (http and https only, at most HttpRequest::kMaximumRedirects, within the origin for
// a request that asks so or carries a session; see RedirectPolicy; never from https to plain http, which ends the
// transfer with InsecureTransport before anything is sent there). A request that carries credentials goes only where
// transportpolicy allows. The time-out of a request counts from its last progress (connecting, sending or receiving);
// its deadline from its start, whatever the progress. A reply body longer than the request's maximumBodyLength (after
// decompression) ends the transfer with ReplyTooLarge.
class NetworkSession {
public:
    using TransferId = std::uint64_t;

    static std::shared_ptr<NetworkSession> shared();
    // The shared session when there is one (none is made).
    static std::shared_ptr<NetworkSession> current();
    // The HTTP library's one-time set-up (its TLS library's included), done by the first session otherwise:
    // a program may do it early on another thread. Any thread; a session made meanwhile waits for it.
    static void prepare();

    NetworkSession();
    ~NetworkSession();  // stops the threads; transfers still running end without a callback
    // Each lane's thread starts with the first transfer given to it; this starts those not yet started (a program
    // may do so on another thread before a burst of requests). Any thread.
    void startLanes();
    NetworkSession(const NetworkSession&) = delete;
    NetworkSession& operator=(const NetworkSession&) = delete;

    // When a follow-up may go: the network thread asks once the request before it has ended with a success (2xx)
    // reply and no error. The session generation must still be `generation`, and then `accepts` (unset: any such
    // reply) reads that reply (it may keep what it read in it, for the completion): asked last, it is the last
    // moment before the follow-up leaves; `sent` is called when it goes.
    struct FollowUpRule {
        std::function<bool(HttpResponse& reply)> accepts;
        std::uint64_t generation = 0;
        std::function<void()> sent;
    };
    // A request that follows another one: the network thread sends it as soon as the one before it ends with a
    // reply its rule accepts, on the connection that one used, without a turn of the main loop in between. Only
    // GET requests are sent so; any other is dropped unsent, with what would follow it. It is cancelled with the one
    // before it while that one runs, and by its own id after. It may carry a follow-up of its own (`next`), kept
    // with it and sent after it in the same way, and so on down a chain.
    struct FollowUp {
        // Read on the network thread when it is made into a transfer there: what it points at must not change.
        std::shared_ptr<const HttpRequest> request;
        // When `request` is unset: makes the request on the network thread, once the follow-up is due (after the
        // reply before it, before its rule is asked), so that the main thread neither makes nor checks it. It must
        // read only what it holds, and hold nothing that must be let go of on the main thread. A request it makes
        // that cannot be sent (not GET, an address that does not form, an unsafe header) is dropped unsent there,
        // with what would follow it.
        std::function<HttpRequest()> makeRequest;
        TransferCallbacks callbacks;
        FollowUpRule rule;
        std::unique_ptr<FollowUp> next;
        TransferId id = 0;  // given by start() or follow(); 0 for a request that cannot be sent
    };

    // The session generation: moved on when the person's session with the back end ends or changes hands (a
    // log-out, another person's log-in, the network going away). A follow-up asked for under an earlier generation
    // is never sent. Any thread.
    static std::uint64_t sessionGeneration();
    static void moveSessionGenerationOn();

    // Checks the request and hands it to a network thread. A request that cannot be sent (its address does
    // not form, a header is unsafe) is not started: its error is answered here for the caller to report later.
    // `followUp` (optional) is kept with the transfer, to be sent after it; its id (and those of the follow-ups it
    // carries) is filled in. The request is
    // handed to the network thread as it is (a caller that has no further use for it moves it in); that thread
    // makes the transfer.
    std::variant<TransferId, HttpError> start(HttpRequest request, TransferCallbacks callbacks,
                                              FollowUp* followUp = nullptr);
    // Gives the transfer `id` a follow-up (its id, and those of the follow-ups it carries, are filled in) if it is
    // still running without one; otherwise the follow-up is dropped unsent (`sent` never called).
    void follow(TransferId id, FollowUp& followUp);
    // Stops a transfer: no callback of it runs after its network thread has seen the cancellation.
    void cancel(TransferId id);

    size_t activeTransferCount() const;

    // Takes a reply the main thread is done with, to be freed on the network thread of transfer `madeBy`, where
    // it was read, at that thread's next turn: the main thread does not pay for freeing what it did not make.
    // `madeBy` 0 (what was read from replies, no longer known by its transfer): on the running network threads in
    // turn, so that no one of them frees a whole log-in's. Any thread.
    void dispose(TransferId madeBy, HttpResponse&& response);

    // The PEM file of the certificates that https servers are verified against instead of the system's (a test
    // server's own for a run; empty: the system's again), for transfers started from now on. Any thread.
    static void setTrustedCertificates(const std::string& file);

    // Multiplies the time-out and deadline of every request started from now on (1 unless set), so that
    // tests of slow servers need not wait the real intervals. Any thread.
    static void setTimeScale(double factor);
    static double currentTimeScale();

    // The check that start() makes: absent when the request can be sent.
    static std::optional<HttpError> check(const HttpRequest& request);

private:
    struct Order;
    struct Transfer;
    class Shared;
    class Lane;

    static HttpError addressError();
    // A request's address as a transfer needs it: in libcurl's normal form, and its origin.
    struct Address {
        std::string url;
        std::string origin;
    };
    // The checks start() makes, and the address they read: one of the program's own making
    // (urlescaping::plainHTTPURL) is read once for all three (its normal form, where credentials may go with it,
    // its origin), any other by libcurl for each.
    static std::variant<Address, HttpError> checkForSending(const HttpRequest& request);
    // What a lane is handed for a request that passed the checks, at `address`.
    static std::unique_ptr<Order> makeOrder(std::shared_ptr<const HttpRequest> request, Address address,
                                            TransferCallbacks callbacks);
    // Gives `order` its request at `address`, its limits scaled by `scale` (setTimeScale's factor).
    static void setRequest(Order& order, std::shared_ptr<const HttpRequest> request, Address address, double scale);
    // A follow-up's order whose request is made when it is due: makes it now, on its lane; false when it cannot be
    // sent (then it and what it carries are not sent).
    static bool makeDueRequest(Order& order);
    // The follow-up's order on lane `lane`, with its id, carrying the orders of the follow-ups after it; null when
    // the request cannot be sent.
    std::unique_ptr<Order> makeFollowUp(FollowUp& followUp, size_t lane);
    // The checks of the method and header fields, and where the credentials may go (the address read as `plain`
    // when it is one of the program's own making, else null).
    static std::optional<HttpError> checkAllButAddress(const HttpRequest& request,
                                                       const urlescaping::PlainHTTPURL* plain);
    // The lane a transfer to `origin` starts on.
    size_t laneFor(const std::string& origin) const;
    // Hands `order` to lane `lane`. A lane whose thread has not started is started by one that has (at its next
    // turn) rather than by the calling thread: the launch's requests, spread over the lanes, make one thread on the
    // main thread.
    void hand(size_t lane, std::unique_ptr<Order> order);

    std::unique_ptr<Shared> shared_;
    std::vector<std::unique_ptr<Lane>> lanes_;
    std::atomic<std::uint64_t> nextSerial_{1};
    std::atomic<size_t> nextDisposal_{0};  // the lane that frees the next reply of no known transfer
};

}  // namespace platform
