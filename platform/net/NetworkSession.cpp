#include "platform/net/NetworkSession.h"

#include <curl/curl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <array>
#include <map>
#include <optional>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/net/ReplyHeaderReader.h"
#include "platform/net/TransportPolicy.h"
#include "platform/net/URLEscaping.h"

namespace platform {

namespace {

constexpr int kPollMilliseconds = 50;
// The most handles of ended transfers kept for the next ones (an account's numbers are loaded side by side), over
// all lanes.
constexpr std::size_t kMostIdleHandles = 128;
// Setting up a connection costs its thread ~0.1-0.2 ms (the handshake with a server on the same machine runs in the
// connecting call), so a burst of a hundred new connections is spread over a few lanes; at most half the
// processors, leaving the others to the main thread and the server.
constexpr unsigned kMostLanes = 4;

unsigned laneCount() { return std::clamp(std::thread::hardware_concurrency() / 2, 1u, kMostLanes); }

std::atomic<double> timeScale{1.0};
std::atomic<std::uint64_t> sessionGenerationNow{1};

double steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The certificates trusted for https instead of the system's (setTrustedCertificates); none: the system's.
std::mutex trustedMutex;
std::string trustedCertificates;

std::string currentTrustedCertificates() {
    std::lock_guard lock(trustedMutex);
    return trustedCertificates;
}

HttpError::Kind kindOf(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: return HttpError::Kind::HostNotFound;
        case CURLE_COULDNT_CONNECT: return HttpError::Kind::CannotConnect;
        case CURLE_OPERATION_TIMEDOUT: return HttpError::Kind::TimedOut;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_USE_SSL_FAILED: return HttpError::Kind::SecureConnectionFailed;
        case CURLE_GOT_NOTHING:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_PARTIAL_FILE:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM: return HttpError::Kind::NetworkConnectionLost;
        case CURLE_TOO_MANY_REDIRECTS: return HttpError::Kind::TooManyRedirects;
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT: return HttpError::Kind::BadURL;
        case CURLE_WEIRD_SERVER_REPLY: return HttpError::Kind::BadServerResponse;
        case CURLE_ABORTED_BY_CALLBACK: return HttpError::Kind::Cancelled;
        default: return HttpError::Kind::Other;
    }
}

}  // namespace

struct NetworkSession::Transfer {
    TransferId id = 0;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    std::string url;
    std::string method;                    // upper case
    std::vector<std::string> headerLines;  // as libcurl takes them
    std::string body;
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
    std::string origin;           // of the address asked for
    bool redirectRefused = false;  // a redirect elsewhere was answered as the reply itself
    bool downgradeRefused = false;  // a redirect from https to plain http ended the transfer
    bool discardBody = false;       // the body is counted and dropped
    // Sent on this transfer's lane once it ends with a success reply (NetworkSession::FollowUp).
    std::unique_ptr<Transfer> followUp;
    NetworkSession::FollowUpRule followUpRule;

