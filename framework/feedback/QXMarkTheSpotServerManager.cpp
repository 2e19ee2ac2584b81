/*
 * Turns report records into JSON posts, queues them and carries each one to an end: accepted,
 * refused or put back to wait. submitIssue builds the body and appends to queue_; runQueue hands
 * the entries to send, whose reply handler calls accepted or refused, or parks a held report in
 * waiting_. Reachability changes set suspended_, move waiting_ back into queue_ and restart the
 * run. Two separate tests steer this: connected() decides whether a report is first written to the
 * store, suspended_ whether requests may leave. Store changes go through the shared context and
 * last once saveContext has run.
 */
#include "framework/feedback/QXMarkTheSpotServerManager.h"

#include "framework/core/QuarvoBundle.h"
#include "framework/core/QuarvoSettings.h"
#include "framework/navigation/QXPrimeViewController.h"
#include "framework/navigation/QuarvoCore.h"
#include "framework/store/NSManagedObjectContext_QXUtils.h"
#include "framework/store/QXIssue.h"
#include "platform/foundation/Clock.h"
#include "framework/ui/QXNotificationView.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/services/CarrierInfo.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"

using platform::Value;

namespace {

// An unset attribute becomes a JSON null instead of being left out, so the report has the same
// keys whatever the user filled in.
Value stringOrNull(const platform::ManagedObject& issue, const char* key) {
    auto text = issue.stringValue(key);
    return text ? Value(*text) : Value(nullptr);
}

Value numberOrNull(const platform::ManagedObject& issue, const char* key) {
    auto number = issue.numberValue(key);
    return number ? Value(*number) : Value(nullptr);
}

// The user's preferred languages, at most six, with falling quality: "da;q=1, en;q=0.9".
std::string acceptLanguage() {
    std::vector<std::string> languages;
    if (auto list = platform::UserDefaults::standard()->arrayForKey(platform::Bundle::kPreferredLanguagesKey))
        for (auto& item : *list)
            if (item.is_string()) languages.push_back(item.get<std::string>());
    // With no stored preference the current locale's language stands in, so the header is not
    // empty.
    if (languages.empty()) languages.push_back(platform::Locale::current().languageCode());
    std::string header;
    // The first language is written as a plain 1, because 10 - 0 would give "0.10". The others
    // take one digit: i = 1 gives 0.9 and i = 5, the last one allowed, gives 0.5. Raising the
    // limit past ten would break the pattern, since i = 10 gives "0.0".
    for (std::size_t i = 0; i < languages.size() && i < 6; ++i) {
        if (!header.empty()) header += ", ";
        // "%0.1g" of 1.0, 0.9, 0.8 ...
        header += languages[i] + ";q=" + (i == 0 ? std::string("1") : "0." + std::to_string(10 - i));
    }
    return header;
}

// Builds a text of the form "App/1.2 (iPhone; iOS 9.0; Scale/2.00)". The bundle identifier
// replaces a missing executable name, and a missing version leaves nothing after the slash.
std::string userAgent() {
    auto bundle = platform::Bundle::mainBundle();
    auto name = bundle->objectForInfoDictionaryKey("CFBundleExecutable").value_or(bundle->identifier());
    auto version = bundle->objectForInfoDictionaryKey(platform::Bundle::kVersionKey).value_or("");
    auto device = platform::Device::currentDevice();
    return name + "/" + version + " (" + device->model() + "; iOS " + device->systemVersion() + "; Scale/" +
           platform::text::formatFixed(platform::Screen::mainScreen()->scale(), 2) + ")";
}

}  // namespace

std::shared_ptr<QXMarkTheSpotServerManager> QXMarkTheSpotServerManager::sharedInstance() {
    static platform::SharedInstance<QXMarkTheSpotServerManager> instance;
    return instance.get([] {
        // The constructor is private, hence new instead of make_shared. The object must already
        // belong to a shared_ptr here, because the start-up calls below take weak pointers to it
        // through self().
        auto manager = std::shared_ptr<QXMarkTheSpotServerManager>(new QXMarkTheSpotServerManager);
        manager->timeFormatter_ = platform::DateFormatter::create();
        manager->timeFormatter_->setLocale(platform::Locale(kTimeLocale));
        manager->timeFormatter_->setDateStyle(platform::DateFormatter::Style::Long);
        manager->timeFormatter_->setTimeStyle(platform::DateFormatter::Style::Long);
        // The watch comes before the held reports: it sets suspended_ when the network is known to
        // be gone, and loadHeldReports reads that flag to decide whether it may send at once.
        manager->startReachabilityWatch();
        manager->loadHeldReports();
        return manager;
    });
}

