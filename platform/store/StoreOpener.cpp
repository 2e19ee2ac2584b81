#include "platform/store/StoreOpener.h"

#include <atomic>
#include <system_error>

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/store/SQLiteDatabase.h"
#include "platform/store/StoreRecovery.h"

namespace platform {

namespace fs = std::filesystem;

namespace {
std::atomic<bool> opensOnFirstUseFlag{false};

void copySeed(const fs::path& seed, const fs::path& storePath) {
    std::error_code ec;
    if (fs::exists(storePath, ec)) return;
    // What a start killed while the file moved aside left behind belongs to the damaged copy.
    StoreRecovery::finishMovingAside(storePath);
    Paths::ensurePrivateFolder(storePath.parent_path());
    // A log left without its database belongs to no file: it must not be replayed into the seed.
    for (auto& companion : SQLiteDatabase::companionFiles(storePath)) fs::remove(companion, ec);
    fs::copy_file(seed, storePath, ec);
    if (ec) Log::error("Store: the seed store could not be copied: " + ec.message());
}
}  // namespace

std::optional<OpenedStore> StoreOpener::open(const Request& request, StoreError* error) {
    SELFSERVICE_MAIN_THREAD_ONLY("StoreOpener::open");
    if (request.seed) copySeed(*request.seed, request.path);
    auto coordinator = PersistentStoreCoordinator::create(request.model);
    StoreOptions options;
    options.replaceDamagedFile = true;
    if (!coordinator->addSQLiteStore(request.path, error, options)) return std::nullopt;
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
    const auto name = coordinator.storePath().filename().string();
    if (coordinator.readOutDone()) {
        // An earlier start saved them; it did not settle the replacement.
        Log::info("Store: the new " + name + " kept the records of the damaged one at an earlier start");
        if (!coordinator.keepsReplacementOpen()) coordinator.settleReplacement();
        return true;
    }
    store.keptRecords = keep ? keep(*store.context, coordinator) : 0;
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