    // The reply block being read: a redirect or a 1xx reply is followed by another block.
    ReplyHeaderReader block;
    bool announced = false;
    HttpResponse response;
    curl_off_t lastDownloaded = 0;
    curl_off_t lastUploaded = 0;

    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        if (headerList) curl_slist_free_all(headerList);
        // Whatever the callbacks hold is let go of on the main thread.
        if (callbacks.owner) dispatchMain([owner = std::move(callbacks.owner)] {});
    }

    void touch() { lastActivity = steadySeconds(); }

    // Makes the libcurl handle for the transfer, or sets up `reused` (a handle of an ended transfer, reset to the
    // defaults) for it. On its lane's thread, so that the thread that starts many requests at once (the main
    // thread, between replies) does not pay for their set-up.
    bool makeHandle(CURL* reused, CURLSH* share, bool waitToMultiplex, const std::string& trusted) {
        easy = reused ? reused : curl_easy_init();
        if (!easy) return false;
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // Once on https, a transfer stays there (checked per hop in onHeader; libcurl holds the line too).
        const bool secure = text::lowercased(url).rfind("https:", 0) == 0;
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(HttpRequest::kMaximumRedirects));
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!trusted.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, trusted.c_str());
        if (share) curl_easy_setopt(easy, CURLOPT_SHARE, share);
        // HTTP/2 where the server offers it over TLS (one connection carries many requests at once), else 1.1.
        curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
        if (waitToMultiplex) curl_easy_setopt(easy, CURLOPT_PIPEWAIT, 1L);
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        curl_easy_setopt(easy, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
        curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);

        bool sendsBody = !body.empty() || method == "POST" || method == "PUT" || method == "PATCH";
        if (method == "HEAD") {
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        } else if (method == "GET" && !sendsBody) {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        } else {
            if (sendsBody) {
                curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
                curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.c_str());
            }
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
        }
        for (auto& line : headerLines) {
            curl_slist* longer = curl_slist_append(headerList, line.c_str());
            if (!longer) return false;
            headerList = longer;
        }
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList);
        return true;
    }

    // A redirect this request must not follow: to another origin while it carries a session or credentials.
    bool refusesRedirect() {
        if (!sameOriginOnly) return false;
        char* effective = nullptr;
        curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
        auto target = urlescaping::resolvedReference(effective ? effective : url, block.headers().value("Location").value_or(""));
        auto targetOrigin = target ? urlescaping::originOf(*target) : std::nullopt;
        return !targetOrigin || *targetOrigin != origin;
    }

    // A redirect from https to plain http: refused for every request, before libcurl follows it.
    bool downgradesRedirect() {
        char* effective = nullptr;
        curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
        const std::string from = effective ? effective : url;
        auto target = urlescaping::resolvedReference(from, block.headers().value("Location").value_or(""));
        return target && !transportpolicy::allowsRedirect(from, *target);
    }

    void announce() {
        if (announced) return;
        announced = true;
        response.setStatusCode(block.status());
        response.headers() = block.headers();
        char* effective = nullptr;
        curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
        response.setURL(effective ? effective : url);
        if (callbacks.response) callbacks.response(response);
    }

    static size_t onHeader(char* buffer, size_t size, size_t count, void* user) {
        auto* transfer = static_cast<Transfer*>(user);
        size_t length = size * count;
        transfer->touch();
        switch (transfer->block.take(std::string_view(buffer, length), !transfer->announced)) {
            case ReplyHeaderReader::Line::TooLarge:
                transfer->tooLarge = true;
                transfer->tooLargeWhat = ReplyHeaderReader::tooLargeWhat();
                return 0;
            case ReplyHeaderReader::Line::Taken: return length;
            case ReplyHeaderReader::Line::BlockEnded: break;
        }
        if (transfer->announced) return length;
        const int status = transfer->block.status();
        if (transfer->block.isFinal()) {
            transfer->announce();
        } else if (status / 100 == 3 && transfer->downgradesRedirect()) {
            transfer->downgradeRefused = true;
            return 0;
        } else if (status / 100 == 3 && transfer->refusesRedirect()) {
            // Stopped before libcurl sends anything to the other origin; the redirect is the reply.
            transfer->redirectRefused = true;
            transfer->announce();
            return 0;
        }
        return length;
    }

    static size_t onBody(char* buffer, size_t size, size_t count, void* user) {
        auto* transfer = static_cast<Transfer*>(user);
        size_t length = size * count;
        transfer->touch();
        if (!transfer->announced) return length;  // the body of a reply that is followed elsewhere
        // Counted after decompression: a compressed bomb stops here, one inflated piece past the limit.
        if (transfer->maximumBody != 0 && length > transfer->maximumBody - std::min(transfer->received, transfer->maximumBody)) {
            transfer->tooLarge = true;
            return 0;
        }
        transfer->received += length;
        if (transfer->discardBody) {
            if (transfer->callbacks.discarded) transfer->callbacks.discarded(length);
            return length;
        }
        if (transfer->callbacks.data)
            transfer->callbacks.data(std::string(buffer, length));
        else
            transfer->response.body().append(buffer, length);
        return length;
    }

    static int onProgress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t uploadTotal, curl_off_t uploaded) {
        auto* transfer = static_cast<Transfer*>(user);
        if (downloaded != transfer->lastDownloaded || uploaded != transfer->lastUploaded) transfer->touch();
        transfer->lastDownloaded = downloaded;
        if (uploaded > transfer->lastUploaded) {
            transfer->lastUploaded = uploaded;
            if (transfer->callbacks.uploadProgress) transfer->callbacks.uploadProgress(uploaded, uploadTotal);
        }
        return 0;
    }
};

