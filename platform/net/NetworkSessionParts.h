#pragma once
// The network session's parts (NetworkSession*.cpp) and what they share: a transfer, what the lanes share and a
// lane. Not for use outside platform/net.
#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/net/NetworkSession.h"
#include "platform/net/ReplyHeaderReader.h"
#include "platform/net/ReplyInflater.h"
#include "platform/net/ReplyLimits.h"

namespace platform {

// The most lanes a session has; a transfer's id carries its lane (the id modulo this).
inline constexpr unsigned kMostLanes = 4;
// A lane whose thread has not started yet takes a new transfer only once every started lane has this many under
// way: a few requests at once (a launch's) share one thread rather than each starting one. Requests that set up
// connections to an https origin are spread over the lanes instead (Shared::laneToConnect), their threads started by
// the first lane's (NetworkSession::hand).
inline constexpr size_t kTransfersBeforeANewLane = 4;

inline double steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The certificates trusted for https instead of the system's (NetworkSession::setTrustedCertificates); empty: the
// system's.
std::string currentTrustedCertificates();

// A request as start() or follow() hands it to a lane: checked, routed and given its id on the calling thread, and
// made into its Transfer on the lane's thread, so that the thread that starts many requests at once (the main
// thread, between replies) pays only for handing each over.
struct NetworkSession::Order {
    TransferId id = 0;
    // Read on the lane, never changed once handed over; let go of on the main thread with the callbacks' owner, unless
    // `requestAlone`.
    std::shared_ptr<const HttpRequest> request;
    // The request was made for this order and nothing else holds it (not a follow-up's own, which is part of its
    // owner): plain data, let go of on the thread that ends the order or its transfer.
    bool requestAlone = false;
    std::string url;     // normalised
    std::string origin;  // of `url`
    TransferCallbacks callbacks;
    double timeout = HttpRequest::kDefaultTimeoutInterval;  // scaled (NetworkSession::setTimeScale)
    double deadline = HttpRequest::kDefaultDeadlineInterval;
    double started = 0;  // steady seconds; 0: when the lane makes it (a follow-up starts when it goes)
    // Sent on the transfer's lane once it ends with a success reply (NetworkSession::FollowUp); it carries the
    // follow-up after it, if any, in its own `followUp`.
    std::unique_ptr<Order> followUp;
    NetworkSession::FollowUpRule followUpRule;
    // A follow-up's request to be made on the lane when it is due (NetworkSession::FollowUp::makeRequest): until
    // then `request`, `url` and `origin` are unset, and the limits wait for the time scale noted here.
    std::function<HttpRequest()> makeRequest;
    double timeScale = 1;

    Order() = default;
    ~Order();  // what the callbacks hold, when they were not handed on, is let go of on the main thread
    Order(const Order&) = delete;
    Order& operator=(const Order&) = delete;

    // Whether its transfer reads through Transfer::kSmallReadBuffer (see Transfer::usesSmallBuffer).
    bool usesSmallBuffer() const { return !request->discardsReplyBody(); }
};

// One request on a lane: its libcurl handle, what the server may send, the reply read so far and its follow-up.
struct NetworkSession::Transfer {
    TransferId id = 0;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    std::shared_ptr<const HttpRequest> request;  // its body is sent from there
    bool requestAlone = false;                   // as Order::requestAlone
    std::string url;
    std::string method;  // upper case
    TransferCallbacks callbacks;
    double timeout = HttpRequest::kDefaultTimeoutInterval;
    double deadline = HttpRequest::kDefaultDeadlineInterval;
    double started = 0;
    double lastActivity = 0;
    char errorText[CURL_ERROR_SIZE] = {};

    // Limits on what the server may send.
    std::size_t maximumBody = ReplyLimits::kDefault;  // 0: none
    std::size_t received = 0;
    bool tooLarge = false;
    std::string tooLargeWhat;  // what went past its limit, when not the body
    bool sameOriginOnly = false;
    std::string origin;             // of the address asked for
    bool redirectRefused = false;   // a redirect elsewhere was answered as the reply itself
    bool downgradeRefused = false;  // a redirect from https to plain http ended the transfer
    bool discardBody = false;       // the body is counted and dropped
    // Sent on this transfer's lane once it ends with a success reply (NetworkSession::FollowUp).
    std::unique_ptr<Order> followUp;
    NetworkSession::FollowUpRule followUpRule;

    // The reply block being read: a redirect or a 1xx reply is followed by another block.
    ReplyHeaderReader block;
    bool announced = false;
    HttpResponse response;
    curl_off_t lastDownloaded = 0;
    curl_off_t lastUploaded = 0;

    // A gzip body inflated here rather than by libcurl (see inflatesGzip), through an inflater of the lane's.
    InflaterPool* inflaters = nullptr;  // the lane's; null: libcurl inflates every body
    bool inflatesHere = false;
    std::unique_ptr<ReplyInflater> inflater;  // held until the stream ends
    CURLcode inflateError = CURLE_OK;         // why the body could not be inflated (the transfer ends with it)
    std::string inflateErrorText;

