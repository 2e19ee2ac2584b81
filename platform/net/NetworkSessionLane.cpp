#include "platform/net/NetworkSession.h"

#include <curl/curl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "platform/foundation/HeapPages.h"
#include "platform/net/NetworkSessionParts.h"

// A lane: its thread's loop over the libcurl multi handle (sockets and timer through epoll), the transfers
// handed to it, and their ends (completions, errors, time-outs, handles kept for the next ones).

namespace platform {

namespace {

constexpr int kPollMilliseconds = 50;

// What a transfer of a log-in takes in its lane's heap, measured: its handle, its connection, its reply and the value
// read from it (a lane with 100 transfers of a large log-in under way grows its heap by 2.2-2.4 MB), a little under
// it, so that what is readied is used.
constexpr std::size_t kHeapPerTransfer = 20u << 10;
// The least a lane readies its heap by at once, and the most in all (the allocator keeps free room at a heap's end
// up to its trim threshold).
constexpr std::size_t kLeastHeapStep = 256u << 10;
constexpr std::size_t kMostHeapReadied = 8u << 20;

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
}

NetworkSession::Lane::~Lane() {
    stop();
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

void NetworkSession::Lane::start() {
    std::call_once(starting_, [this] {
        thread_ = std::thread([this] { run(); });
        started_.store(true, std::memory_order_release);
    });
}

void NetworkSession::Lane::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // A start under way on another thread ends before this goes on; none starts a thread after it.
    std::call_once(starting_, [] {});
    if (thread_.joinable()) {
        wake();
        thread_.join();
    }
}

void NetworkSession::Lane::startAnother(Lane& other) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        toStart_.push_back(&other);
        wake = !std::exchange(wakeQueued_, true);
    }
    if (wake) this->wake();
}

void NetworkSession::Lane::wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(wakeFd_, &one, sizeof one);  // a full counter wakes the thread too
}

// A socket libcurl lets go of while its connection waits in libcurl's pool for the next request stays registered
// for reading (parked): the next transfer on that connection then costs no call, where letting it go and taking it
// again cost three (delete, a modify that fails, add). A parked socket that becomes readable (the server closed the
// idle connection) is let go of then; one libcurl closed is gone from epoll with it, and its number, given again, is
// registered afresh.
int NetworkSession::Lane::onSocket(void*, int socket, int what, void* user, void*) {
    auto* lane = static_cast<Lane*>(user);
    auto found = lane->watched_.find(socket);
    if (what == CURL_POLL_REMOVE) {
        if (found == lane->watched_.end()) return 0;
        if (found->second.events == EPOLLIN) {
            found->second.parked = true;
        } else {
            // A socket waiting to write would be reported at every turn.
            epoll_ctl(lane->epoll_, EPOLL_CTL_DEL, socket, nullptr);  // fails harmlessly for one closed already
            lane->watched_.erase(found);
        }
        return 0;
    }
    epoll_event event{};
    event.events = ((what & CURL_POLL_IN) ? EPOLLIN : 0u) | ((what & CURL_POLL_OUT) ? EPOLLOUT : 0u);
    event.data.fd = socket;
    if (found != lane->watched_.end() && !found->second.parked && found->second.events == event.events) return 0;
    // A parked number may have been closed and given again; a number never seen may still be listed.
    const bool listed = found != lane->watched_.end();
    if (epoll_ctl(lane->epoll_, listed ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, socket, &event) != 0)
        epoll_ctl(lane->epoll_, listed ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, socket, &event);
    lane->watched_[socket] = Watched{event.events, false};
    return 0;
}

// Lets go of a parked socket that epoll reported; answers whether it was one.
bool NetworkSession::Lane::dropIfParked(int socket) {
    auto found = watched_.find(socket);
    if (found == watched_.end() || !found->second.parked) return false;
    epoll_ctl(epoll_, EPOLL_CTL_DEL, socket, nullptr);
    watched_.erase(found);
    return true;
}