// Creating the instance is what sends the reports, through loadHeldReports. With an empty store
// this call creates nothing, so it does not start the reachability monitor either.
void QXMarkTheSpotServerManager::resumeHeldReports() {
    if (heldReportCount() > 0) sharedInstance();
}

std::size_t QXMarkTheSpotServerManager::heldReportCount() {
    return NSManagedObjectContext_QXUtils::countOfObjectsInEntity(
        *NSManagedObjectContext_QXUtils::quarvoSharedContext(), kHeldEntityName);
}

Value QXMarkTheSpotServerManager::recordValues(const platform::ManagedObject& issue) {
    Value values = Value::object();
    for (auto* attribute : issue.entity().attributes()) {
        if (attribute->transient) continue;
        // Dates are read through dateValue so that they end up as plain numbers in the JSON. Unset
        // attributes are left out, and applyRecordValues leaves an attribute alone when its key is
        // absent, so the two methods mirror each other.
        if (attribute->type == platform::AttributeType::Date) {
            if (auto date = issue.dateValue(attribute->name)) values[attribute->name] = *date;
        } else if (auto& value = issue.value(attribute->name); !value.is_null()) {
            values[attribute->name] = value;
        }
    }
    return values;
}

void QXMarkTheSpotServerManager::applyRecordValues(platform::ManagedObject& issue, const Value& values) {
    // Anything but an object, such as the result of parsing unreadable text, sets nothing and
    // leaves the record as it was.
    if (!values.is_object()) return;
    for (auto* attribute : issue.entity().attributes()) {
        auto* value = platform::values::find(values, attribute->name);
        if (!value || value->is_null() || attribute->transient) continue;
        if (attribute->type == platform::AttributeType::Date) {
            // A date stored as anything but a number is skipped; the other attributes are still
            // applied.
            if (value->is_number()) issue.setDate(attribute->name, value->get<double>());
        } else {
            issue.setValue(attribute->name, *value);
        }
    }
}

// Reports that an earlier process accepted for later sending, oldest first. They leave with the next run of
// the queue (the monitor's first report at the latest).
void QXMarkTheSpotServerManager::loadHeldReports() {
    auto context = NSManagedObjectContext_QXUtils::quarvoSharedContext();
    auto held = NSManagedObjectContext_QXUtils::objectsFromEntity(*context, kHeldEntityName, nullptr,
                                                                  {platform::SortDescriptor("created", true)});
    for (auto& entry : held) {
        // The body is the text kept at submission, so its device values are those of that moment,
        // while the address and the headers are made anew. The entry has no issue, which tells
        // accepted to rebuild the history record, and it counts as announced because the offline
        // toast was shown when it was submitted.
        Queued queued{makeRequest(QuarvoSettings::serviceURL().value_or(""), entry->stringValue("report").value_or("")),
                      nullptr, entry, true};
        queue_.push_back(std::move(queued));
    }
    auto status = platform::Reachability::shared()->status();
    // While the status is unknown the reports stay queued; the monitor's first report reaches
    // reachabilityChanged, which runs the queue unless the network is gone.
    if (!queue_.empty() && !suspended_ && status != platform::Reachability::Status::Unknown) runQueue();
}

void QXMarkTheSpotServerManager::startReachabilityWatch() {
    auto reachability = platform::Reachability::shared();
    // The notification rather than the monitor's single handler slot, which other services may hold.
    std::weak_ptr<QXMarkTheSpotServerManager> weakSelf = self<QXMarkTheSpotServerManager>();
    // The observer is registered before monitoring starts below, so the monitor's first report
    // cannot slip past it.
    platform::NotificationCenter::defaultCenter().addObserver(weakSelf, platform::Reachability::kChangedNotification,
                                                              [weakSelf](const platform::Notification&) {
                                                                  if (auto manager = weakSelf.lock())
                                                                      manager->reachabilityChanged(
                                                                          platform::Reachability::shared()->status());
                                                              });
    // A monitor that another service started has already reported: hold requests back from the start when
    // that report was "not reachable", rather than waiting for the next change.
    if (reachability->status() == platform::Reachability::Status::NotReachable) suspended_ = true;
    if (!reachability->isMonitoring()) reachability->startMonitoring();
}

