#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/store/StoreOpener.h"

namespace platform {
struct StoreError;
class AlertViewDelegate;
class HttpFollowUp;
class ImageView;
class ManagedObject;
class ManagedObjectContext;
class ManagedObjectModel;
class PersistentStoreCoordinator;
}  // namespace platform

class AppData;
class GraphDataGroup;
class Link;
class Quota;
class SimpleDM;
class Subscription;
class User;

// The application's data facade, one per process. It owns the store stack (the model "DataModel", the coordinator
// over "AppDB.sqlite" in the documents folder, the one main-thread context and the AppData root; opened once, at the
// launch, by openSharedInstance), runs the log-in and load chains with their
// failure routing, loads the configuration and content files, and serves the content, quota, picture and product
// requests of the screens. Its parts are implemented in the DataStorage*.cpp files named in each group below.
class DataStorage : public platform::Object {
public:
    // ---- The store stack (DataStorage.cpp)
    static constexpr const char* kStoreFileName = "AppDB.sqlite";
    static constexpr const char* kSeedResourceName = "AppDB";
    static constexpr const char* kSeedResourceType = "sqlite";

    // Opens the application's store (see platform::StoreOpener: created or migrated, a damaged file replaced and the
    // device's records of it kept) and makes the one DataStorage over it. Answers what the opening gave, or none
    // with `error` when the store cannot be opened at all: the program's launch then says so and stops. Once open,
    // answers what the opening gave. Main thread only.
    static std::optional<platform::OpenedStore> openSharedInstance(platform::StoreError* error);
    // The one opened by openSharedInstance. Without it: opened here when the store opener opens on first use (tests
    // and tools), else a programming error (raises). Main thread only.
    static std::shared_ptr<DataStorage> sharedInstance();
    // The one opened, or none.
    static std::shared_ptr<DataStorage> sharedInstanceIfOpen();

    // The store stack, made by openSharedInstance.
    const std::shared_ptr<platform::ManagedObjectModel>& managedObjectModel() const { return managedObjectModel_; }
    const std::shared_ptr<platform::PersistentStoreCoordinator>& persistentStoreCoordinator() const {
        return persistentStoreCoordinator_;
    }
    const std::shared_ptr<platform::ManagedObjectContext>& managedObjectContext() const {
        return managedObjectContext_;
    }
    void setManagedObjectContext(std::shared_ptr<platform::ManagedObjectContext> context) {
        managedObjectContext_ = std::move(context);
    }

    // Writes the context's changes into the store file now: true once they are kept. A failure is logged and
    // answered (false, `error` filled); the changes stay pending and go with the next save that succeeds.
    bool saveContext(platform::StoreError* error = nullptr);