// What the lanes share: libcurl's TLS session and name caches (a connection a lane opens to a server another lane
// has spoken with resumes that TLS session instead of a full handshake), and which origins multiplex their
// requests over one connection (HTTP/2). libcurl does not share connections themselves between threads: each lane
// keeps its own.
class NetworkSession::Shared {
public:
    Shared() {
        share_ = curl_share_init();
        if (!share_) return;
        curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &Shared::lock);
        curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &Shared::unlock);
        curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    }
    ~Shared() {
        if (share_) curl_share_cleanup(share_);  // after every lane's handles are gone
    }
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;

    CURLSH* share() const { return share_; }

    // Whether the origin's last reply came over HTTP/2: its requests then wait for a connection being set up to
    // it, to share that one, rather than each opening its own.
    bool multiplexes(const std::string& origin) const {
        std::lock_guard lock(originsMutex_);
        auto found = origins_.find(origin);
        return found != origins_.end() && found->second.multiplexes;
    }

    // The lane for a request to `origin` that has a connection to it left open and free (for an origin that
    // multiplexes, one it shares), the least busy of them by `active`; none when no lane has one, or when those
    // that have one carry a connection's worth of requests already. A free connection taken is counted off.
    std::optional<size_t> laneWithConnection(const std::string& origin, const std::vector<size_t>& active) {
        std::lock_guard lock(originsMutex_);
        auto found = origins_.find(origin);
        if (found == origins_.end()) return std::nullopt;
        auto& state = found->second;
        std::optional<size_t> best;
        for (size_t lane = 0; lane < active.size() && lane < state.open.size(); ++lane)
            if (state.open[lane] > 0 && (!best || active[lane] < active[*best])) best = lane;
        if (!best) return std::nullopt;
        if (state.multiplexes) {
            if (active[*best] >= kStreamsPerConnection) return std::nullopt;
        } else {
            --state.open[*best];
        }
        return best;
    }

    // A reply came from `origin` on `lane`: over HTTP/2 or not, on a connection left open for the next request
    // or not (closed, or taken by the follow-up at once).
    void noteReply(const std::string& origin, size_t lane, bool multiplexed, bool leftOpen) {
        if (origin.empty() || lane >= kMostLanes) return;
        std::lock_guard lock(originsMutex_);
        auto& state = origins_[origin];
        state.multiplexes = multiplexed;
        if (multiplexed)
            state.open[lane] = 1;
        else if (leftOpen && state.open[lane] < kMostOpenCounted)
            ++state.open[lane];
    }
    // A transfer to `origin` on `lane` failed: what was counted open there may be gone.
    void noteFailure(const std::string& origin, size_t lane) {
        std::lock_guard lock(originsMutex_);
        if (auto found = origins_.find(origin); found != origins_.end() && lane < kMostLanes) found->second.open[lane] = 0;
    }

private:
    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
        static_cast<Shared*>(user)->locks_[index(data)].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* user) { static_cast<Shared*>(user)->locks_[index(data)].unlock(); }
    static size_t index(curl_lock_data data) {
        return std::min(static_cast<size_t>(data), static_cast<size_t>(CURL_LOCK_DATA_LAST));
    }

    // The requests one HTTP/2 connection carries at once (libcurl's and most servers' limit).
    static constexpr size_t kStreamsPerConnection = 100;
    static constexpr size_t kMostOpenCounted = 64;
    struct OriginState {
        bool multiplexes = false;
        std::array<size_t, kMostLanes> open{};  // connections left open per lane (an estimate: a server may close one)
    };

    CURLSH* share_ = nullptr;
    std::mutex locks_[CURL_LOCK_DATA_LAST + 1];
    mutable std::mutex originsMutex_;
    std::map<std::string, OriginState> origins_;
};

