#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>
#include <vector>

#include "platform/net/HttpError.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"

namespace platform {

// What one transfer reports. Every function runs on the network thread; the HTTP client and the URL connection
// post what they learn to the main run loop.
struct TransferCallbacks {
    std::function<void(const HttpResponse&)> response;            // the final reply's status and headers
    std::function<void(std::string)> data;                         // a piece of the body; unset: kept in the reply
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

// The process's libcurl multi handle and the one network thread that drives it. Transfers run concurrently
// without a cap. No cookie engine is ever enabled; certificates are verified; redirects are followed (http and
// https only, at most HttpRequest::kMaximumRedirects, within the origin for a request that asks so or carries
// a session; see RedirectPolicy; never from https to plain http, which ends the transfer with InsecureTransport
// before anything is sent there). A request that carries credentials goes only where transportpolicy allows. The time-out of a request counts from its last progress (connecting,
// sending or receiving); its deadline from its start, whatever the progress. A reply body longer than the
// request's maximumBodyLength (after decompression) ends the transfer with ReplyTooLarge.
class NetworkSession {
public:
    using TransferId = std::uint64_t;

    static std::shared_ptr<NetworkSession> shared();
    // The HTTP library's one-time set-up (its TLS library's included), done by the first session otherwise:
    // a program may do it early on another thread. Any thread; a session made meanwhile waits for it.
    static void prepare();

    NetworkSession();
    ~NetworkSession();  // stops the thread; transfers still running end without a callback
    NetworkSession(const NetworkSession&) = delete;
    NetworkSession& operator=(const NetworkSession&) = delete;

    // Checks the request and hands it to the network thread. A request that cannot be sent (its address does
    // not form, a header is unsafe) is not started: its error is answered here for the caller to report later.
    std::variant<TransferId, HttpError> start(const HttpRequest& request, TransferCallbacks callbacks);
    // Stops a transfer: no callback of it runs after the network thread has seen the cancellation.
    void cancel(TransferId id);

    size_t activeTransferCount() const;

    // Multiplies the time-out and deadline of every request started from now on (1 unless set), so that
    // tests of slow servers need not wait the real intervals. Any thread.
    static void setTimeScale(double factor);
    static double currentTimeScale();

    // The check that start() makes: absent when the request can be sent.
    static std::optional<HttpError> check(const HttpRequest& request);

private:
    struct Transfer;

    void run();
    void wake();
    static int onSocket(void* easy, int socket, int what, void* session, void* socketData);
    static int onTimer(void* multi, long milliseconds, void* session);
    void addPending();
    void finish(Transfer* transfer, int curlCode);
    void expireIdleTransfers();

    void* multi_ = nullptr;  // CURLM
    int epoll_ = -1;         // the sockets libcurl waits on, and wakeFd_
    int wakeFd_ = -1;        // an eventfd: start() and cancel() wake the thread
    double timerDue_ = -1;   // when libcurl asks to be called without a socket event (steady seconds); network thread
    std::thread thread_;
    mutable std::mutex mutex_;
    bool stopping_ = false;
    TransferId nextId_ = 1;
    std::vector<std::unique_ptr<Transfer>> pending_;
    std::vector<TransferId> cancelled_;
    bool wakeQueued_ = false;  // the thread has been woken and has not yet taken pending_ and cancelled_
    std::map<TransferId, std::unique_ptr<Transfer>> active_;  // network thread only
    // Handles of ended transfers, reset for the next ones (libcurl keeps their buffers): a burst of requests does
    // not make and free a handle each. Network thread only.
    std::vector<void*> idleHandles_;  // CURL
    size_t activeCount_ = 0;
};

}  // namespace platform