    // What came of a scheduled save: kept (committed at once), scheduled (with this turn's commit, whose failure
    // reaches the asker) or failed (committed at once, and that failed).
    enum class SaveOutcome { Kept, Scheduled, Failed };
    using SaveFailure = std::function<void(const platform::StoreError& error)>;
    // Saves with the turn's commit. The saves made while the main loop runs its posted tasks (the replies that came
    // in one turn of the loop) are grouped: the first one registers a commit for the end of the turn, which writes
    // the changes of all of them in one transaction before the loop fires a timer, draws or waits. Should that
    // commit fail, the failure is reported to whoever asked: to each save's `ifFails`, and for the saves that gave
    // none to the receiver (or the alert queue) as a failed step would be; from then on saves commit at once, with
    // their own result, until one succeeds. Saves made outside the loop's tasks (a tap, a timer, the application
    // ending, a test) commit at once.
    SaveOutcome scheduleSave(SaveFailure ifFails = nullptr);
    // A step of a log-in or load chain saves what it mapped: when the save fails, the chain stops there (it does
    // not go on, nor report its end) and the receiver, or else the alert queue, hears kSaveFailedKey (once for the
    // chains that fail together). The unsaved changes stay pending; the store keeps what it had.
    // `now`: committed at once rather than with the turn's group (the log-in's own steps, once per log-in: a
    // log-in that cannot be kept stops before any number's chain starts). Answers false when the save failed at
    // once. A step of number `msisdn`'s chain whose scheduled commit fails ends that chain: its later steps drop
    // their replies, send nothing and report neither a failure nor the chain's end (see chainEnded).
    bool saveChainStep(bool inBackground, bool now = false, const std::string& msisdn = "");
    // The number's chain has ended on a step that could not be kept (until its next chain starts).
    bool chainEnded(const std::string& msisdn) const { return session_.chainsNotKept.count(msisdn) > 0; }
    // A mark of what the number's records hold: it rises with every step of the number's chain applied to them,
    // and with every other save (a log-in's own step, a file's, a deletion: what they changed is not told by
    // number). A screen that showed the number at one mark shows what the records hold while the mark stays.
    std::uint64_t changeMarkOfNumber(const std::string& msisdn) const;
    // The same for a step whose data could not be kept otherwise (a secret's write); answers false.
    bool chainStepNotKept(bool inBackground);
    // A chain step whose next request does not depend on what its reply holds: the next request goes out first and
    // the reply is applied and saved (`applyAndSave`, which answers saveChainStep's answer) after the replies
    // already waiting on the main loop have sent theirs, so that a burst of replies does not hold the last one's
    // next request back by the whole burst's work. While saves are failing (or not grouped), the old order: applied
    // and saved first, and the chain stops when it cannot be kept.
    void sendNextThenApply(std::function<void()> sendNext, std::function<bool()> applyAndSave);
    // Runs `then` once what was saved so far is in the file: at once when no grouped commit is pending, else
    // after this turn's commit, and never when that commit fails (its savers hear of it instead). A chain's end
    // is reported through it, so that a load is never reported done before its data is kept.
    void whenSavesKept(std::function<void()> then);
    static constexpr const char* kSaveFailedKey = "SAVE_FAILED";

    // Whether the store file was found damaged at this start and replaced by a new one (moved aside to
    // "AppDB.sqlite.damaged"), or at an earlier start that ended before the replacement was settled. The read marks
    // that could still be read were kept, and the person last logged in (the "login" default) was stored again, so
    // that the log-in with the kept password brings the data back.
    bool storeWasReplaced();
    // The person to log in again after the store was replaced: the user stored again; none otherwise.
    std::shared_ptr<User> userToLogInAfterReplacement();
    // The replacement is behind: there is nobody to log in again, or a log-in after it kept its session (whose
    // numbers a start then loads, as those of a log-in cut short). Until then the store's copy keeps its note, and
    // a start stopped part way finds the store replaced again and logs the person in again.
    void settleStoreReplacement();
    // Whether saves are grouped by turn (see saveContext; on unless set).
    void setGroupsSaves(bool groups) { groupsSaves_ = groups; }

    // The one AppData root.
    std::shared_ptr<AppData> cachedData() const { return cachedData_; }
    void setCachedData(std::shared_ptr<AppData> root) { cachedData_ = std::move(root); }

    static std::filesystem::path applicationDocumentsDirectory();

    // Numbers waiting for a load.
    const std::vector<std::string>& allSubscriptionsToDownload() const { return session_.subscriptionsToDownload; }
    void removeSubscriptionFromDownloading(const std::string& msisdn);