// One network thread and the libcurl multi handle it drives, with the transfers started on it.
class NetworkSession::Lane {
public:
    Lane(size_t index, size_t mostIdleHandles, Shared& shared);
    ~Lane();  // stops the thread; transfers still running end without a callback, their owners told

    void enqueue(std::unique_ptr<Transfer> transfer);
    void cancel(TransferId id);
    void follow(TransferId id, std::unique_ptr<Transfer> followUp, FollowUpRule rule);
    size_t activeCount() const;

private:
    void run();
    void wake();
    static int onSocket(void* easy, int socket, int what, void* lane, void* socketData);
    static int onTimer(void* multi, long milliseconds, void* lane);
    void addPending();
    void finish(Transfer* transfer, int curlCode);
    void expireIdleTransfers();

    void* multi_ = nullptr;  // CURLM
    int epoll_ = -1;         // the sockets libcurl waits on, and wakeFd_
    int wakeFd_ = -1;        // an eventfd: enqueue() and cancel() wake the thread
    double timerDue_ = -1;   // when libcurl asks to be called without a socket event (steady seconds); lane thread
    std::thread thread_;
    mutable std::mutex mutex_;
    bool stopping_ = false;
    std::vector<std::unique_ptr<Transfer>> pending_;
    std::vector<TransferId> cancelled_;
    struct Following {
        TransferId id;
        std::unique_ptr<Transfer> followUp;
        FollowUpRule rule;
    };
    std::vector<Following> following_;
    bool wakeQueued_ = false;  // the thread has been woken and has not yet taken pending_ and cancelled_
    std::map<TransferId, std::unique_ptr<Transfer>> active_;  // lane thread only
    // Handles of ended transfers, reset for the next ones (libcurl keeps their buffers): a burst of requests does
    // not make and free a handle each. Lane thread only.
    std::vector<void*> idleHandles_;  // CURL
    const size_t mostIdleHandles_;
    size_t activeCount_ = 0;
    const size_t laneIndex_;  // its place among the session's lanes
    Shared& shared_;
};

std::shared_ptr<NetworkSession> NetworkSession::shared() {
    static SharedInstance<NetworkSession> instance;
    return instance.get([] { return std::make_shared<NetworkSession>(); });
}

void NetworkSession::prepare() { initialiseCurlOnce(); }

NetworkSession::NetworkSession() {
    initialiseCurlOnce();
    const unsigned lanes = laneCount();
    shared_ = std::make_unique<Shared>();
    for (unsigned i = 0; i < lanes; ++i) lanes_.push_back(std::make_unique<Lane>(i, kMostIdleHandles / lanes, *shared_));
}

NetworkSession::~NetworkSession() { lanes_.clear(); }  // their handles before what they share

NetworkSession::Lane::Lane(size_t index, size_t mostIdleHandles, Shared& shared)
    : mostIdleHandles_(mostIdleHandles), laneIndex_(index), shared_(shared) {
    multi_ = curl_multi_init();
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event wake{};
    wake.events = EPOLLIN;
    wake.data.fd = wakeFd_;
    epoll_ctl(epoll_, EPOLL_CTL_ADD, wakeFd_, &wake);
    auto* multi = static_cast<CURLM*>(multi_);
    curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &Lane::onSocket);
    curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &Lane::onTimer);
    curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this);
    curl_multi_setopt(multi, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
    thread_ = std::thread([this] { run(); });
}

NetworkSession::Lane::~Lane() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake();
    thread_.join();
    for (auto& [id, transfer] : active_) curl_multi_remove_handle(static_cast<CURLM*>(multi_), transfer->easy);
    for (auto& [id, transfer] : active_)
        if (transfer->callbacks.abandoned) transfer->callbacks.abandoned();
    for (auto& transfer : pending_)
        if (transfer->callbacks.abandoned) transfer->callbacks.abandoned();
    active_.clear();
    pending_.clear();
    for (void* handle : idleHandles_) curl_easy_cleanup(static_cast<CURL*>(handle));
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
    ::close(wakeFd_);
    ::close(epoll_);
}