void QXMarkTheSpotServerManager::reachabilityChanged(platform::Reachability::Status status) {
    // Not reachable is the one status that suspends the queue. An unknown status lets it run, but
    // does not bring back the waiting reports, because connected() is false then.
    bool offline = status == platform::Reachability::Status::NotReachable;
    platform::Log::info(offline ? "Offline :(" : "Online :)");
    suspended_ = offline;
    if (connected()) {
        // Held reports whose last transfer found no connection try again now.
        while (!waiting_.empty()) {
            // The waiting reports join the back of the queue in their own order, behind requests
            // already there. This has to happen before runQueue below, or they would stay behind
            // until a later run.
            queue_.push_back(std::move(waiting_.front()));
            waiting_.pop_front();
        }
    }
    if (!suspended_) runQueue();
}

// An unknown status counts as not connected, so a report submitted before the monitor's first
// answer is treated as held.
bool QXMarkTheSpotServerManager::connected() const {
    auto status = platform::Reachability::shared()->status();
    return status == platform::Reachability::Status::ReachableViaWWAN ||
           status == platform::Reachability::Status::ReachableViaWiFi;
}

// Reads the record and the device into one nested object: the address and device values each get
// an object of their own, the rest sits directly under "issue". submitIssue turns the result into
// text once, so later changes to the record do not reach a request that is already queued.
Value QXMarkTheSpotServerManager::issueReport(const platform::ManagedObject& issue) const {
    auto carrier = platform::CarrierInfo::shared();
    auto device = platform::Device::currentDevice();
    auto time = issue.dateValue("time");
    // An optional keeps "not known" apart from "no network": an unset value becomes null, a stored
    // false stays false.
    auto available = issue.boolValue("network_available");

    Value address = Value::object();
    for (auto key : {"latitude", "longitude"}) address[key] = numberOrNull(issue, key);
    for (auto key : {"address_line_1", "address_line_2", "address_line_3", "address_line_4", "address_line_5",
                     "address_line_6", "locality", "country_name"})
        address[key] = stringOrNull(issue, key);

    Value deviceAttributes = {
        {"identifier", carrier->identifierForVendor() ? Value(*carrier->identifierForVendor()) : Value(nullptr)},
        {"mcc", carrier->mobileCountryCode() ? Value(*carrier->mobileCountryCode()) : Value(nullptr)},
        {"mobile_os", device->systemName()},
        {"mobile_os_version", device->systemVersion()},
        {"phone_type", device->model()},
    };

    Value report = Value::object();
    for (auto key : {"issue_type", "context"}) report[key] = stringOrNull(issue, key);
    report["time"] = time ? Value(issueTimeText(*time)) : Value(nullptr);
    for (auto key : {"comments", "group", "phone", "company"}) report[key] = stringOrNull(issue, key);
    for (auto key : {"download_speed_kbps", "upload_speed_kbps"}) report[key] = numberOrNull(issue, key);
    for (auto key : {"app_id", "app_name"}) report[key] = stringOrNull(issue, key);
    report["network_available"] = available ? Value(*available) : Value(nullptr);
    report["address_attributes"] = std::move(address);
    report["device_attributes"] = std::move(deviceAttributes);
    return {{"issue", std::move(report)}};
}

platform::HttpRequest QXMarkTheSpotServerManager::makeRequest(const std::string& url, const std::string& body) {
    platform::HttpRequest request(url, "POST");
    request.setHeader("Content-Type", "application/json; charset=utf-8");
    request.setHeader("Accept-Language", acceptLanguage());
    request.setHeader("User-Agent", userAgent());
    request.setMaximumBodyLength(platform::ReplyLimits::kJSON);
    request.setBody(body);
    return request;
}