    // ---- Log-in, receiver and load chains (DataStorageLogin.cpp)
    // User-default keys of the session and the chains.
    static constexpr const char* kTicketKey = "sts_tiket";  // kept in the secret store, never in the defaults
    static constexpr const char* kTicketNameKey = "sts_tiket_name";
    static constexpr const char* kTokenTimeoutKey = "token_timeout";
    // The most read marks a damaged store gives back: one per news item a content reply brought, and a content
    // reply (at most 4 MB) holds fewer than 20,000 items of the few hundred bytes each takes.
    static constexpr std::size_t kReadMarkLimit = 20000;
    static constexpr const char* kLoginKey = "login";
    static constexpr const char* kPasswordKey = "password";  // always "": kept passwords live in the secret store
    static constexpr const char* kSavePasswordKey = "savePassword";
    static constexpr const char* kPhoneNumberKey = "phoneNumber";
    static constexpr const char* kUpdatingNumberKey = "updating_number";
    static constexpr const char* kLastSessionTimeKey = "lastSessionTime";
    // The user whose log-in has not yet stored each of its numbers (a start that finds it loads them again).
    static constexpr const char* kLoginCutShortKey = "loginCutShort";
    static constexpr const char* kSessionSecretService = "selfservice.session";
    // Notifications.
    static constexpr const char* kSubscriptionReceivedNotification = "SUBSCRIPTION_RECEIVED";
    static constexpr const char* kSubscriptionUpdatedNotification = "SUBSCRIPTION_UPDATED";
    // A number's load has stored its last step (in the foreground or the background); user info
    // {"msisdn": number}. Posted on the loop's turn after that step, once what the step started has run.
    static constexpr const char* kSubscriptionLoadedNotification = "SUBSCRIPTION_LOADED";
    static constexpr const char* kLoadedNumberKey = "msisdn";
    static constexpr const char* kOwnerRole = "OWNER";
    // A 403 on a step of a number's chain or on a support ticket: that request is refused, the session stands.
    static constexpr const char* kRequestRefusedKey = "REQUEST_REFUSED";
    // A list of subscriptions that names no number (an account without subscriptions): the log-in ends there.
    static constexpr const char* kNoSubscriptionsInAccountKey = "NO_SUBSCRIPTIONS_IN_ACCOUNT";
    // A background re-log-in of a user is not started again within this many seconds of its last log-in
    // reply: a fresh ticket that is refused at once must not start a loop of log-ins.
    static constexpr double kMinimumRenewalInterval = 60.0;
    // Skipped steps of the numbers that stop together are told once within this many seconds.
    static constexpr double kSkipReportInterval = 2.0;

    // Request numbers: failure routing and analytics judge a failure by them.
    enum RequestNumber : int {
        kLoginRequest = 0,
        kSubscriptionRequest = 1,
        kInvoicesRequest = 2,
        kUsageRequest = 3,
        kProductsRequest = 4,
        kProductUpdateRequest = 5,
        kSupportTicketRequest = 6,
        kAllSubscriptionsRequest = 8,
        kNoRequestNumber = -1
    };

    // Why the receiver is called. Callers that only look at the value keep the plain convention (null:
    // nothing to report, "errorMessage": a failure); the log-in screen tells a finished load (ChainEnded)
    // from a load step that found no session or no network (NotLoaded: in the foreground the first such
    // step of a burst carries {"errorMessage": why}, the others null). A screen that sent a request of its
    // own takes only Reply and Failure as its answer: a failure of a log-in (LogInFailed: no chain follows),
    // of one number's chain (StepFailed: that chain ends, the others go on) or data that could not be kept
    // (SaveFailed: kSaveFailedKey, the chains whose step it was end) is other requests' news.
    enum class ReceiverCall { Reply, ChainEnded, NotLoaded, Failure, FilesLoaded, LogInFailed, StepFailed, SaveFailed };
    using ReceiverMethod = std::function<void(const platform::Value& result, ReceiverCall why)>;

    // Registers the one receiver (held weakly: a screen that has gone is not called) and its operation; the
    // last registration wins. An empty object drops results and sends failures to the alert queue. The file
    // loads carry the receiver in force when they start. Always answers YES.
    bool setReciver(std::weak_ptr<const void> object, ReceiverMethod method);
    // For a receiver that waits for the answer of a request of its own: a failure of a log-in or of a
    // number's chain reached it meanwhile, and goes to the alert queue as if no receiver were registered.
    // Answers whether `why` was such a failure.
    static bool passOnOthersFailure(const platform::Value& result, ReceiverCall why);
    // A registered receiver that is still there.
    bool hasReceiver() const;
    void callReceiver(const platform::Value& result, ReceiverCall why);