    // The transfer for `order`, on its lane.
    explicit Transfer(Order&& order);
    ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    void touch() { lastActivity = steadySeconds(); }

    // The read buffer of a transfer whose reply is kept: libcurl's least, 1 KiB (its default is 16 KiB). A log-in
    // holds a buffer for each of hundreds of transfers under way at once, and nearly every reply of the interface,
    // its header lines included, comes in one or two reads of it.
    static constexpr long kSmallReadBuffer = 1024;
    // Whether the transfer reads through kSmallReadBuffer. Only the handles of such transfers are kept for the
    // next ones, so that a kept handle always reads through the one size.
    bool usesSmallBuffer() const { return !discardBody; }

    // Makes the libcurl handle for the transfer, or sets up `reused` (a handle of an ended transfer, reset to the
    // defaults) for it. On its lane's thread.
    bool makeHandle(CURL* reused, CURLSH* share, bool waitToMultiplex, const std::string& trusted);

    // A redirect this request must not follow: to another origin while it carries a session or credentials.
    bool refusesRedirect();
    // A redirect from https to plain http: refused for every request, before libcurl follows it.
    bool downgradesRedirect();

    // Hands the reply's status and headers on, once.
    void announce();
    // Takes over inflating the reply's body from libcurl when it is plain gzip: called as the final block's headers
    // end, before any of its body is read.
    void inflatesGzip();
    // A piece of the body as sent (inflated when it was encoded): false ends the transfer.
    bool takeBody(const char* bytes, size_t length);

    // What libcurl calls as the reply comes: each header line, each piece of the body, and the progress.
    static size_t onHeader(char* buffer, size_t size, size_t count, void* user);
    static size_t onBody(char* buffer, size_t size, size_t count, void* user);
    static int onProgress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t uploadTotal, curl_off_t uploaded);
};

// What the lanes share: libcurl's TLS session and name caches (a connection a lane opens to a server another lane
// has spoken with resumes that TLS session instead of a full handshake), and which origins multiplex their
// requests over one connection (HTTP/2). libcurl does not share connections themselves between threads: each lane
// keeps its own.
class NetworkSession::Shared {
public:
    Shared();
    ~Shared();
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;

    CURLSH* share() const { return share_; }

    // Whether the origin's last reply came over HTTP/2: its requests then wait for a connection being set up to
    // it, to share that one, rather than each opening its own.
    bool multiplexes(const std::string& origin) const;

    // The lane for a request to `origin` that has a connection to it left open and free (for an origin that
    // multiplexes, one it shares), the least busy of them by `active` (its first `lanes`); none when no lane has one,
    // or when those that have one carry a connection's worth of requests already. A free connection taken is counted
    // off.
    std::optional<size_t> laneWithConnection(const std::string& origin, const std::array<size_t, kMostLanes>& active,
                                             size_t lanes);

    // For a request to an https `origin` that finds no connection open to it: the first of the first `lanes` that has
    // none to it, open or being set up, marked as setting one up; none when each has one. The connections such
    // requests open (a launch's, before the server is known to multiplex) are spread one to a lane, so that a later
    // burst of requests finds a connection on every lane rather than each lane setting one up then.
    std::optional<size_t> laneToConnect(const std::string& origin, size_t lanes);

    // A reply came from `origin` on `lane`: over HTTP/2 or not, on a connection left open for the next request
    // or not (closed, or taken by the follow-up at once).
    void noteReply(const std::string& origin, size_t lane, bool multiplexed, bool leftOpen);
    // A transfer to `origin` on `lane` failed: what was counted open there may be gone.
    void noteFailure(const std::string& origin, size_t lane);

private:
    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user);
    static void unlock(CURL*, curl_lock_data data, void* user) {
        static_cast<Shared*>(user)->locks_[index(data)].unlock();
    }
    static size_t index(curl_lock_data data) {
        return std::min(static_cast<size_t>(data), static_cast<size_t>(CURL_LOCK_DATA_LAST));
    }

    // The requests one HTTP/2 connection carries at once (libcurl's and most servers' limit).
    static constexpr size_t kStreamsPerConnection = 100;
    static constexpr size_t kMostOpenCounted = 64;
    struct OriginState {
        bool multiplexes = false;
        std::array<size_t, kMostLanes> open{};   // connections left open per lane (an estimate: a server may close one)
        std::array<bool, kMostLanes> reached{};  // a connection was set up on the lane (or is being set up)
    };

    CURLSH* share_ = nullptr;
    std::mutex locks_[CURL_LOCK_DATA_LAST + 1];
    mutable std::mutex originsMutex_;
    std::map<std::string, OriginState> origins_;
};

// One network thread and the libcurl multi handle it drives, with the transfers started on it. The thread starts
// with the lane's first work (or NetworkSession::startLanes): a session whose requests take one lane makes one.
class NetworkSession::Lane {
public:
    Lane(size_t index, size_t mostIdleHandles, Shared& shared);
    ~Lane();  // stops the thread; transfers still running end without a callback, their owners told

