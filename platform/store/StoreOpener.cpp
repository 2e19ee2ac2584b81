#include "platform/store/StoreOpener.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/store/SQLiteDatabase.h"

namespace platform {

namespace fs = std::filesystem;

namespace {
std::atomic<bool> opensOnFirstUseFlag{false};

void copySeed(const fs::path& seed, const fs::path& storePath) {
    std::error_code ec;
    if (fs::exists(storePath, ec)) return;
    Paths::ensurePrivateFolder(storePath.parent_path());
    // A log left without its database belongs to no file: it must not be replayed into the seed.
    for (auto& companion : SQLiteDatabase::companionFiles(storePath)) fs::remove(companion, ec);
    fs::copy_file(seed, storePath, ec);
    if (ec) Log::error("Store: the seed store could not be copied: " + ec.message());
}

// The file's part of an open: a coordinator over the opened file that no one else uses yet, so any thread may
// make it. None, with `error`, when the file cannot be opened at all.
std::shared_ptr<PersistentStoreCoordinator> openFile(const StoreOpener::Request& request, StoreError* error) {
    if (request.seed) copySeed(*request.seed, request.path);
    auto coordinator = PersistentStoreCoordinator::create(request.model);
    StoreOptions options;
    options.replaceDamagedFile = true;
    if (!coordinator->addSQLiteStore(request.path, error, options)) return nullptr;
    return coordinator;
}

// An open begun ahead: its thread fills `coordinator` or `error`; joined before either is read.
struct AheadOpen {
    fs::path path;
    std::shared_ptr<PersistentStoreCoordinator> coordinator;
    StoreError error;
    std::thread thread;

    ~AheadOpen() {
        if (thread.joinable()) thread.join();
    }
};

std::mutex aheadMutex;
std::vector<std::unique_ptr<AheadOpen>>& aheadOpens() {
    static std::vector<std::unique_ptr<AheadOpen>> opens;
    return opens;
}

std::unique_ptr<AheadOpen> takeAheadOpen(const fs::path& path) {
    std::lock_guard lock(aheadMutex);
    auto& opens = aheadOpens();
    auto it = std::find_if(opens.begin(), opens.end(), [&](const auto& open) { return open->path == path; });
    if (it == opens.end()) return nullptr;
    auto open = std::move(*it);
    opens.erase(it);
    return open;
}
}  // namespace

void StoreOpener::openAhead(Request request, std::function<void(Request&)> complete) {
    SELFSERVICE_MAIN_THREAD_ONLY("StoreOpener::openAhead");
    if (opensAhead(request.path)) return;
    auto open = std::make_unique<AheadOpen>();
    open->path = request.path;
    AheadOpen* target = open.get();
    open->thread = std::thread([target, request = std::move(request), complete = std::move(complete)]() mutable {
        if (complete) complete(request);
        target->coordinator = openFile(request, &target->error);
    });
    std::lock_guard lock(aheadMutex);
    aheadOpens().push_back(std::move(open));
}

bool StoreOpener::opensAhead(const fs::path& path) {
    std::lock_guard lock(aheadMutex);
    auto& opens = aheadOpens();
    return std::any_of(opens.begin(), opens.end(), [&](const auto& open) { return open->path == path; });
}

void StoreOpener::abandonOpensAhead() {
    SELFSERVICE_MAIN_THREAD_ONLY("StoreOpener::abandonOpensAhead");
    std::vector<std::unique_ptr<AheadOpen>> abandoned;
    {
        std::lock_guard lock(aheadMutex);
        abandoned.swap(aheadOpens());
    }
    // Joined and closed here, outside the lock.
}

std::optional<OpenedStore> StoreOpener::open(const Request& request, StoreError* error) {
    SELFSERVICE_MAIN_THREAD_ONLY("StoreOpener::open");
    std::shared_ptr<PersistentStoreCoordinator> coordinator;
    if (auto ahead = takeAheadOpen(request.path)) {
        ahead->thread.join();
        if (!ahead->coordinator && error) *error = ahead->error;
        coordinator = std::move(ahead->coordinator);
    } else {
        coordinator = openFile(request, error);
    }
    if (!coordinator) return std::nullopt;
    OpenedStore store;
    store.coordinator = coordinator;
    store.context = ManagedObjectContext::create(coordinator);
    store.replacedFile = coordinator->replacedFile();
    return store;
}

bool StoreOpener::keepRecordsOfReplacedFile(OpenedStore& store, const KeepRecords& keep, StoreError* error) {
    SELFSERVICE_MAIN_THREAD_ONLY("StoreOpener::keepRecordsOfReplacedFile");
    auto& coordinator = *store.coordinator;
    if (!coordinator.replacedFile()) return true;
    store.keptRecords = keep ? keep(*store.context, coordinator) : 0;
    const auto name = coordinator.storePath().filename().string();
    Log::info("Store: the new " + name + " keeps " + std::to_string(store.keptRecords) + " records of the damaged one");
    // Saved with the mark that the damaged copy is read out: a start stopped before then reads it again.
    coordinator.finishReadOutWithNextSave();
    StoreError failure;
    if (store.context->save(&failure)) {
        if (coordinator.finishReadOut()) return true;
        failure = StoreError{"Store", 4, "the mark that the damaged copy is read out could not be written"};
    }
    Log::error("Store: the records kept of the damaged " + name + " could not be saved: " + failure.description());
    if (error) *error = failure;
    return false;
}

void StoreOpener::setOpensOnFirstUse(bool opens) { opensOnFirstUseFlag = opens; }

bool StoreOpener::opensOnFirstUse() { return opensOnFirstUseFlag; }

}  // namespace platform