    // What a first log-in would otherwise set up while its replies come: the store's save statements and this
    // thread's readers of the back end's dates. For a time when nothing waits (the log-in screen waiting for the
    // person); sends and writes nothing.
    void prepareForLogIn();
    // Logs a user in. The session in force (`auth`, the ticket) stays until the reply replaces it, so a log-in
    // that is refused or fails stops none of the chains running on it.
    void authenticateUser(const std::string& userName, const std::string& password, bool passwordSaved,
                          bool inBackground);
    void loadAllSubscriptionsForUser(const std::shared_ptr<User>& user, bool inBackground);
    void loadAccountWithID(const std::string& accountID, const std::string& token);
    void loadSubscriptionWithMSISDN(const std::string& msisdn, const std::shared_ptr<User>& user, bool inBackground,
                                    bool noCache);
    // A step may take its request sent ahead after the step before (`sentAhead`, see RequestFactory).
    void loadUsageInfoWithMSISDN(const std::string& msisdn, bool inBackground, bool noCache,
                                 const std::shared_ptr<platform::HttpFollowUp>& sentAhead = nullptr);
    void loadInvoicesForMSISDN(const std::string& msisdn, bool inBackground,
                               const std::shared_ptr<platform::HttpFollowUp>& sentAhead = nullptr);
    void loadAllProductsWithMSISDN(const std::string& msisdn, bool inBackground,
                                   const std::shared_ptr<platform::HttpFollowUp>& sentAhead = nullptr);
    void uploadNextSubscriptionInBackground(bool inBackground);
    void setupSubscriptionInBackground(bool inBackground);
    // The session's ticket in the secret store and its cookie name in the settings, on disk; false when either
    // could not be written. Unchanged ones cost no write.
    bool keepSession();
    void showWaitViewWithText(const std::string& text, bool inBackground);
    // None (null) for none or null, the value itself for a list, else a list holding the value.
    static platform::Value convertToArray(const platform::Value& value);

    bool auth() const { return session_.auth; }
    void setAuth(bool auth) { session_.auth = auth; }
    bool shouldSaveData() const { return shouldSaveData_; }
    // Off: the replies of the chains under way are dropped, and nothing is sent ahead after them any more.
    void setShouldSaveData(bool save);
    // The latest usage step of the number has brought its usage in (kept per number: the chains of several
    // numbers run side by side).
    bool balanceLoaded(const std::string& msisdn) const { return session_.balanceLoaded.count(msisdn) > 0; }
    // A background log-in of the user is under way.
    bool isRenewingSession(const std::string& userName) const;

    // The session ticket stored at the last chain end (the role of the user default "sts_tiket", kept in the
    // secret store); "" when none.
    static std::string storedTicket();

    // ---- Log-out (DataStorageLogout.cpp)
    // What hangs off a subscription that is removed: its owner, legal-responsible and invoice-receiver
    // blocks, balance (with its quotas and detail lines), invoices, payments, products (with their quotas)
    // and graph data. Deleted with it, not saved here.
    void removeRecordsOfSubscription(const std::shared_ptr<Subscription>& subscription);
    // The account-level balance, invoices and payments of a user that logs out. Not saved here.
    void removeRecordsOfUser(const std::shared_ptr<User>& user);
    // After a log-out: with no user left the session ends. The ticket leaves the secret store and the
    // defaults with the session's other keys, `auth` goes off and the chains' state is forgotten. What
    // belongs to the device stays: read marks, held network reports, speed history, the configuration
    // and the content.
    void endSessionWhenNoUserIsLeft();

    // ---- Failure routing (DataStorageFailures.cpp)
    // Failure routing: the failure text, the number concerned (the user name for a log-in, none for all
    // subscriptions), the background flag and the failed request's number. A number's chain steps also give
    // the count of session tickets received when their request went out (`ticketsReceived()`), which tells a
    // refusal of the ticket in force from a late one of a ticket it replaced.
    void didFailWithError(const std::string& text, const std::optional<std::string>& msisdn, bool inBackground,
                          int requestNumber, std::optional<std::uint64_t> ticketsAtSend = std::nullopt);
    std::uint64_t ticketsReceived() const { return ticketsReceived_; }
    // The analytics event "API error".
    void trackServerError(const std::string& text, int requestNumber);
    // YES when the last session ended less than a minute ago.
    bool checkTimeFromLastSession() const;