void NetworkSession::Lane::wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(wakeFd_, &one, sizeof one);  // a full counter wakes the thread too
}

int NetworkSession::Lane::onSocket(void*, int socket, int what, void* user, void*) {
    auto* session = static_cast<Lane*>(user);
    if (what == CURL_POLL_REMOVE) {
        epoll_ctl(session->epoll_, EPOLL_CTL_DEL, socket, nullptr);  // fails harmlessly for a socket closed already
        return 0;
    }
    epoll_event event{};
    event.events = ((what & CURL_POLL_IN) ? EPOLLIN : 0u) | ((what & CURL_POLL_OUT) ? EPOLLOUT : 0u);
    event.data.fd = socket;
    // A number libcurl gives again after closing a socket may still be listed, or no longer.
    if (epoll_ctl(session->epoll_, EPOLL_CTL_MOD, socket, &event) != 0)
        epoll_ctl(session->epoll_, EPOLL_CTL_ADD, socket, &event);
    return 0;
}

int NetworkSession::Lane::onTimer(void*, long milliseconds, void* user) {
    auto* session = static_cast<Lane*>(user);
    session->timerDue_ = milliseconds < 0 ? -1 : steadySeconds() + static_cast<double>(milliseconds) / 1000.0;
    return 0;
}

std::optional<HttpError> NetworkSession::check(const HttpRequest& request) {
    if (!urlescaping::normalizedHTTPURL(request.url())) return addressError();
    return checkAllButAddress(request);
}

HttpError NetworkSession::addressError() {
    return HttpError(HttpError::Kind::BadURL, "the address does not form an http or https address");
}

std::optional<HttpError> NetworkSession::checkAllButAddress(const HttpRequest& request) {
    if (!HttpHeaders::isValidName(request.method()))
        return HttpError(HttpError::Kind::Other, "the method is not a token");
    for (auto& [name, value] : request.headers().fields()) {
        if (!HttpHeaders::isValidName(name)) return HttpError(HttpError::Kind::InvalidHeader, "a header name is not a token");
        if (!HttpHeaders::isValidValue(value))
            return HttpError(HttpError::Kind::InvalidHeader, "the value of header " + name + " holds CR, LF or NUL");
    }
    if (auto refused = transportpolicy::credentialsError(request)) return refused;
    return std::nullopt;
}

std::unique_ptr<NetworkSession::Transfer> NetworkSession::makeTransfer(const HttpRequest& request, std::string url,
                                                                       TransferCallbacks callbacks) {
    auto transfer = std::make_unique<Transfer>();
    transfer->url = std::move(url);
    transfer->body = request.body();
    transfer->callbacks = std::move(callbacks);
    const double scale = timeScale.load();
    transfer->timeout = scale * (request.timeoutInterval() > 0 ? request.timeoutInterval() : HttpRequest::kDefaultTimeoutInterval);
    transfer->deadline = scale * (request.deadlineInterval() > 0 ? request.deadlineInterval() : HttpRequest::kDefaultDeadlineInterval);
    transfer->maximumBody = request.maximumBodyLength();
    transfer->discardBody = request.discardsReplyBody();
    transfer->sameOriginOnly = request.effectiveRedirectPolicy() == RedirectPolicy::SameOrigin;
    transfer->origin = urlescaping::originOf(transfer->url).value_or("");
    transfer->method = text::uppercased(request.method());
    // The length always comes from the body itself; "Expect: 100-continue" would only add a round trip.
    bool hasExpect = false;
    for (auto& [name, value] : request.headers().fields()) {
        if (text::equalsIgnoringCase(name, "Content-Length")) continue;
        if (text::equalsIgnoringCase(name, "Expect")) hasExpect = true;
        transfer->headerLines.push_back(value.empty() ? name + ";" : name + ": " + value);
    }
    if (!hasExpect) transfer->headerLines.emplace_back("Expect:");
    return transfer;
}

