#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

namespace platform {
class ManagedObjectContext;
class ManagedObjectModel;
class PersistentStoreCoordinator;
}  // namespace platform

class AppData;
class Link;
class Quota;
class SimpleDM;
class Subscription;

// The application's data facade, one per process. This part of it owns the store stack: the model "DataModel",
// the coordinator over "AppDB.sqlite" in the documents folder, the one main-thread context and the AppData root.
// The stack is made lazily, once; a store file that cannot be opened ends the process with status -1.
class DataStorage : public platform::Object {
public:
    static constexpr const char* kStoreFileName = "AppDB.sqlite";
    static constexpr const char* kSeedResourceName = "AppDB";
    static constexpr const char* kSeedResourceType = "sqlite";

    static std::shared_ptr<DataStorage> sharedInstance();

    // The store stack, made on first use.
    std::shared_ptr<platform::ManagedObjectModel> managedObjectModel();
    std::shared_ptr<platform::PersistentStoreCoordinator> persistentStoreCoordinator();
    std::shared_ptr<platform::ManagedObjectContext> managedObjectContext();
    void setManagedObjectModel(std::shared_ptr<platform::ManagedObjectModel> model) { managedObjectModel_ = std::move(model); }
    void setPersistentStoreCoordinator(std::shared_ptr<platform::PersistentStoreCoordinator> coordinator) {
        persistentStoreCoordinator_ = std::move(coordinator);
    }
    void setManagedObjectContext(std::shared_ptr<platform::ManagedObjectContext> context) {
        managedObjectContext_ = std::move(context);
    }

    // Saves the context; a failure is ignored (the changes stay and go with the next save that succeeds).
    void saveContext();

    // The one AppData root.
    std::shared_ptr<AppData> cachedData() const { return cachedData_; }
    void setCachedData(std::shared_ptr<AppData> root) { cachedData_ = std::move(root); }

    static std::filesystem::path applicationDocumentsDirectory();

    // Numbers waiting for a load.
    const std::vector<std::string>& allSubscriptionsToDownload() const { return allSubscriptionsToDownload_; }
    void removeSubscriptionFromDownloading(const std::string& msisdn);

private:
    DataStorage() = default;
    void setUpRootRecord();
    [[noreturn]] static void storeCannotOpen(const std::string& reason);

    std::shared_ptr<platform::ManagedObjectModel> managedObjectModel_;
    std::shared_ptr<platform::PersistentStoreCoordinator> persistentStoreCoordinator_;
    std::shared_ptr<platform::ManagedObjectContext> managedObjectContext_;
    std::shared_ptr<AppData> cachedData_;
    std::vector<std::string> allSubscriptionsToDownload_;

    // Receiver registration (the load chains and the file loads report to it)
public:
    using ReceiverOperation = std::function<void(const std::optional<platform::Value>&)>;
    // Registers the object and its operation that receive results ({"errorMessage": text}, or none for
    // success). A registration may name no object: results are then dropped. Always answers true.
    bool setReciver(std::shared_ptr<platform::Object> object, ReceiverOperation method);
    const std::shared_ptr<platform::Object>& reciver() const { return reciver_; }
    const ReceiverOperation& reciverMethod() const { return reciverMethod_; }

    // Configuration file and configuration access
public:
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
    // A boolean setting; false when absent.
    bool configurationBoolForKey(const std::string& key) const;
    // Sets (none: removes) one entry in memory; nothing happens while no dictionary exists. Does not save.
    void setConfigurationForKey(const std::optional<platform::Value>& value, const std::string& key);
    bool configLoaded() const { return configLoaded_; }
    bool contentLoaded() const { return contentLoaded_; }
    // Versions compared component by component ("2.10" is newer than "2.9"): negative, 0 or positive.
    static int compareVersions(const std::string& a, const std::string& b);

    // Content file, read marks, link exclusions and data cache
public:
    void importContent(const platform::Value& content);
    bool checkNews(std::int32_t hash);
    void addReadedNews(std::int32_t hash);
    void clearUserData();
    bool checkLinkForExcludeFromSubscription(const std::shared_ptr<Link>& link,
                                             const std::shared_ptr<Subscription>& subscription);
    bool checkServiceLinkForExclude(const std::shared_ptr<Link>& link);
    bool excludeFromSubscription(const std::shared_ptr<Subscription>& subscription) const;
    bool excludeInvoicesFromSubscription(const std::shared_ptr<Subscription>& subscription) const;
    void setCacheDataForName(const std::string& data, const std::string& name);
    std::optional<std::string> getCacheData(const std::string& name);

    // Quota merging and quota-to-service connection
public:
    void connectQuotasWithServicesWithMSISDN(const std::string& msisdn);
    std::vector<std::shared_ptr<Quota>> quotasForCategory(const std::string& category);
    void clearQuotasConnections();

private:
    // The receiver of a finished file load: the one carried by the downloader.
    static void report(const SimpleDM& downloader, const std::optional<platform::Value>& result);
    void reportFailure(const SimpleDM& downloader, const platform::Value& statuses);
    std::shared_ptr<platform::Object> reciver_;
    ReceiverOperation reciverMethod_;
    bool configLoaded_ = false;
    bool contentLoaded_ = false;
};
