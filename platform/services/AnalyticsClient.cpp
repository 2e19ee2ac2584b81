/*
 * Records named events in memory and, when there is a server address, posts them in batches as
 * JSON. Each tracked event goes to the bounded history and, with an address, also to a bounded
 * pending queue. A repeating timer or a direct flush() moves the whole queue into one post, and a
 * failed post puts its events back at the front. One post runs at a time, guarded by posting_. The
 * class takes no lock, so calls and the post's completion must not overlap on different threads.
 */
#include "platform/services/AnalyticsClient.h"

#include <algorithm>
#include <random>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"

namespace platform {

namespace {

std::string newDistinctId() {
    std::random_device random;
    std::string bytes;
    // Sixteen random bytes become an identifier of 32 hex digits.
    for (int i = 0; i < 16; ++i) bytes.push_back(static_cast<char>(random() & 0xff));
    return AnalyticsClient::hexString(bytes);
}

Value eventJSON(const AnalyticsClient::Event& event) {
    return Value{{"event", event.name}, {"properties", event.properties}};
}

}  // namespace

std::shared_ptr<AnalyticsClient> AnalyticsClient::create(std::string token, double flushInterval,
                                                         std::string serverURL) {
    auto client =
        std::shared_ptr<AnalyticsClient>(new AnalyticsClient(std::move(token), flushInterval, std::move(serverURL)));
    // The timer is started here and not in the constructor because its weak reference needs a
    // client already owned by a shared pointer.
    client->startFlushTimer();
    return client;
}

AnalyticsClient::AnalyticsClient(std::string token, double flushInterval, std::string serverURL)
    : token_(std::move(token)),
      flushInterval_(flushInterval),
      serverURL_(std::move(serverURL)),
      distinctId_(newDistinctId()) {}

AnalyticsClient::~AnalyticsClient() {
    if (flushTimer_) flushTimer_->invalidate();
}

void AnalyticsClient::startFlushTimer() {
    if (serverURL_.empty() || flushInterval_ <= 0) return;
    // A weak reference keeps the repeating timer from holding alive the client that owns it.
    std::weak_ptr<AnalyticsClient> weak = self<AnalyticsClient>();
    flushTimer_ = Timer::scheduled(
        flushInterval_, true,
        [weak](Timer&) {
            if (auto client = weak.lock()) client->flush();
        },
        weak);
}

void AnalyticsClient::registerSuperPropertiesOnce(const Value& properties) {
    if (!properties.is_object()) return;
    for (auto& [key, value] : properties.items())
        if (!superProperties_.contains(key)) superProperties_[key] = value;
}

void AnalyticsClient::registerSuperProperties(const Value& properties) {
    if (!properties.is_object()) return;
    for (auto& [key, value] : properties.items()) superProperties_[key] = value;
}

void AnalyticsClient::track(const std::string& name, const Value& properties) {
    // Copying into a temporary selects the moving overload; anything but an object becomes null,
    // which adds no properties.
    track(name, properties.is_object() ? Value(properties) : Value());
}

void AnalyticsClient::track(const std::string& name, Value&& properties) {
    Event event;
    event.name = name;
    event.time = Clock::current()->now();
    // Later layers win: super properties, then the event's own, then the client's token,
    // distinct_id and time, which a caller therefore cannot override. The sent time drops the
    // fraction, so 12.9 becomes 12.
    event.properties = superProperties_;
    if (properties.is_object())
        for (auto& [key, value] : properties.items()) event.properties[key] = std::move(value);
    event.properties["token"] = token_;
    event.properties["distinct_id"] = distinctId_;
    event.properties["time"] = static_cast<long long>(event.time);
    // Makes room before the append: with 500 events kept, 500 - 500 + 1 = 1 of the oldest goes.
    if (events_.size() >= kMaximumKeptEvents)
        events_.erase(events_.begin(), events_.begin() + (events_.size() - kMaximumKeptEvents + 1));
    if (serverURL_.empty()) {
        events_.push_back(std::move(event));
        return;
    }
    events_.push_back(event);
    pending_.push_back(std::move(event));
    if (pending_.size() > kMaximumQueuedEvents)
        pending_.erase(pending_.begin(), pending_.begin() + (pending_.size() - kMaximumQueuedEvents));
}

void AnalyticsClient::identify(const std::string& distinctId) {
    if (!distinctId.empty()) distinctId_ = distinctId;
}

void AnalyticsClient::addPushDeviceToken(const std::string& deviceToken) {
    auto hex = hexString(deviceToken);
    if (std::find(pushTokens_.begin(), pushTokens_.end(), hex) == pushTokens_.end()) pushTokens_.push_back(hex);
}

void AnalyticsClient::flush() {
    if (serverURL_.empty() || pending_.empty() || posting_) return;
    Value body{{"token", token_}, {"events", Value::array()}};
    for (auto& event : pending_) body["events"].push_back(eventJSON(event));
    std::vector<Event> sent;
    // The swap leaves an empty queue for events tracked while the post is under way.
    sent.swap(pending_);
    post(body, std::move(sent));
}

void AnalyticsClient::post(const Value& body, std::vector<Event> sent) {
    HttpRequest request(serverURL_, "POST");
    request.setHeader("Content-Type", "application/json");
    request.setBody(body.dump());
    request.setTimeoutInterval(30);
    // Set before sending, so that the completion's reset cannot be overwritten, however early it
    // runs.
    posting_ = true;
    std::weak_ptr<AnalyticsClient> weak = self<AnalyticsClient>();
    HttpClient::shared()->send(request, [weak, sent = std::move(sent)](const HttpResponse& response,
                                                                       const std::optional<HttpError>& error) mutable {
        auto client = weak.lock();
        if (!client) return;
        client->posting_ = false;
        bool delivered = !error && response.statusCode() >= 200 && response.statusCode() < 300;
        if (delivered) return;
        Log::info("Analytics events not delivered; kept for the next flush");
        // Put the undelivered events back in front of those tracked meanwhile.
        sent.insert(sent.end(), client->pending_.begin(), client->pending_.end());
        client->pending_.swap(sent);
        // The limit applies again after merging: 500 returned events plus 20 new ones lose the 20
        // oldest.
        if (client->pending_.size() > kMaximumQueuedEvents)
            client->pending_.erase(client->pending_.begin(),
                                   client->pending_.begin() + (client->pending_.size() - kMaximumQueuedEvents));
    });
}

std::string AnalyticsClient::hexString(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    // Unsigned bytes keep the index in range: 0xAF gives 10 and 15, hence "af", where a signed
    // char could be negative.
    for (unsigned char byte : bytes) {
        hex.push_back(digits[byte >> 4]);
        hex.push_back(digits[byte & 0x0f]);
    }
    return hex;
}

}  // namespace platform
