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
// network is not reachable requests wait and leave when it comes back. An accepted report (2xx with an
// empty or JSON body) is inserted into the framework's shared context and saved, the success toast shows and
// the host screen comes to the front; a refusal shows an alert and the error toast and stores nothing.
//
// Held reports: a report submitted without a connection (not reachable, or reachability still unknown) is
// written to the framework store ("QXHeldIssue") before anything else, the offline toast says it will be
// sent, and the host application's screen comes to the front. It stays in the store until the back end
// accepts it (the held entry and the new history record are saved together) or refuses it; a transfer that
// fails for want of a connection keeps it for the next time the network comes back. A new process sends the
// held reports once its service runs (resumeHeldReports at launch). A held report accepted while
// reachability is still unknown shows no success toast: its user was told it will be sent. Main thread only.
class QXMarkTheSpotServerManager : public platform::Object {
public:
    static constexpr double kNotificationSeconds = 3.0;
    static constexpr const char* kSuccessKey = "quarvo_feedback_sent_successfully";
    static constexpr const char* kErrorKey = "quarvo_feedback_sent_failure";
    static constexpr const char* kOfflineKey = "quarvo_feedback_received_description";
    static constexpr const char* kTimeLocale = "en_US";

    static constexpr const char* kHeldEntityName = "QXHeldIssue";

    static std::shared_ptr<QXMarkTheSpotServerManager> sharedInstance();
    // At launch: starts the service when the framework store holds reports that wait to be sent.
    static void resumeHeldReports();

    bool connected() const;
    void submitIssue(const std::shared_ptr<platform::ManagedObject>& issue);
    void saveContext();

    std::shared_ptr<QXNotificationView> successNotification();
    std::shared_ptr<QXNotificationView> errorNotification();
    std::shared_ptr<QXNotificationView> offlineNotification();

    // The report body for a record, with the device values read now.
    platform::Value issueReport(const platform::ManagedObject& issue) const;
    // The report's time text: long date and long time in US English, device time zone.
    std::string issueTimeText(double secondsSince1970) const {
        return timeFormatter_->stringFromDate(secondsSince1970);
    }

    // The request queue: suspended while the network is not reachable.
    bool isQueueSuspended() const { return suspended_; }
    std::size_t queuedRequestCount() const { return queue_.size(); }
    // Reports kept in the store until the back end accepts them.
    static std::size_t heldReportCount();

    // The record's attributes as a JSON object (dates in seconds since 1970) and back onto a record.
    static platform::Value recordValues(const platform::ManagedObject& issue);
    static void applyRecordValues(platform::ManagedObject& issue, const platform::Value& values);

private:
    struct Queued {
        platform::HttpRequest request;
        std::shared_ptr<platform::ManagedObject> issue;  // none for a report held by an earlier process
        std::shared_ptr<platform::ManagedObject> held;   // its store entry while it waits to be sent
        bool announcedOffline = false;                   // the offline toast was shown for it
    };

    QXMarkTheSpotServerManager() = default;
    void startReachabilityWatch();
    void reachabilityChanged(platform::Reachability::Status status);
    void runQueue();
    void loadHeldReports();
    void send(Queued queued);
    void accepted(const Queued& queued);
    void refused(const Queued& queued, const std::string& errorText, const std::optional<std::string>& replyText);
    void failed(const std::string& errorText, const std::optional<std::string>& replyText);
    static void showHostApplication();
    static std::shared_ptr<QXNotificationView> notify(bool success, const char* key);
    static platform::HttpRequest makeRequest(const std::string& url, const std::string& body);

    std::shared_ptr<platform::DateFormatter> timeFormatter_;
    std::deque<Queued> queue_;
    std::deque<Queued> waiting_;  // held reports whose transfer failed: they go again when the network returns
    bool suspended_ = false;
};