std::variant<NetworkSession::TransferId, HttpError> NetworkSession::start(const HttpRequest& request,
                                                                          TransferCallbacks callbacks,
                                                                          FollowUp* followUp) {
    auto url = urlescaping::normalizedHTTPURL(request.url());
    if (!url) return addressError();
    if (auto error = checkAllButAddress(request)) return *error;

    auto transfer = makeTransfer(request, std::move(*url), std::move(callbacks));
    transfer->touch();
    transfer->started = transfer->lastActivity;
    // Where a connection to the origin waits, else the lane with the fewest under way (the first of those tied).
    std::vector<size_t> active(lanes_.size());
    for (size_t i = 0; i < lanes_.size(); ++i) active[i] = lanes_[i]->activeCount();
    size_t chosen = 0;
    if (auto lane = shared_->laneWithConnection(transfer->origin, active)) {
        chosen = *lane;
    } else {
        for (size_t i = 1; i < lanes_.size(); ++i)
            if (active[i] < active[chosen]) chosen = i;
    }
    // The lane is part of the id, so that a cancellation finds it.
    const TransferId id = nextSerial_.fetch_add(1) * kMostLanes + chosen;
    transfer->id = id;
    if (followUp) {
        transfer->followUp = makeFollowUp(*followUp, chosen);
        if (transfer->followUp) transfer->followUpRule = std::move(followUp->rule);
    }
    lanes_[chosen]->enqueue(std::move(transfer));
    return id;
}

// On the lane of the transfer before it, where the connection that one used is free first.
std::unique_ptr<NetworkSession::Transfer> NetworkSession::makeFollowUp(FollowUp& followUp, size_t lane) {
    // Only a request that changes nothing on the server is sent ahead of the main thread.
    if (followUp.request.method() != "GET") return nullptr;
    auto url = urlescaping::normalizedHTTPURL(followUp.request.url());
    if (!url || checkAllButAddress(followUp.request)) return nullptr;
    auto transfer = makeTransfer(followUp.request, std::move(*url), std::move(followUp.callbacks));
    transfer->id = followUp.id = nextSerial_.fetch_add(1) * kMostLanes + lane;
    return transfer;
}

void NetworkSession::follow(TransferId id, FollowUp& followUp) {
    const size_t lane = id % kMostLanes;
    if (lane >= lanes_.size()) return;
    auto transfer = makeFollowUp(followUp, lane);
    if (!transfer) return;
    lanes_[lane]->follow(id, std::move(transfer), std::move(followUp.rule));
}

void NetworkSession::cancel(TransferId id) {
    if (const size_t lane = id % kMostLanes; lane < lanes_.size()) lanes_[lane]->cancel(id);  // else never started here
}

size_t NetworkSession::activeTransferCount() const {
    size_t count = 0;
    for (auto& lane : lanes_) count += lane->activeCount();
    return count;
}

void NetworkSession::Lane::enqueue(std::unique_ptr<Transfer> transfer) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(transfer));
        ++activeCount_;
        wake = !std::exchange(wakeQueued_, true);
    }
    if (wake) this->wake();
}

void NetworkSession::Lane::cancel(TransferId id) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        cancelled_.push_back(id);
        wake = !std::exchange(wakeQueued_, true);
    }
    if (wake) this->wake();
}

void NetworkSession::Lane::follow(TransferId id, std::unique_ptr<Transfer> followUp, FollowUpRule rule) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        following_.push_back({id, std::move(followUp), std::move(rule)});
        wake = !std::exchange(wakeQueued_, true);
    }
    if (wake) this->wake();
}

std::uint64_t NetworkSession::sessionGeneration() { return sessionGenerationNow.load(); }

void NetworkSession::moveSessionGenerationOn() { sessionGenerationNow.fetch_add(1); }

void NetworkSession::setTrustedCertificates(const std::string& file) {
    std::lock_guard lock(trustedMutex);
    trustedCertificates = file;
}

void NetworkSession::setTimeScale(double factor) { timeScale.store(factor > 0 ? factor : 1.0); }

double NetworkSession::currentTimeScale() { return timeScale.load(); }

size_t NetworkSession::Lane::activeCount() const {
    std::lock_guard lock(mutex_);
    return activeCount_;
}