    // Hands the order to the lane's thread; `startsThread`: starts that thread first if it has not started (else
    // another lane's thread starts it, see startAnother).
    void enqueue(std::unique_ptr<Order> order, bool startsThread = true);
    void cancel(TransferId id);
    void follow(TransferId id, std::unique_ptr<Order> followUp, FollowUpRule rule);
    void dispose(HttpResponse&& response);  // freed at the thread's next turn, without waking it
    size_t activeCount() const;
    // Starts the thread, once: with the first work given to the lane, or beforehand. Not after stop().
    void start();
    bool started() const { return started_.load(std::memory_order_acquire); }
    // Has this lane's thread start `other` at its next turn, so that the thread that hands out requests (the main
    // thread at launch) does not pay for making another thread. Both stay until every lane has stopped.
    void startAnother(Lane& other);
    // Stops the thread (waits for it) and any start of it from now on; transfers stay where they are.
    void stop();

private:
    void run();
    void wake();
    static int onSocket(void* easy, int socket, int what, void* lane, void* socketData);
    bool dropIfParked(int socket);
    static int onTimer(void* multi, long milliseconds, void* lane);
    void addPending();
    // Makes the order's transfer (on `reused`, a handle reset to the defaults, else a new one) and adds it to the
    // multi handle; an order that cannot be made is answered with an error. Lane thread.
    void begin(std::unique_ptr<Order> order, CURL* reused, const std::string& trusted);
    // A kept handle for the order's transfer (one that reads through the small buffer), taken from the idle ones;
    // null when there is none or the order needs a handle of its own. Lane thread.
    CURL* idleHandleFor(const Order& order);
    // A transfer libcurl has finished: settled (taken from the multi handle, its outcome read and its follow-up set
    // up when due), then handed on (its reply to its callbacks, its handle kept for a later transfer).
    struct Finished {
        std::unique_ptr<Transfer> transfer;
        std::optional<HttpError> error;
        bool followedUp = false;  // its follow-up was set up
    };
    std::optional<Finished> settle(Transfer* transfer, int curlCode);
    void handOn(Finished& finished);
    void finish(Transfer* transfer, int curlCode);  // settled and handed on at once
    void finishDone();                              // the transfers libcurl has finished
    void expireIdleTransfers();
    // The thread's heap readied (heap::readyThreadHeap) for `transfers` under way at once, while a large log-in is
    // (heap::hugePagesPreferred); by what it has not been readied for before. Lane thread.
    void readyHeapFor(size_t transfers);

    void* multi_ = nullptr;  // CURLM
    int epoll_ = -1;         // the sockets libcurl waits on, and wakeFd_
    int wakeFd_ = -1;        // an eventfd: enqueue() and cancel() wake the thread
    // The sockets registered with epoll_ and their events (lane thread); parked: libcurl has let go of it.
    struct Watched {
        std::uint32_t events = 0;
        bool parked = false;
    };
    std::unordered_map<int, Watched> watched_;
    double timerDue_ = -1;  // when libcurl asks to be called without a socket event (steady seconds); lane thread
    std::once_flag starting_;
    std::atomic<bool> started_{false};
    std::thread thread_;  // started by start()
    mutable std::mutex mutex_;
    bool stopping_ = false;
    std::vector<std::unique_ptr<Order>> pending_;
    std::vector<TransferId> cancelled_;
    std::vector<Lane*> toStart_;  // lanes whose threads this one's thread starts (startAnother)
    std::vector<HttpResponse> disposed_;
    std::vector<HttpResponse> disposing_;  // lane thread only: the last ones freed, the list kept for the next
    InflaterPool inflaters_;               // lane thread only; before active_, whose transfers give theirs back
    struct Following {
        TransferId id;
        std::unique_ptr<Order> followUp;
        FollowUpRule rule;
    };
    // Follow-ups (lane thread): those asked for while their transfer runs, given to it; the unsent follow-up
    // `id`, dropped with its cancellation; the follow-up of `done`, set up when due, on done's handle when
    // it can read through it.
    void attachFollowUps(std::vector<Following>& following);
    void dropUnsentFollowUp(TransferId id);
    bool sendFollowUpIfDue(Transfer& done, const std::optional<HttpError>& error);  // whether it was set up
    std::vector<Following> following_;
    bool wakeQueued_ = false;  // the thread has been woken and has not yet taken pending_ and cancelled_
    std::map<TransferId, std::unique_ptr<Transfer>> active_;  // lane thread only
    // Handles of ended transfers, reset for the next ones (libcurl keeps their buffers): a burst of requests does
    // not make and free a handle each. Lane thread only.
    std::vector<void*> idleHandles_;  // CURL
    const size_t mostIdleHandles_;
    size_t heapReadied_ = 0;  // bytes of the thread's heap readied so far (lane thread)
    size_t activeCount_ = 0;
    const size_t laneIndex_;  // its place among the session's lanes
    Shared& shared_;
};

}  // namespace platform
