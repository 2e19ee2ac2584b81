#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"

namespace platform {
class ManagedObjectContext;
class ManagedObjectModel;
class PersistentStoreCoordinator;
}  // namespace platform

class AppData;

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
};
