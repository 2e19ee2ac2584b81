#include "data/DataStorage.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "data/AppData.h"
#include "data/DataModel.h"
#include "data/Localized.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"

namespace fs = std::filesystem;

namespace {
// What a screen waiting for a load hears when the turn's grouped commit failed.
constexpr const char* kGroupNotSavedKey = "SAVE_FAILED";
}  // namespace

std::shared_ptr<DataStorage> DataStorage::sharedInstance() {
    static platform::SharedInstance<DataStorage> instance;
    return instance.get([] {
        std::shared_ptr<DataStorage> storage(new DataStorage());
        storage->setUpRootRecord();
        storage->setUpSession();
        return storage;
    });
}

// MARK: - Store stack

std::shared_ptr<platform::ManagedObjectModel> DataStorage::managedObjectModel() {
    if (!managedObjectModel_) managedObjectModel_ = DataModel::create();
    return managedObjectModel_;
}

std::shared_ptr<platform::PersistentStoreCoordinator> DataStorage::persistentStoreCoordinator() {
    if (persistentStoreCoordinator_) return persistentStoreCoordinator_;
    const fs::path storePath = applicationDocumentsDirectory() / kStoreFileName;

    // A first start may begin from the seed store that the bundle carries; a failed copy is ignored.
    std::error_code ec;
    if (!fs::exists(storePath, ec)) {
        if (auto seed = platform::Bundle::mainBundle()->pathForResource(kSeedResourceName, kSeedResourceType)) {
            platform::Paths::ensurePrivateFolder(storePath.parent_path());
            // A write-ahead log left without its database belongs to no file: it must not be replayed into the seed.
            for (const char* suffix : {"-wal", "-shm"}) fs::remove(fs::path(storePath.string() + suffix), ec);
            fs::copy_file(*seed, storePath, ec);
            if (ec) platform::Log::error("DataStorage: the seed store could not be copied: " + ec.message());
        }
    }

    auto coordinator = platform::PersistentStoreCoordinator::create(managedObjectModel());
    platform::StoreError error;
    // Opening migrates an older file in place (added entities and attributes).
    if (!coordinator->addSQLiteStore(storePath, &error)) storeCannotOpen(error.description());
    persistentStoreCoordinator_ = coordinator;
    return persistentStoreCoordinator_;
}

std::shared_ptr<platform::ManagedObjectContext> DataStorage::managedObjectContext() {
    if (!managedObjectContext_) managedObjectContext_ = platform::ManagedObjectContext::create(persistentStoreCoordinator());
    return managedObjectContext_;
}

void DataStorage::storeCannotOpen(const std::string& reason) {
    // Without its store the application has nothing to show; it stops before any screen uses the data.
    platform::Log::error("DataStorage: the application store cannot be opened: " + reason);
    std::exit(-1);
}

bool DataStorage::saveContext(platform::StoreError* error) { return saveContext(error, nullptr); }

bool DataStorage::saveContext(platform::StoreError* error, SaveFailure ifGroupFails) {
    auto& loop = platform::RunLoop::main();
    if (!groupsSaves_ || lastGroupFailed_ || !loop.isRunningPostedTasks()) return commitNow(error);
    if (!groupPending_) {
        std::weak_ptr<DataStorage> weak = weakSelf<DataStorage>();
        if (!loop.atEndOfTurn([weak] {
                if (auto self = weak.lock()) self->commitGroup();
            }))
            return commitNow(error);
        groupPending_ = true;
    }
    groupAskers_.push_back(std::move(ifGroupFails));
    return true;
}

bool DataStorage::commitNow(platform::StoreError* error) {
    platform::StoreError failure;
    if (managedObjectContext()->save(&failure)) {
        lastGroupFailed_ = false;
        return true;
    }
    platform::Log::error("DataStorage: save failed, the changes stay pending: " + failure.description());
    if (error) *error = failure;
    return false;
}

void DataStorage::commitGroup() {
    groupPending_ = false;
    auto askers = std::move(groupAskers_);
    groupAskers_.clear();
    platform::StoreError failure;
    if (commitNow(&failure)) return;
    lastGroupFailed_ = true;
    bool toldReceiver = false;
    for (auto& asker : askers) {
        if (asker) {
            asker(failure);
        } else if (!toldReceiver) {
            // Once for the saves that named no one: the screen waiting for the load learns it.
            toldReceiver = true;
            report(localized(kGroupNotSavedKey));
        }
    }
}

fs::path DataStorage::applicationDocumentsDirectory() { return platform::Paths::documents(); }

// MARK: - Root record and downloads

void DataStorage::setUpRootRecord() {
    auto roots = managedObjectContext()->fetch<AppData>(platform::FetchRequest(AppData::kEntityName));
    if (!roots.empty()) {
        setCachedData(roots.front());
        return;
    }
    // Written with the next save.
    setCachedData(managedObjectContext()->insertNewObject<AppData>(AppData::kEntityName));
}

void DataStorage::removeSubscriptionFromDownloading(const std::string& msisdn) {
    allSubscriptionsToDownload_.erase(
        std::remove(allSubscriptionsToDownload_.begin(), allSubscriptionsToDownload_.end(), msisdn),
        allSubscriptionsToDownload_.end());
}
