#pragma once
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "platform/store/StoreError.h"

namespace platform {

class ManagedObjectContext;
class ManagedObjectModel;
class PersistentStoreCoordinator;

// What opening a store gave.
struct OpenedStore {
    std::shared_ptr<PersistentStoreCoordinator> coordinator;
    std::shared_ptr<ManagedObjectContext> context;  // the main-thread context over it
    // Set when the file was found damaged and replaced: the copy it was moved to (see StoreRecovery).
    std::optional<std::filesystem::path> replacedFile;
    // The records of the replaced file that were put into the new one (keepRecordsOfReplacedFile).
    std::size_t keptRecords = 0;
};

// How each of the application's stores is opened, the one way for both: the file opened or created and migrated in
// place (added entities and attributes), a damaged file replaced by a new one (StoreOptions::replaceDamagedFile),
// and what only the device had in the damaged file put into the new one. Nothing here ends the process: a store
// that cannot be opened at all is answered as an error, and the program's start decides (see SelfServiceMain).
// The stores' owners (DataStorage, NSManagedObjectContext_QXUtils) open through it at the launch. Main thread only.
class StoreOpener {
public:
    struct Request {
        std::shared_ptr<ManagedObjectModel> model;
        std::filesystem::path path;
        // A file the store starts from when it has none (copied; a failed copy is logged and the store starts
        // empty). A log or journal left without its file belongs to no file and goes first.
        std::optional<std::filesystem::path> seed;
    };
    // The store, with a new context over it; none, with `error`, when the file cannot be opened at all.
    static std::optional<OpenedStore> open(const Request& request, StoreError* error);

    // Inserts into the context what only this device had among the replaced file's records (read with
    // PersistentStoreCoordinator::readRecordsOfReplacedFile) and answers how many records it inserted.
    using KeepRecords = std::function<std::size_t(ManagedObjectContext&, const PersistentStoreCoordinator&)>;
    // After the store's owner is in place (the save may ask for it): `keep`'s records saved together with the mark
    // that the damaged copy is read out, so that a start stopped before then reads it again. Nothing without a
    // replaced file. Answers false, with `error`, when that could not be saved: the records stay pending and the
    // copy is read out again at the next start.
    static bool keepRecordsOfReplacedFile(OpenedStore& store, const KeepRecords& keep, StoreError* error);

    // For tests and tools that use a store without the program's launch: the stores' getters open their store
    // through this opener on first use, as the launch would (a store that cannot be opened raises). Off unless set:
    // in the program the getters only answer what the launch opened.
    static void setOpensOnFirstUse(bool opens);
    static bool opensOnFirstUse();
};

}  // namespace platform
