#include "data/DataStorage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "data/AppData.h"
#include "data/DataLayerHost.h"
#include "data/DataModel.h"
#include "data/DataModelSchema.h"
#include "data/Localized.h"
#include "data/News.h"
#include "data/User.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/NetworkSession.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"

namespace fs = std::filesystem;

std::shared_ptr<DataStorage> DataStorage::sharedInstance() {
    static platform::SharedInstance<DataStorage> instance;
    auto storage = instance.get([] {
        std::shared_ptr<DataStorage> storage(new DataStorage());
        storage->setUpRootRecord();
        storage->removeOrphanedRecords();
        storage->setUpSession();
        return storage;
    });
    // Once the instance is in place: the save it makes may ask for it.
    if (!storage->deviceRecordsKept_) {
        storage->deviceRecordsKept_ = true;
        storage->keepDeviceRecordsOfReplacedStore();
    }
    return storage;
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
    // Opening migrates an older file in place (added entities and attributes); a damaged file is replaced.
    platform::StoreOptions options;
    options.replaceDamagedFile = true;
    if (!coordinator->addSQLiteStore(storePath, &error, options)) storeCannotOpen(error.description());
    persistentStoreCoordinator_ = coordinator;
    return persistentStoreCoordinator_;
}

std::shared_ptr<platform::ManagedObjectContext> DataStorage::managedObjectContext() {
    if (!managedObjectContext_) managedObjectContext_ = platform::ManagedObjectContext::create(persistentStoreCoordinator());
    return managedObjectContext_;
}

void DataStorage::storeCannotOpen(const std::string& reason) {
    // Without its store the application has nothing to show; it stops before any screen uses the data. (The
    // program checks the documents folder's room before it starts, so this is the rare failure after it.)
    platform::Log::error("DataStorage: the application store cannot be opened: " + reason);
    std::fprintf(stderr, "%s\n", platform::localizedString("STORE_CANNOT_OPEN").c_str());
    std::exit(1);
}

bool DataStorage::storeWasReplaced() { return persistentStoreCoordinator()->replacedFile().has_value(); }

void DataStorage::keepDeviceRecordsOfReplacedStore() {
    auto coordinator = persistentStoreCoordinator();
    if (!coordinator->replacedFile()) return;
    auto context = managedObjectContext();
    // The read marks: only this device knows them.
    std::size_t marks = 0;
    for (auto& record : coordinator->readRecordsOfReplacedFile(News::kEntityName, kReadMarkLimit)) {
        auto hash = platform::values::integer(record, "newsHash");
        if (!hash) continue;
        auto mark = context->insertNewObject<News>(News::kEntityName);
        mark->setNewsHash(*hash);
        mark->setRelatedAppData(cachedData());
        ++marks;
    }
    // The person last logged in is stored again (without the new-log-in notice): their kept password, which
    // the secret store holds by name, logs them in again, and the read marks stay theirs.
    const auto login = platform::UserDefaults::standard()->stringForKey(kLoginKey).value_or("");
    if (!login.empty()) {
        auto user = context->insertNewObject<User>(User::kEntityName);
        user->setUserName(login);
        user->setIsPasswordSaved(!user->password().value_or("").empty());
    }
    platform::Log::info("DataStorage: the new store keeps " + std::to_string(marks) + " read marks of the damaged one");
    // Saved with the mark that the damaged copy is read out: a start stopped before then reads it again.
    coordinator->finishReadOutWithNextSave();
    if (commitNow(nullptr)) coordinator->finishReadOut();
}

std::shared_ptr<User> DataStorage::userToLogInAfterReplacement() {
    if (!storeWasReplaced()) return nullptr;
    const auto login = platform::UserDefaults::standard()->stringForKey(kLoginKey).value_or("");
    auto users = managedObjectContext()->fetch<User>(platform::FetchRequest(User::kEntityName));
    for (auto& user : users)
        if (user->userName() == login) return user;
    return nullptr;
}

bool DataStorage::saveContext(platform::StoreError* error) {
    // What a grouped commit pending for this turn would write goes now; the turn's commit then finds nothing new.
    return commitNow(error);
}