int NetworkSession::Lane::onTimer(void*, long milliseconds, void* user) {
    auto* session = static_cast<Lane*>(user);
    session->timerDue_ = milliseconds < 0 ? -1 : steadySeconds() + static_cast<double>(milliseconds) / 1000.0;
    return 0;
}

void NetworkSession::Lane::enqueue(std::unique_ptr<Order> order, bool startsThread) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(order));
        ++activeCount_;
        wake = !std::exchange(wakeQueued_, true);
    }
    if (startsThread) start();
    if (wake) this->wake();
}

void NetworkSession::Lane::cancel(TransferId id) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        cancelled_.push_back(id);
        wake = !std::exchange(wakeQueued_, true);
    }
    start();
    if (wake) this->wake();
}

void NetworkSession::Lane::dispose(HttpResponse&& response) {
    std::lock_guard lock(mutex_);
    disposed_.push_back(std::move(response));
}

size_t NetworkSession::Lane::activeCount() const {
    std::lock_guard lock(mutex_);
    return activeCount_;
}

void NetworkSession::Lane::addPending() {
    std::vector<std::unique_ptr<Order>> added;
    std::vector<TransferId> cancelled;
    std::vector<Following> following;
    std::vector<Lane*> toStart;
    {
        std::lock_guard lock(mutex_);
        toStart.swap(toStart_);
        added.swap(pending_);
        cancelled.swap(cancelled_);
        following.swap(following_);
        disposing_.swap(disposed_);
        wakeQueued_ = false;  // what is started from now on wakes the thread again
    }
    disposing_.clear();  // freed here, outside the lock; the list's room is given back with the next swap
    for (Lane* other : toStart) other->start();
    auto* multi = static_cast<CURLM*>(multi_);
    readyHeapFor(active_.size() + added.size());
    const std::string trusted = added.empty() ? std::string() : currentTrustedCertificates();
    for (auto& order : added) {
        CURL* reused = idleHandleFor(*order);
        begin(std::move(order), reused, trusted);
    }
    attachFollowUps(following);
    for (auto id : cancelled) {
        auto found = active_.find(id);
        if (found == active_.end()) {
            dropUnsentFollowUp(id);  // a follow-up not sent yet goes with the cancellation
            continue;
        }
        curl_multi_remove_handle(multi, found->second->easy);
        active_.erase(found);
        std::lock_guard lock(mutex_);
        --activeCount_;
    }
}

// A large log-in hands each lane a hundred requests within a few milliseconds; the handles, connections and replies
// they need would grow the lane's heap a page at a time, each page faulted in on first use (on a virtual machine a
// fault costs ~12 us, faulting the same pages in with one call ~1-2 us each). A small log-in's memory stays as it was.
void NetworkSession::Lane::readyHeapFor(size_t transfers) {
    if (!heap::hugePagesPreferred()) return;
    const std::size_t wanted = std::min(transfers * kHeapPerTransfer, kMostHeapReadied);
    if (wanted < heapReadied_ + kLeastHeapStep) return;
    heap::readyThreadHeap(wanted - heapReadied_);
    heapReadied_ = wanted;  // not tried again when the heap could not be readied
}

CURL* NetworkSession::Lane::idleHandleFor(const Order& order) {
    if (idleHandles_.empty() || !order.usesSmallBuffer()) return nullptr;
    auto* handle = static_cast<CURL*>(idleHandles_.back());
    idleHandles_.pop_back();
    return handle;
}

void NetworkSession::Lane::begin(std::unique_ptr<Order> order, CURL* reused, const std::string& trusted) {
    auto transfer = std::make_unique<Transfer>(std::move(*order));
    order.reset();
    transfer->inflaters = &inflaters_;
    if (!transfer->makeHandle(reused, shared_.share(), shared_.multiplexes(transfer->origin), trusted)) {
        if (transfer->callbacks.complete)
            transfer->callbacks.complete(HttpResponse(), HttpError(HttpError::Kind::Other, "no transfer handle"));
        std::lock_guard lock(mutex_);
        --activeCount_;
        return;
    }
    curl_multi_add_handle(static_cast<CURLM*>(multi_), transfer->easy);
    auto id = transfer->id;
    active_[id] = std::move(transfer);
}

