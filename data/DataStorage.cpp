#include "data/DataStorage.h"

#include <algorithm>
#include <utility>

#include "data/AppData.h"
#include "data/DataLayerHost.h"
#include "data/DataModel.h"
#include "data/DataModelSchema.h"
#include "data/Localized.h"
#include "data/News.h"
#include "data/User.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/NetworkSession.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/store/StoreOpener.h"

namespace fs = std::filesystem;

namespace {
platform::SharedInstance<DataStorage>& sharedStorage() {
    static platform::SharedInstance<DataStorage> instance;
    return instance;
}
}  // namespace

std::optional<platform::OpenedStore> DataStorage::openSharedInstance(platform::StoreError* error) {
    SELFSERVICE_MAIN_THREAD_ONLY("DataStorage::openSharedInstance");
    if (auto open = sharedStorage().current()) return open->opened_;
    platform::StoreOpener::Request request;
    request.model = DataModel::create();
    request.path = applicationDocumentsDirectory() / kStoreFileName;
    // A first start may begin from the seed store that the bundle carries.
    request.seed = platform::Bundle::mainBundle()->pathForResource(kSeedResourceName, kSeedResourceType);
    auto opened = platform::StoreOpener::open(request, error);
    if (!opened) {
        platform::Log::error("DataStorage: the application store cannot be opened: " +
                             (error ? error->description() : std::string("unknown error")));
        return std::nullopt;
    }
    std::shared_ptr<DataStorage> storage(new DataStorage());
    storage->managedObjectModel_ = request.model;
    storage->persistentStoreCoordinator_ = opened->coordinator;
    storage->managedObjectContext_ = opened->context;
    storage->setUpRootRecord();
    storage->removeOrphanedRecords();
    storage->setUpSession();
    sharedStorage().get([&] { return storage; });
    // The person is logged in again after the records are kept: the replacement stays open until then.
    opened->coordinator->keepReplacementOpen();
    // Once the instance is in place: the save it makes may ask for it. A failed save leaves the records pending.
    platform::StoreOpener::keepRecordsOfReplacedFile(
        *opened,
        [&](platform::ManagedObjectContext&, const platform::PersistentStoreCoordinator&) {
            return storage->keepDeviceRecordsOfReplacedStore();
        },
        nullptr);
    storage->opened_ = *opened;
    return opened;
}

std::shared_ptr<DataStorage> DataStorage::sharedInstance() {
    SELFSERVICE_MAIN_THREAD_ONLY("DataStorage::sharedInstance");
    if (auto storage = sharedStorage().current()) return storage;
    // Tests and tools without the program's launch open the store here, the launch's way.
    if (!platform::StoreOpener::opensOnFirstUse())
        platform::raise("DataStorageNotOpen", "The application store is opened at the launch, before it is used");
    platform::StoreError error;
    if (!openSharedInstance(&error)) platform::raise("DataStorageNotOpen", error.description());
    return sharedStorage().current();
}

std::shared_ptr<DataStorage> DataStorage::sharedInstanceIfOpen() { return sharedStorage().current(); }

// MARK: - Store stack

bool DataStorage::storeWasReplaced() { return persistentStoreCoordinator_->replacedFile().has_value(); }

void DataStorage::settleStoreReplacement() { persistentStoreCoordinator_->settleReplacement(); }

std::size_t DataStorage::keepDeviceRecordsOfReplacedStore() {
    auto context = managedObjectContext();
    // The read marks: only this device knows them.
    std::size_t marks = 0;
    for (auto& record : persistentStoreCoordinator_->readRecordsOfReplacedFile(News::kEntityName, kReadMarkLimit)) {
        auto hash = platform::values::integer(record, "newsHash");
        if (!hash) continue;
        auto mark = context->insertNewObject<News>(News::kEntityName);
        mark->setNewsHash(*hash);
        mark->setRelatedAppData(cachedData());
        ++marks;
    }
    // The person last logged in is stored again (without the new-log-in notice): their kept password, which
    // the secret store holds by name, logs them in again, and the read marks stay theirs.
    std::size_t users = 0;
    const auto login = platform::UserDefaults::standard()->stringForKey(kLoginKey).value_or("");
    if (!login.empty()) {
        auto user = context->insertNewObject<User>(User::kEntityName);
        user->setUserName(login);
        user->setIsPasswordSaved(!user->password().value_or("").empty());
        ++users;
    }
    platform::Log::info("DataStorage: the new store keeps " + std::to_string(marks) + " read marks of the damaged one");
    return marks + users;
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
    SELFSERVICE_MAIN_THREAD_ONLY("DataStorage::saveContext");
    noteChange("");
    // What a grouped commit pending for this turn would write goes now; the turn's commit then finds nothing new.
    return commitNow(error);
}

DataStorage::SaveOutcome DataStorage::scheduleSave(SaveFailure ifFails) {
    SELFSERVICE_MAIN_THREAD_ONLY("DataStorage::scheduleSave");
    if (!std::exchange(savingNumber_, false)) noteChange("");  // not noted by scheduleSaveOfNumber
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

void DataStorage::noteChange(const std::string& msisdn) {
    const std::uint64_t mark = ++changeMarks_;
    if (msisdn.empty()) everyNumberChangedAt_ = mark;
    else
        numberChangedAt_[msisdn] = mark;
}

DataStorage::SaveOutcome DataStorage::scheduleSaveOfNumber(const std::string& msisdn, SaveFailure ifFails) {
    noteChange(msisdn);
    savingNumber_ = true;
    return scheduleSave(std::move(ifFails));
}

std::uint64_t DataStorage::changeMarkOfNumber(const std::string& msisdn) const {
    auto found = numberChangedAt_.find(msisdn);
    return std::max(everyNumberChangedAt_, found == numberChangedAt_.end() ? 0 : found->second);
}

bool DataStorage::saveChainStep(bool inBackground, bool now, const std::string& msisdn) {
    if (now) {
        noteChange(msisdn);
        return commitNow(nullptr) || chainStepNotKept(inBackground);
    }
    std::weak_ptr<DataStorage> weak = weakSelf<DataStorage>();
    auto notKept = [weak, inBackground, msisdn](const platform::StoreError&) {
        auto self = weak.lock();
        if (!self) return;
        if (!msisdn.empty()) self->session_.chainsNotKept.insert(msisdn);
        self->chainStepNotKept(inBackground);
    };
    if (scheduleSaveOfNumber(msisdn, notKept) != SaveOutcome::Failed) return true;
    if (!msisdn.empty()) session_.chainsNotKept.insert(msisdn);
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
        if (asker) asker(failure);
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
    session_.subscriptionsToDownload.erase(std::remove(session_.subscriptionsToDownload.begin(),
                                                       session_.subscriptionsToDownload.end(), msisdn),
                                           session_.subscriptionsToDownload.end());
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
    platform::Log::info("DataStorage: removing " + std::to_string(orphans.size()) +
                        " records left without their owner");
    context->deleteObjects(orphans);
}