    // ---- Configuration file and configuration access (DataStorageConfiguration.cpp)
    static constexpr const char* kConfigurationFileName = "configuration.xml";
    static constexpr const char* kContentFileName = "content.xml";
    static constexpr const char* kConfigURLKey = "CONFIG_URL";
    static constexpr const char* kContentURLKey = "CONTENT_URL";
    static constexpr double kFileTimeoutInterval = 5.0;

    // Downloads the configuration and the content file and reports the pair once to the receiver registered now.
    void loadConfigurationAndContent();
    void configurationFileRecived(SimpleDM& downloader);
    void contentFileRecived(SimpleDM& downloader);
    // The forced-upgrade alert's button: opens the stored upgrade address (http and https only).
    void alertViewClickedButtonAtIndex(int buttonIndex);
    // The stored value of a configuration key; none when absent or before any configuration was stored.
    std::optional<platform::Value> configurationForKey(const std::string& key) const;
    // The same read in place, without a copy: `holder` keeps the record that holds it, and the answer is valid while
    // the holder is kept and the settings do not change.
    const platform::Value* configurationValueForKey(const std::string& key,
                                                    std::shared_ptr<platform::ManagedObject>& holder) const;
    // A boolean setting; false when absent.
    bool configurationBoolForKey(const std::string& key) const;
    // Sets (none: removes) one entry in memory; nothing happens while no dictionary exists. Does not save.
    void setConfigurationForKey(const std::optional<platform::Value>& value, const std::string& key);
    bool configLoaded() const { return configLoaded_; }
    bool contentLoaded() const { return contentLoaded_; }
    // Versions compared component by component ("2.10" is newer than "2.9"): negative, 0 or positive.
    static int compareVersions(const std::string& a, const std::string& b);
    // Why log-on is refused: NOT_ALLOWED; or, while no configuration has been stored because its download met
    // a server whose identity could not be verified, that reason.
    std::string logOnRefusalText() const;

    // ---- Content file, read marks, link exclusions and data cache (DataStorageContent.cpp)
    void importContent(const platform::Value& content);
    bool checkNews(std::int32_t hash);
    void addReadedNews(std::int32_t hash);
    void clearUserData();
    // At a log-in reply, before the user is stored: the read marks go only when a person this device has not
    // seen logs in while others have been seen; marks made before the first log-in, and those of a person who
    // logs out and in again, stay. The people seen are kept as string hashes under kReadMarksPeopleKey.
    void keepReadMarksForUser(const std::string& userName);
    static constexpr const char* kReadMarksPeopleKey = "readNewsPeople";
    bool checkLinkForExcludeFromSubscription(const std::shared_ptr<Link>& link,
                                             const std::shared_ptr<Subscription>& subscription);
    bool checkServiceLinkForExclude(const std::shared_ptr<Link>& link);
    bool excludeFromSubscription(const std::shared_ptr<Subscription>& subscription) const;
    bool excludeInvoicesFromSubscription(const std::shared_ptr<Subscription>& subscription) const;
    void setCacheDataForName(const std::string& data, const std::string& name);
    std::optional<std::string> getCacheData(const std::string& name);

    // ---- Quota merging and quota-to-service connection (DataStorageQuotas.cpp)
    void connectQuotasWithServicesWithMSISDN(const std::string& msisdn);
    // The same for the number's subscription at hand.
    void connectQuotasWithServices(Subscription& subscription);
    std::vector<std::shared_ptr<Quota>> quotasForCategory(const std::string& category);
    void clearQuotasConnections();

