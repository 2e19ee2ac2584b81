#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

namespace platform {

class Timer;

// An analytics client for one project token. Events carry the client's super properties, its distinct
// identifier and the time; they are kept in memory and, when the client has a server address, posted there
// as JSON (POST, body {"token", "events": [...]}) every flush interval and on flush(). Without an address
// nothing leaves the process. A failed post keeps the events for the next flush.
//
// The people record of the client's distinct identifier collects push device tokens (hex text).
class AnalyticsClient : public Object {
public:
    struct Event {
        std::string name;
        Value properties;  // the event's own properties laid over the super properties
        double time = 0;   // seconds since 1970
    };

    static constexpr double kDefaultFlushInterval = 60.0;
    static constexpr std::size_t kMaximumQueuedEvents = 500;
    // How many of the latest events events() keeps: a long-running process does not keep every event it tracked.
    static constexpr std::size_t kMaximumKeptEvents = 500;

    static std::shared_ptr<AnalyticsClient> create(std::string token, double flushInterval = kDefaultFlushInterval,
                                                   std::string serverURL = "");
    ~AnalyticsClient() override;

    const std::string& token() const { return token_; }
    double flushInterval() const { return flushInterval_; }
    const std::string& serverURL() const { return serverURL_; }

    // Adds the properties that are not registered yet; a registered one keeps its value.
    void registerSuperPropertiesOnce(const Value& properties);
    // Adds or replaces.
    void registerSuperProperties(const Value& properties);
    const Value& superProperties() const { return superProperties_; }

    void track(const std::string& event, const Value& properties = nullptr);
    // The same, taking the properties' values over rather than copying them.
    void track(const std::string& event, Value&& properties);
    // The latest events tracked by this client (at most kMaximumKeptEvents), in order.
    const std::vector<Event>& events() const { return events_; }
    std::size_t pendingEventCount() const { return pending_.size(); }

    const std::string& distinctId() const { return distinctId_; }
    void identify(const std::string& distinctId);

    // The people record of the identified user.
    void addPushDeviceToken(const std::string& deviceToken);
    const std::vector<std::string>& pushDeviceTokens() const { return pushTokens_; }

    // Posts the pending events now (nothing without a server address or with nothing pending).
    void flush();

    // Lower-case hex text of bytes (push device tokens).
    static std::string hexString(const std::string& bytes);

private:
    AnalyticsClient(std::string token, double flushInterval, std::string serverURL);
    void startFlushTimer();
    void post(const Value& body, std::vector<Event> sent);

    std::string token_;
    double flushInterval_;
    std::string serverURL_;
    Value superProperties_ = Value::object();
    std::string distinctId_;
    std::vector<Event> events_;
    std::vector<Event> pending_;
    std::vector<std::string> pushTokens_;
    bool posting_ = false;
    std::shared_ptr<Timer> flushTimer_;
};

}  // namespace platform
