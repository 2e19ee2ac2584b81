#pragma once
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/Reachability.h"
#include "platform/store/ManagedObject.h"

class QXNotificationView;

// The one submission service of network-problem reports (network feedback and speed test).
//
// Use:
//   auto service = QXMarkTheSpotServerManager::sharedInstance();  // first call starts the reachability watch
//   if (service->connected()) ...                                  // reachable through Wi-Fi or cellular
//   issue->setValue("network_available", service->connected());
//   service->submitIssue(issue);                                   // returns at once
//
// `issue` is a transient QXIssue (NSManagedObjectContext_QXUtils::createTransientObject("QXIssue")). The
// service posts it as JSON ({"issue": {...}}, see issueReport) to the settings' "SERVICE_URL". While the
// network is not reachable requests wait in memory and leave when it comes back; at submission without a
// connection the offline toast shows and the host application's screen comes to the front. An accepted
// report (2xx with an empty or JSON body) is inserted into the framework's shared context and saved, the
// success toast shows and the host screen comes to the front; anything else shows an alert and the error
// toast and stores nothing. Main thread only.
class QXMarkTheSpotServerManager : public platform::Object {
public:
    static constexpr double kNotificationSeconds = 3.0;
    static constexpr const char* kSuccessKey = "quarvo_feedback_sent_successfully";
    static constexpr const char* kErrorKey = "quarvo_feedback_sent_failure";
    static constexpr const char* kOfflineKey = "quarvo_feedback_received_description";
    static constexpr const char* kTimeLocale = "en_US";

    static std::shared_ptr<QXMarkTheSpotServerManager> sharedInstance();

    bool connected() const;
    void submitIssue(const std::shared_ptr<platform::ManagedObject>& issue);
    void saveContext();

    std::shared_ptr<QXNotificationView> successNotification();
    std::shared_ptr<QXNotificationView> errorNotification();
    std::shared_ptr<QXNotificationView> offlineNotification();

    // The report body for a record, with the device values read now.
    platform::Value issueReport(const platform::ManagedObject& issue) const;
    // The report's time text: long date and long time in US English, device time zone.
    std::string issueTimeText(double secondsSince1970) const { return timeFormatter_->stringFromDate(secondsSince1970); }

    // The request queue: suspended while the network is not reachable.
    bool isQueueSuspended() const { return suspended_; }
    std::size_t queuedRequestCount() const { return queue_.size(); }

private:
    struct Queued {
        platform::HttpRequest request;
        std::shared_ptr<platform::ManagedObject> issue;
    };

    QXMarkTheSpotServerManager() = default;
    void startReachabilityWatch();
    void reachabilityChanged(platform::Reachability::Status status);
    void runQueue();
    void send(Queued queued);
    void accepted(const std::shared_ptr<platform::ManagedObject>& issue);
    void failed(const std::string& errorText, const std::optional<std::string>& replyText);
    static void showHostApplication();
    static std::shared_ptr<QXNotificationView> notify(bool success, const char* key);
    static platform::HttpRequest makeRequest(const std::string& url, const platform::Value& body);

    std::shared_ptr<platform::DateFormatter> timeFormatter_;
    std::deque<Queued> queue_;
    bool suspended_ = false;
};