DataStorage::SaveOutcome DataStorage::scheduleSave(SaveFailure ifFails) {
    auto& loop = platform::RunLoop::main();
    auto atOnce = [this] { return commitNow(nullptr) ? SaveOutcome::Kept : SaveOutcome::Failed; };
    if (!groupsSaves_ || lastGroupFailed_ || !loop.isRunningPostedTasks()) return atOnce();
    if (!groupPending_) {
        std::weak_ptr<DataStorage> weak = weakSelf<DataStorage>();
        if (!loop.atEndOfTurn([weak] {
                if (auto self = weak.lock()) self->commitGroup();
            }))
            return atOnce();
        groupPending_ = true;
    }
    groupAskers_.push_back(std::move(ifFails));
    return SaveOutcome::Scheduled;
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

bool DataStorage::saveChainStep(bool inBackground, bool now, const std::string& msisdn) {
    if (now) return commitNow(nullptr) || chainStepNotKept(inBackground);
    std::weak_ptr<DataStorage> weak = weakSelf<DataStorage>();
    auto notKept = [weak, inBackground, msisdn](const platform::StoreError&) {
        auto self = weak.lock();
        if (!self) return;
        if (!msisdn.empty()) self->chainsNotKept_.insert(msisdn);
        self->chainStepNotKept(inBackground);
    };
    if (scheduleSave(notKept) != SaveOutcome::Failed) return true;
    if (!msisdn.empty()) chainsNotKept_.insert(msisdn);
    return chainStepNotKept(inBackground);
}

void DataStorage::sendNextThenApply(std::function<void()> sendNext, std::function<bool()> applyAndSave) {
    if (!groupsSaves_ || lastGroupFailed_ || !platform::RunLoop::main().isRunningPostedTasks()) {
        if (applyAndSave()) sendNext();
        return;
    }
    // Queued before the next request goes out, so it runs before that request's reply is read.
    std::weak_ptr<DataStorage> weak = weakSelf<DataStorage>();
    platform::dispatchMain([weak, apply = std::move(applyAndSave)] {
        if (weak.lock()) apply();
    });
    sendNext();
}

void DataStorage::whenSavesKept(std::function<void()> then) {
    if (!groupPending_) {
        then();
        return;
    }
    groupKeptFollowUps_.push_back(std::move(then));
}

bool DataStorage::chainStepNotKept(bool inBackground) {
    if (!inBackground) DataLayerHost::current()->hideWaitView();
    reportSaveFailed();
    return false;
}

void DataStorage::reportSaveFailed() {
    // Once for the saves that fail together (a full disk fails every one of them).
    const double now = platform::Clock::current()->now();
    if (lastSaveFailureReport_ && now - *lastSaveFailureReport_ < kSkipReportInterval) return;
    lastSaveFailureReport_ = now;
    report(localized(kSaveFailedKey), ReceiverCall::SaveFailed);
}

void DataStorage::commitGroup() {
    groupPending_ = false;
    auto askers = std::move(groupAskers_);
    groupAskers_.clear();
    auto followUps = std::move(groupKeptFollowUps_);
    groupKeptFollowUps_.clear();
    platform::StoreError failure;
    if (commitNow(&failure)) {
        for (auto& followUp : followUps) followUp();
        return;
    }
    lastGroupFailed_ = true;
    // What was sent ahead of the main thread assumed this turn kept: none of it goes out any more.
    platform::NetworkSession::moveSessionGenerationOn();
    for (auto& asker : askers) {
        if (asker)
            asker(failure);
        else
            reportSaveFailed();  // the screen waiting for the load learns it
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

// MARK: - Records without their owner

void DataStorage::removeOrphanedRecords() {
    // The owner links of each kind of owned record: the other sides of the relationships that own it.
    std::map<std::string, std::vector<std::string>> ownerLinks;
    for (auto& entity : datamodel::entities())
        for (auto& relationship : entity.relationships)
            if (relationship.owned && !relationship.inverse.empty())
                ownerLinks[relationship.destination].push_back(relationship.inverse);
    auto context = managedObjectContext();
    std::vector<std::shared_ptr<platform::ManagedObject>> orphans;
    for (auto& [entity, links] : ownerLinks)
        for (auto& record : context->executeFetchRequest(platform::FetchRequest(entity)))
            if (std::all_of(links.begin(), links.end(), [&](const std::string& link) { return !record->toOne(link); }))
                orphans.push_back(record);
    if (orphans.empty()) return;
    platform::Log::info("DataStorage: removing " + std::to_string(orphans.size()) + " records left without their owner");
    context->deleteObjects(orphans);
}