void NetworkSession::Lane::addPending() {
    std::vector<std::unique_ptr<Transfer>> added;
    std::vector<TransferId> cancelled;
    std::vector<Following> following;
    {
        std::lock_guard lock(mutex_);
        added.swap(pending_);
        cancelled.swap(cancelled_);
        following.swap(following_);
        wakeQueued_ = false;  // what is started from now on wakes the thread again
    }
    auto* multi = static_cast<CURLM*>(multi_);
    const std::string trusted = added.empty() ? std::string() : currentTrustedCertificates();
    for (auto& transfer : added) {
        CURL* reused = nullptr;
        if (!idleHandles_.empty()) {
            reused = static_cast<CURL*>(idleHandles_.back());
            idleHandles_.pop_back();
        }
        if (!transfer->makeHandle(reused, shared_.share(), shared_.multiplexes(transfer->origin), trusted)) {
            if (transfer->callbacks.complete)
                transfer->callbacks.complete(HttpResponse(), HttpError(HttpError::Kind::Other, "no transfer handle"));
            std::lock_guard lock(mutex_);
            --activeCount_;
            continue;
        }
        curl_multi_add_handle(multi, transfer->easy);
        auto id = transfer->id;
        active_[id] = std::move(transfer);
    }
    // A follow-up for a transfer that has ended meanwhile is dropped unsent.
    for (auto& [id, followUp, rule] : following) {
        auto found = active_.find(id);
        if (found == active_.end() || found->second->followUp) continue;
        found->second->followUp = std::move(followUp);
        found->second->followUpRule = std::move(rule);
    }
    for (auto id : cancelled) {
        auto found = active_.find(id);
        if (found == active_.end()) {
            // A follow-up not sent yet goes with the cancellation.
            for (auto& [runningId, running] : active_) {
                if (!running->followUp || running->followUp->id != id) continue;
                running->followUp.reset();
                running->followUpRule = FollowUpRule();
                break;
            }
            continue;
        }
        curl_multi_remove_handle(multi, found->second->easy);
        active_.erase(found);
        std::lock_guard lock(mutex_);
        --activeCount_;
    }
}

void NetworkSession::Lane::finish(Transfer* transfer, int curlCode) {
    auto found = active_.find(transfer->id);
    if (found == active_.end()) return;
    std::unique_ptr<Transfer> done = std::move(found->second);
    active_.erase(found);
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), done->easy);

    auto code = static_cast<CURLcode>(curlCode);
    std::optional<HttpError> error;
    if (done->redirectRefused && code == CURLE_WRITE_ERROR) code = CURLE_OK;
    if (done->downgradeRefused) {
        error = HttpError(HttpError::Kind::InsecureTransport, "an https request was redirected to plain http; not followed");
        done->response = HttpResponse();
    } else if (done->tooLarge) {
        error = HttpError(HttpError::Kind::ReplyTooLarge,
                          !done->tooLargeWhat.empty()
                              ? done->tooLargeWhat
                              : "the reply is larger than " + std::to_string(done->maximumBody) + " bytes");
        done->response.body().clear();
        if (!done->announced) done->response.setStatusCode(0);
    } else if (code == CURLE_OK) {
        if (!done->announced) done->announce();
        long version = 0, redirects = 0;
        curl_easy_getinfo(done->easy, CURLINFO_HTTP_VERSION, &version);
        curl_easy_getinfo(done->easy, CURLINFO_REDIRECT_COUNT, &redirects);
        if (version != 0 && redirects == 0) {
            // Left open unless the server closes it or the follow-up takes it at once.
            const bool takenByFollowUp = done->followUp && done->response.statusCode() / 100 == 2;
            const bool closes = text::equalsIgnoringCase(done->response.header("Connection").value_or(""), "close");
            shared_.noteReply(done->origin, laneIndex_, version >= CURL_HTTP_VERSION_2_0, !takenByFollowUp && !closes);
        }
    } else {
        shared_.noteFailure(done->origin, laneIndex_);
        std::string detail = done->errorText[0] ? done->errorText : curl_easy_strerror(code);
        error = HttpError(kindOf(code), detail);
        if (!done->announced) done->response.setStatusCode(0);
    }
    // The follow-up goes only after a success reply that its rule accepts, and only while the session it was asked
    // for is still the one in force: this is the last moment before it leaves.
    if (done->followUp && !error && done->response.statusCode() / 100 == 2 &&
        (!done->followUpRule.accepts || done->followUpRule.accepts(done->response)) &&
        done->followUpRule.generation == sessionGenerationNow.load()) {
        // Taken at the loop's next turn, before its wait: the connection `done` used is back in the pool already.
        done->followUp->touch();
        done->followUp->started = done->followUp->lastActivity;
        {
            std::lock_guard lock(mutex_);
            pending_.push_back(std::move(done->followUp));
            ++activeCount_;
        }
        if (done->followUpRule.sent) done->followUpRule.sent();
    }
    if (done->callbacks.complete) done->callbacks.complete(std::move(done->response), std::move(error));
    {
        // Counted under way until its completion is handed on (posted to the main loop by the HTTP client), so
        // that a transfer is never seen neither running nor answered.
        std::lock_guard lock(mutex_);
        --activeCount_;
    }
    // Kept for a later transfer, reset while what its options point at (the header list, the body, the error
    // text) still exists.
    if (idleHandles_.size() < mostIdleHandles_) {
        curl_easy_reset(done->easy);
        idleHandles_.push_back(std::exchange(done->easy, nullptr));
    }
}

