#include "platform/net/NetworkSession.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/foundation/SharedInstance.h"
#include "platform/net/NetworkSessionParts.h"
#include "platform/net/TransportPolicy.h"
#include "platform/net/URLEscaping.h"

// The session itself: its lanes, the checks a request passes, starting and cancelling transfers, and the settings
// for transfers to come. A transfer reads its reply in NetworkSessionTransfer.cpp, the lane to start it on is
// chosen in NetworkSessionRouting.cpp, the lanes run in NetworkSessionLane.cpp and follow-ups are sent in
// NetworkSessionFollowUps.cpp.

namespace platform {

namespace {

// The most handles of ended transfers kept for the next ones (an account's numbers are loaded side by side), over
// all lanes.
constexpr std::size_t kMostIdleHandles = 128;
// Setting up a connection costs its thread ~0.1-0.2 ms (the handshake with a server on the same machine runs in the
// connecting call), so a burst of a hundred new connections is spread over a few lanes; at most half the
// processors (and kMostLanes), leaving the others to the main thread and the server.
unsigned laneCount() { return std::clamp(std::thread::hardware_concurrency() / 2, 1u, kMostLanes); }

std::atomic<double> timeScale{1.0};
std::atomic<std::uint64_t> sessionGenerationNow{1};

void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::mutex trustedMutex;
std::string trustedCertificates;

}  // namespace

std::string currentTrustedCertificates() {
    std::lock_guard lock(trustedMutex);
    return trustedCertificates;
}

namespace {
SharedInstance<NetworkSession>& sharedSession() {
    static SharedInstance<NetworkSession> instance;
    return instance;
}
}  // namespace

std::shared_ptr<NetworkSession> NetworkSession::shared() {
    return sharedSession().get([] { return std::make_shared<NetworkSession>(); });
}

std::shared_ptr<NetworkSession> NetworkSession::current() { return sharedSession().current(); }

void NetworkSession::prepare() { initialiseCurlOnce(); }

NetworkSession::NetworkSession() {
    initialiseCurlOnce();
    const unsigned lanes = laneCount();
    shared_ = std::make_unique<Shared>();
    for (unsigned i = 0; i < lanes; ++i)
        lanes_.push_back(std::make_unique<Lane>(i, kMostIdleHandles / lanes, *shared_));
}

NetworkSession::~NetworkSession() {
    // Every thread stops before any lane goes: a lane's thread may be about to start another's.
    for (auto& lane : lanes_) lane->stop();
    lanes_.clear();  // their handles before what they share
}

void NetworkSession::startLanes() {
    for (auto& lane : lanes_) lane->start();
}

std::optional<HttpError> NetworkSession::check(const HttpRequest& request) {
    auto checked = checkForSending(request);
    if (auto* error = std::get_if<HttpError>(&checked)) return *error;
    return std::nullopt;
}

std::variant<NetworkSession::Address, HttpError> NetworkSession::checkForSending(const HttpRequest& request) {
    Address address;
    if (auto plain = urlescaping::plainHTTPURL(request.url())) {
        if (auto error = checkAllButAddress(request, &*plain)) return *error;
        address.origin = urlescaping::originOf(*plain);
        address.url = request.url();  // its normal form already
        return address;
    }
    auto url = urlescaping::normalizedHTTPURL(request.url());
    if (!url) return addressError();
    if (auto error = checkAllButAddress(request, nullptr)) return *error;
    address.origin = urlescaping::originOf(*url).value_or("");
    address.url = std::move(*url);
    return address;
}

HttpError NetworkSession::addressError() {
    return HttpError(HttpError::Kind::BadURL, "the address does not form an http or https address");
}

std::optional<HttpError> NetworkSession::checkAllButAddress(const HttpRequest& request,
                                                            const urlescaping::PlainHTTPURL* plain) {
    if (!HttpHeaders::isValidName(request.method()))
        return HttpError(HttpError::Kind::Other, "the method is not a token");
    for (auto& [name, value] : request.headers().fields()) {
        if (!HttpHeaders::isValidName(name))
            return HttpError(HttpError::Kind::InvalidHeader, "a header name is not a token");
        if (!HttpHeaders::isValidValue(value))
            return HttpError(HttpError::Kind::InvalidHeader, "the value of header " + name + " holds CR, LF or NUL");
    }
    return plain ? transportpolicy::credentialsError(request, *plain) : transportpolicy::credentialsError(request);
}

std::unique_ptr<NetworkSession::Order> NetworkSession::makeOrder(std::shared_ptr<const HttpRequest> request,
                                                                 Address address, TransferCallbacks callbacks) {
    auto order = std::make_unique<Order>();
    setRequest(*order, std::move(request), std::move(address), timeScale.load());
    order->callbacks = std::move(callbacks);
    return order;
}

void NetworkSession::setRequest(Order& order, std::shared_ptr<const HttpRequest> request, Address address,
                                double scale) {
    order.timeout =
        scale * (request->timeoutInterval() > 0 ? request->timeoutInterval() : HttpRequest::kDefaultTimeoutInterval);
    order.deadline =
        scale * (request->deadlineInterval() > 0 ? request->deadlineInterval() : HttpRequest::kDefaultDeadlineInterval);
    order.origin = std::move(address.origin);
    order.url = std::move(address.url);
    order.request = std::move(request);
}

std::variant<NetworkSession::TransferId, HttpError> NetworkSession::start(HttpRequest request,
                                                                          TransferCallbacks callbacks,
                                                                          FollowUp* followUp) {
    auto checked = checkForSending(request);
    if (auto* error = std::get_if<HttpError>(&checked)) return std::move(*error);

    auto order = makeOrder(std::make_shared<const HttpRequest>(std::move(request)),
                           std::move(std::get<Address>(checked)), std::move(callbacks));
    order->requestAlone = true;
    order->started = steadySeconds();
    const size_t chosen = laneFor(order->origin);
    // The lane is part of the id, so that a cancellation finds it.
    const TransferId id = nextSerial_.fetch_add(1) * kMostLanes + chosen;
    order->id = id;
    if (followUp) {
        order->followUp = makeFollowUp(*followUp, chosen);
        if (order->followUp) order->followUpRule = std::move(followUp->rule);
    }
    hand(chosen, std::move(order));
    return id;
}

void NetworkSession::hand(size_t lane, std::unique_ptr<Order> order) {
    Lane& chosen = *lanes_[lane];
    if (!chosen.started()) {
        for (auto& other : lanes_) {
            if (!other->started()) continue;
            chosen.enqueue(std::move(order), false);
            other->startAnother(chosen);
            return;
        }
    }
    chosen.enqueue(std::move(order));
}

void NetworkSession::cancel(TransferId id) {
    if (const size_t lane = id % kMostLanes; lane < lanes_.size()) lanes_[lane]->cancel(id);  // else never started here
}

void NetworkSession::dispose(TransferId madeBy, HttpResponse&& response) {
    size_t lane = madeBy % kMostLanes;
    if (madeBy == 0 && !lanes_.empty()) {
        // A lane that has not started would hold it until it does; the first lane takes it when none has.
        const size_t first = nextDisposal_.fetch_add(1, std::memory_order_relaxed) % lanes_.size();
        for (size_t step = 0; step < lanes_.size(); ++step) {
            if (const size_t candidate = (first + step) % lanes_.size(); lanes_[candidate]->started()) {
                lane = candidate;
                break;
            }
        }
    }
    if (lane < lanes_.size()) lanes_[lane]->dispose(std::move(response));
}

size_t NetworkSession::activeTransferCount() const {
    size_t count = 0;
    for (auto& lane : lanes_) count += lane->activeCount();
    return count;
}

std::uint64_t NetworkSession::sessionGeneration() { return sessionGenerationNow.load(); }

void NetworkSession::moveSessionGenerationOn() { sessionGenerationNow.fetch_add(1); }

void NetworkSession::setTrustedCertificates(const std::string& file) {
    std::lock_guard lock(trustedMutex);
    trustedCertificates = file;
}

void NetworkSession::setTimeScale(double factor) { timeScale.store(factor > 0 ? factor : 1.0); }

double NetworkSession::currentTimeScale() { return timeScale.load(); }

}  // namespace platform