    // ---- Pictures for an image view: bundle, data cache, else downloaded into the cache (DataStorageImages.cpp)
    void getImage(const std::string& url, const std::shared_ptr<platform::ImageView>& imageView);
    void imageLoaded(SimpleDM& downloader);

    // ---- Product change, support ticket and graph data (DataStorageProducts.cpp)
    // A 403 on a product change: the back end refuses that change, which says nothing about the password.
    static constexpr const char* kProductChangeRefusedKey = "PRODUCT_CHANGE_REFUSED";
    using GraphDataLoaded = std::function<void(const std::shared_ptr<GraphDataGroup>& group)>;

    // Turns a product on or off for the subscription's number behind the wait overlay; the receiver gets the
    // reply, or {"errorMessage": text}. Without a session or network: CONNECTION_CHECK at once, no request.
    void updateProduct(const std::string& productID, bool active, const std::shared_ptr<Subscription>& subscription);
    // Posts the filled XML ticket (no session needed) behind the wait overlay; the receiver gets the reply.
    void sendSupportTicket(const std::string& ticket);
    // Loads the usage points of the services; a reply with data becomes a new group of the number's
    // subscription, handed to `sucess`. Empty replies and failures are silent.
    void loadGraphDataWithMSISDN(const std::string& msisdn, const std::vector<std::string>& serviceIDs,
                                 const std::string& unit, GraphDataLoaded sucess);

private:
    // A number's usage and invoices replies into its records, then saved (saveChainStep's answer); false when the
    // number is gone or nothing is to be saved any more. The usage reply's texts move into the records.
    bool applyUsage(platform::Value& reply, const std::string& msisdn, bool inBackground);
    // The number's stored subscription for a step's reply; none (the reply dropped) when the number is gone or
    // nothing is to be saved any more.
    std::shared_ptr<Subscription> subscriptionToApplyTo(const std::string& msisdn, const char* step);
    bool applyInvoices(const platform::Value& reply, const std::string& msisdn, bool inBackground);
    // ---- The store stack (DataStorage.cpp)
    DataStorage() = default;
    void setUpRootRecord();
    // Stores of earlier versions kept the records a refresh replaced (quotas, detail lines, person blocks, product
    // quotas, payments ...) without their owner; they go when the store is opened. Written with the next save.
    void removeOrphanedRecords();
    // After the store file was replaced: the read marks read out of the damaged file, and the last user, inserted;
    // answers how many records.
    std::size_t keepDeviceRecordsOfReplacedStore();
    platform::OpenedStore opened_;  // what the opening gave
    bool commitNow(platform::StoreError* error);
    // The end of a turn with grouped saves: their commit, and its failure reported.
    void commitGroup();
    // Tells the receiver, or else the alert queue, that data could not be kept: once for the failures that
    // come together.
    void reportSaveFailed();

    // ---- Log-in and load chains (DataStorageLogin.cpp)
    // Start-up: resumes the session stored at the previous chain end.
    void setUpSession();
    void applyLoginReply(const platform::Value& reply, const std::string& userName, const std::string& password,
                         bool passwordSaved, bool inBackground);
    // `reply` is read, and its lists of numbers are taken at the end.
    void applyAllSubscriptions(platform::Value& reply, const std::shared_ptr<User>& user, bool inBackground);
    void applySubscription(platform::Value&& reply, const std::string& msisdn, const std::shared_ptr<User>& user,
                           bool inBackground, bool noCache, const std::shared_ptr<platform::HttpFollowUp>& usage);
    // A load step that finds no session or no network ends its number's chain.
    void skipStep(bool inBackground);
    // A session and the network are there (and a step goes out).
    bool canLoad();
    bool mayStartBackgroundLogin(const std::string& userName) const;
    // A number of the log-in under way is stored (or, "", the list of them is): the last one ends the mark that
    // the log-in was cut short.
    void numberOfLogInStored(const std::string& msisdn);
    void endBackgroundLogin(const std::string& userName);

    // ---- Content file (DataStorageContent.cpp)
    void carryReadMarkOfEarlierIdentity(const Link& link);