void QXMarkTheSpotServerManager::submitIssue(const std::shared_ptr<platform::ManagedObject>& issue) {
    if (!issue) return;
    // The same text serves the request and the stored entry, so a held report sent by a later
    // process has the body it was submitted with.
    auto body = issueReport(*issue).dump();
    // The body holds personal data (phone number, position): only its size goes to the log.
    platform::Log::info("Paramaters: issue report of " + std::to_string(body.size()) + " bytes");
    Queued queued{makeRequest(QuarvoSettings::serviceURL().value_or(""), body), issue, nullptr, false};
    // With an unknown status the report is stored and announced as held, yet it can still leave at
    // once through runQueue below, because suspended_ is not set. When the network is known to be
    // gone it stays in the queue until reachabilityChanged.
    if (!connected()) {
        // Kept in the store first, so that the report outlives the process until the back end has it.
        auto context = NSManagedObjectContext_QXUtils::quarvoSharedContext();
        queued.held = context->insertNewObject(kHeldEntityName);
        queued.held->setValue("report", body);
        // The record is kept beside the report because the two differ in shape: the body nests the
        // address and writes the time as text, whereas these values can go straight back onto a
        // QXIssue.
        queued.held->setValue("record", recordValues(*issue).dump());
        queued.held->setDate("created", platform::Clock::current()->now());
        // Saved before the toast appears, since the toast promises that the report will be sent.
        saveContext();
        queued.announcedOffline = true;
        offlineNotification();
        showHostApplication();
    }
    queue_.push_back(std::move(queued));
    if (!suspended_) runQueue();
}

void QXMarkTheSpotServerManager::runQueue() {
    while (!queue_.empty() && !suspended_) {
        // The entry is taken out before it is sent, so whatever happens to queue_ during send
        // cannot touch it. The loop does not look at the outcome; the reply handler deals with
        // each entry on its own.
        auto next = std::move(queue_.front());
        queue_.pop_front();
        send(std::move(next));
    }
}

namespace {

// Failures that say nothing about the report itself: the network or the server was not there.
bool isConnectionFailure(const platform::HttpError& error) {
    using Kind = platform::HttpError::Kind;
    // An unclassified error counts as a connection failure, so a held report is kept rather than
    // dropped. The kinds not listed are final and lead to refused.
    switch (error.kind()) {
        case Kind::HostNotFound:
        case Kind::CannotConnect:
        case Kind::TimedOut:
        case Kind::SecureConnectionFailed:
        case Kind::NetworkConnectionLost:
        case Kind::Other: return true;
        default: return false;
    }
}

}  // namespace

void QXMarkTheSpotServerManager::send(Queued queued) {
    std::weak_ptr<QXMarkTheSpotServerManager> weakSelf = self<QXMarkTheSpotServerManager>();
    // Copied first, because the next call also moves queued into the handler, and C++ does not fix
    // the order in which arguments are evaluated. Reading queued.request there could find it
    // already emptied.
    auto request = queued.request;
    platform::HttpClient::shared()->send(request, [weakSelf, queued = std::move(queued)](
                                                      const platform::HttpResponse& response,
                                                      const std::optional<platform::HttpError>& error) {
        auto self = weakSelf.lock();
        if (!self) return;
        if (error) {
            // Waiting is for reports that have a store entry. One submitted while connected has
            // none, so the same lost connection goes to refused and the user sees the alert. A
            // waiting report keeps its entry, so a new process can load it again.
            if (queued.held && isConnectionFailure(*error)) {
                platform::Log::info("Held report not sent (" + error->description() + "): it waits for the network");
                self->waiting_.push_back(queued);
                return;
            }
            return self->refused(queued, error->description(), std::nullopt);
        }
        auto status = response.statusCode();
        auto mime = response.mimeType();
        bool jsonType = mime == "application/json" || mime == "text/json" || mime == "text/javascript";
        std::optional<Value> json;
        if (!response.body().empty() && jsonType) {
            auto parsed = platform::parseJSON(response.body());
            if (!parsed.is_discarded()) json = std::move(parsed);
        }
        // An empty body is readable, and so is one that is declared as JSON and parses. A 204
        // without a body is accepted, a 200 with an HTML page is refused as unreadable, and a 500
        // with JSON is refused by its status, with that JSON as the reply text.
        bool readable = response.body().empty() || json.has_value();
        if (status >= 200 && status <= 299 && readable) {
            platform::Log::info("JSON: reply " + std::to_string(status));
            return self->accepted(queued);
        }
        std::string description = readable ? "Request failed: status " + std::to_string(status)
                                           : "Request failed: unacceptable content-type or unreadable reply";
        std::optional<std::string> reply;
        if (json) reply = json->dump();
        self->refused(queued, description, reply);
    });
}