void NetworkSession::Lane::expireIdleTransfers() {
    double now = steadySeconds();
    std::vector<Transfer*> expired;
    for (auto& [id, transfer] : active_) {
        if (now - transfer->lastActivity > transfer->timeout) {
            snprintf(transfer->errorText, sizeof transfer->errorText, "no progress for %s s",
                     text::formatShortest(transfer->timeout).c_str());
            expired.push_back(transfer.get());
        } else if (now - transfer->started > transfer->deadline) {
            // Progress alone does not keep a request alive: a server trickling bytes still meets the deadline.
            snprintf(transfer->errorText, sizeof transfer->errorText, "no whole reply within %s s",
                     text::formatShortest(transfer->deadline).c_str());
            expired.push_back(transfer.get());
        }
    }
    for (auto* transfer : expired) finish(transfer, CURLE_OPERATION_TIMEDOUT);
}

// libcurl is told of each socket's readiness (and of its timer), so that a turn of the loop costs what the
// sockets that changed cost, however many transfers wait for their replies.
void NetworkSession::Lane::run() {
    auto* multi = static_cast<CURLM*>(multi_);
    constexpr int kEventsPerWait = 64;
    epoll_event events[kEventsPerWait];
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
        }
        addPending();
        int wait = kPollMilliseconds;
        if (timerDue_ >= 0) wait = std::clamp(static_cast<int>((timerDue_ - steadySeconds()) * 1000.0 + 0.999), 0, wait);
        int ready = epoll_wait(epoll_, events, kEventsPerWait, wait);
        int running = 0;
        for (int i = 0; i < ready; ++i) {
            if (events[i].data.fd == wakeFd_) {
                std::uint64_t count = 0;
                [[maybe_unused]] auto read = ::read(wakeFd_, &count, sizeof count);
                continue;
            }
            int mask = 0;
            if (events[i].events & EPOLLIN) mask |= CURL_CSELECT_IN;
            if (events[i].events & EPOLLOUT) mask |= CURL_CSELECT_OUT;
            if (events[i].events & (EPOLLERR | EPOLLHUP)) mask |= CURL_CSELECT_ERR;
            curl_multi_socket_action(multi, events[i].data.fd, mask, &running);
        }
        if (timerDue_ >= 0 && steadySeconds() >= timerDue_) {
            timerDue_ = -1;
            curl_multi_socket_action(multi, CURL_SOCKET_TIMEOUT, 0, &running);
        }
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            Transfer* transfer = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
            if (transfer) finish(transfer, message->data.result);
        }
        expireIdleTransfers();
    }
}

}  // namespace platform