    // ---- Failure routing (DataStorageFailures.cpp)
    // A failure for the user: to the receiver as {"errorMessage": text}, or without one to the alert queue.
    void report(const std::string& text, ReceiverCall why = ReceiverCall::Failure);
    // How a failure of the request with this number reaches the receiver.
    static ReceiverCall failureCall(int requestNumber);
    // The user keeps a password and its latest log-in reply came less than kMinimumRenewalInterval ago.
    bool renewedMomentsAgo(User& user) const;

    // ---- Configuration and content files (DataStorageConfiguration.cpp)
    // The receiver of a finished file load: the one carried by the downloader.
    static void report(const SimpleDM& downloader, const std::optional<platform::Value>& result);
    std::function<void(const std::optional<platform::Value>&)> fileLoadReceiver() const;
    void reportFailure(const SimpleDM& downloader, const platform::Value& statuses);

    // ---- State
    // What a session knows besides the store: forgotten at once when it ends (see endSessionWhenNoUserIsLeft).
    struct Session {
        bool auth = false;
        std::vector<std::string> subscriptionsToDownload;  // numbers waiting for a load
        std::set<std::string> balanceLoaded;               // numbers whose latest usage step has brought usage in
        std::set<std::string> backgroundLogins;            // user names with a background log-in under way
        std::optional<double> lastSkipReport;          // when a skipped step was last told, none since a step went out
        std::map<std::string, double> lastLoginReply;  // user name -> time of its latest log-in reply
        std::map<std::string, std::int64_t> pendingOrderNumbers;  // number not stored yet -> its place
        std::set<std::string> chainsNotKept;  // numbers whose chain ended on a step that could not be kept
        std::optional<std::set<std::string>> loginNumbersLeft;  // of the log-in under way, not stored yet
    };
    Session session_;
    std::shared_ptr<platform::ManagedObjectModel> managedObjectModel_;
    std::shared_ptr<platform::PersistentStoreCoordinator> persistentStoreCoordinator_;
    std::shared_ptr<platform::ManagedObjectContext> managedObjectContext_;
    std::shared_ptr<AppData> cachedData_;
    std::weak_ptr<const void> eventObject_;
    ReceiverMethod eventSelector_;
    bool shouldSaveData_ = true;
    bool requestTypesForSuppressShowingError_[10] = {false, false, false, true,  true,
                                                     false, false, false, false, false};
    std::optional<double> lastSaveFailureReport_;  // when a chain step that could not be saved was last told
    std::uint64_t ticketsReceived_ = 0;            // session tickets set by log-in replies so far
    std::uint64_t refusedTicketTold_ = 0;          // the ticket whose refusal right after it was last told
    bool configLoaded_ = false;
    bool contentLoaded_ = false;
    std::shared_ptr<platform::AlertViewDelegate> upgradeAlertDelegate_;  // answers the forced-upgrade alert
    bool configurationServerNotVerified_ = false;  // the latest configuration download met a refused certificate
    bool groupsSaves_ = true;
    bool groupPending_ = false;     // a commit is registered for the end of this turn
    bool lastGroupFailed_ = false;  // saves commit at once until one succeeds
    // changeMarkOfNumber: the marks given so far, the last one given to every number and to each number alone.
    void noteChange(const std::string& msisdn);
    // scheduleSave for changes of the number's records alone ("": of no number), which raise its mark only.
    SaveOutcome scheduleSaveOfNumber(const std::string& msisdn, SaveFailure ifFails = nullptr);
    std::uint64_t changeMarks_ = 0;
    std::uint64_t everyNumberChangedAt_ = 0;
    std::map<std::string, std::uint64_t> numberChangedAt_;
    bool savingNumber_ = false;             // the change scheduleSave is called for is noted (scheduleSaveOfNumber)
    std::vector<SaveFailure> groupAskers_;  // the grouped saves' own failure reports (empty ones included)
    std::vector<std::function<void()>> groupKeptFollowUps_;  // what waits for this turn's commit to succeed
};