std::optional<NetworkSession::Lane::Finished> NetworkSession::Lane::settle(Transfer* transfer, int curlCode) {
    auto found = active_.find(transfer->id);
    if (found == active_.end()) return std::nullopt;
    std::unique_ptr<Transfer> done = std::move(found->second);
    active_.erase(found);
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), done->easy);

    auto code = static_cast<CURLcode>(curlCode);
    std::optional<HttpError> error;
    if (done->redirectRefused && code == CURLE_WRITE_ERROR) code = CURLE_OK;
    if (done->inflateError != CURLE_OK && code == CURLE_WRITE_ERROR) {
        // The body's inflating failed here: ended as libcurl's own decoder ends it.
        code = done->inflateError;
        snprintf(done->errorText, sizeof done->errorText, "%s", done->inflateErrorText.c_str());
    }
    if (done->downgradeRefused) {
        error = HttpError(HttpError::Kind::InsecureTransport,
                          "an https request was redirected to plain http; not followed");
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
    const bool followedUp = sendFollowUpIfDue(*done, error);
    return Finished{std::move(done), std::move(error), followedUp};
}

void NetworkSession::Lane::handOn(Finished& finished) {
    auto& done = finished.transfer;
    if (done->callbacks.complete) done->callbacks.complete(std::move(done->response), std::move(finished.error));
    {
        // Counted under way until its completion is handed on (posted to the main loop by the HTTP client), so
        // that a transfer is never seen neither running nor answered.
        std::lock_guard lock(mutex_);
        --activeCount_;
    }
    // Kept for a later transfer (unless its follow-up took it), reset while what its options point at (the header
    // list, the body, the error text) still exists.
    if (done->easy && idleHandles_.size() < mostIdleHandles_ && done->usesSmallBuffer()) {
        curl_easy_reset(done->easy);
        idleHandles_.push_back(std::exchange(done->easy, nullptr));
    }
}

void NetworkSession::Lane::finish(Transfer* transfer, int curlCode) {
    if (auto finished = settle(transfer, curlCode)) handOn(*finished);
}

// The replies that came together are handed on after the follow-ups they set up have left: a follow-up does not
// wait for the replies before it in the batch to be read and posted.
void NetworkSession::Lane::finishDone() {
    auto* multi = static_cast<CURLM*>(multi_);
    int left = 0;
    for (;;) {
        std::vector<Finished> finished;
        bool followedUp = false;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            Transfer* transfer = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
            if (!transfer) continue;
            if (auto one = settle(transfer, message->data.result)) {
                followedUp = followedUp || one->followedUp;
                finished.push_back(std::move(*one));
            }
        }
        if (followedUp) {
            // The timer libcurl set for them, run now; what it sets next reaches onTimer as usual (a timer left
            // due only costs the loop's next turn one call more).
            int running = 0;
            curl_multi_socket_action(multi, CURL_SOCKET_TIMEOUT, 0, &running);
        }
        for (auto& one : finished) handOn(one);
        // That run may have finished a follow-up at once (refused on its connection): read now, not after the
        // loop's next wait.
        if (!followedUp) return;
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
        if (timerDue_ >= 0)
            wait = std::clamp(static_cast<int>((timerDue_ - steadySeconds()) * 1000.0 + 0.999), 0, wait);
        int ready = epoll_wait(epoll_, events, kEventsPerWait, wait);
        int running = 0;
        for (int i = 0; i < ready; ++i) {
            if (events[i].data.fd == wakeFd_) {
                std::uint64_t count = 0;
                [[maybe_unused]] auto read = ::read(wakeFd_, &count, sizeof count);
                continue;
            }
            if (dropIfParked(events[i].data.fd)) continue;  // libcurl notices a closed connection when it takes it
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
        finishDone();
        expireIdleTransfers();
    }
}

}  // namespace platform