// Turns the report into a history record and ends its time in the store. The new record and the
// removal of the held entry go into a single save, so the store does not keep a sent report that
// would go out again at the next launch.
void QXMarkTheSpotServerManager::accepted(const Queued& queued) {
    auto context = NSManagedObjectContext_QXUtils::quarvoSharedContext();
    if (queued.issue) {
        // The record belongs to no context until the back end has accepted it; one that already
        // has a context is not inserted again.
        if (!queued.issue->managedObjectContext()) context->insertObject(queued.issue);
    } else if (queued.held) {
        // Held by an earlier process: the history record is made from the attributes kept with it.
        auto record = context->insertNewObject(QXIssue::kEntityName);
        applyRecordValues(*record, platform::parseJSON(queued.held->stringValue("record").value_or("")));
    }
    // Deleted after the branch above has read "record" from it.
    if (queued.held) context->deleteObject(queued.held);
    saveContext();
    // The offline toast said the report will be sent; while reachability is still unknown nothing more is said.
    bool quiet = queued.announcedOffline &&
                 platform::Reachability::shared()->status() == platform::Reachability::Status::Unknown;
    if (!quiet) successNotification();
    showHostApplication();
}

void QXMarkTheSpotServerManager::refused(const Queued& queued, const std::string& errorText,
                                         const std::optional<std::string>& replyText) {
    // Removing the entry makes the refusal final; otherwise loadHeldReports would send the report
    // again in the next process.
    if (queued.held) {
        NSManagedObjectContext_QXUtils::quarvoSharedContext()->deleteObject(queued.held);
        saveContext();
    }
    failed(errorText, replyText);
}

void QXMarkTheSpotServerManager::failed(const std::string& errorText, const std::optional<std::string>& replyText) {
    platform::Log::error("Error: " + errorText);
    platform::Log::error("More: " + replyText.value_or("(none)"));
    // The alert shows the error as its title and the server's JSON as its message, which is empty
    // when there was no readable reply.
    platform::AlertView::create(errorText, replyText.value_or(""), {}, "OK")->show();
    errorNotification();
}

void QXMarkTheSpotServerManager::saveContext() {
    auto context = NSManagedObjectContext_QXUtils::quarvoSharedContext();
    if (!context->hasChanges()) return;
    platform::StoreError error;
    // A failed save is logged and not passed on to the caller.
    if (!context->save(&error)) platform::Log::error("Unresolved error " + error.description() + ", " + error.message);
}

void QXMarkTheSpotServerManager::showHostApplication() {
    auto core = QuarvoCore::instance();
    // Without a host screen the front screen stays as it is.
    if (auto host = core->hostAppViewController()) core->primeViewController()->setFrontViewController(host, false);
}

std::shared_ptr<QXNotificationView> QXMarkTheSpotServerManager::notify(bool success, const char* key) {
    auto view = QuarvoCore::instance()->primeViewController()->view();
    auto toast = success ? QXNotificationView::displaySuccessInView(view, kNotificationSeconds)
                         : QXNotificationView::displayErrorInView(view, kNotificationSeconds);
    // The message is set on the toast that is already showing; when no toast was made there is
    // nothing to set and callers get null.
    if (toast) toast->setMessage(QuarvoBundle::localizedString(key));
    return toast;
}

std::shared_ptr<QXNotificationView> QXMarkTheSpotServerManager::successNotification() {
    return notify(true, kSuccessKey);
}
std::shared_ptr<QXNotificationView> QXMarkTheSpotServerManager::errorNotification() { return notify(false, kErrorKey); }
std::shared_ptr<QXNotificationView> QXMarkTheSpotServerManager::offlineNotification() {
    // Uses the success look, because a held report has been taken in and is not an error.
    return notify(true, kOfflineKey);
}
