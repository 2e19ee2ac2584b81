// PersistentStoreCoordinator: opening a file, replacing a damaged one and reading out its copy. The file's tables
// and their migration are in PersistentStoreCoordinatorMigration.cpp, reading the records in
// PersistentStoreCoordinatorLoading.cpp, writing them in PersistentStoreCoordinatorSaving.cpp.
#include "platform/store/PersistentStoreCoordinator.h"

#include <algorithm>

#include "platform/foundation/KillPoint.h"
#include "platform/foundation/Log.h"
#include "platform/store/SQLiteDatabase.h"
#include "platform/store/SQLiteStatement.h"
#include "platform/store/StoreFileLayout.h"
#include "platform/store/StoreReadOut.h"
#include "platform/store/StoreRecovery.h"

namespace platform {

using namespace storefile;

std::shared_ptr<PersistentStoreCoordinator> PersistentStoreCoordinator::create(
    std::shared_ptr<ManagedObjectModel> model) {
    model->finalize();
    return std::shared_ptr<PersistentStoreCoordinator>(new PersistentStoreCoordinator(std::move(model)));
}

PersistentStoreCoordinator::PersistentStoreCoordinator(std::shared_ptr<ManagedObjectModel> model)
    : model_(std::move(model)) {}

PersistentStoreCoordinator::~PersistentStoreCoordinator() = default;

long long PersistentStoreCoordinator::committedTransactionCount() const {
    return previousCommits_ + (database_ ? database_->commitCount() : 0);
}

bool PersistentStoreCoordinator::checkpointLog() {
    if (!database_ || database_->isReadOnly()) return false;
    auto checkpoint = database_->prepare("PRAGMA wal_checkpoint(TRUNCATE)");
    // One row: whether the checkpoint was kept from running to its end, the log's pages, the pages moved.
    return checkpoint && checkpoint->step() == SQLiteStatement::kRow && checkpoint->columnInteger(0) == 0;
}

// MARK: opening

bool PersistentStoreCoordinator::addSQLiteStore(const std::filesystem::path& path, StoreError* error,
                                                StoreOptions options) {
    if (database_) {
        if (error) *error = StoreError{"Store", 1, "The coordinator already has a store"};
        return false;
    }
    options_ = options;
    replacedFile_.reset();
    replacementReason_.clear();
    if (!options.replaceDamagedFile) return openFile(path, false, error);

    path_ = path;
    // A damaged copy that an earlier start moved aside but did not finish reading out and saving, or whose
    // replacement it did not settle.
    StoreRecovery::finishMovingAside(path);
    const bool unread = StoreRecovery::unreadCopyWaits(path);
    StoreError failure;
    if (auto known = StoreRecovery::damageKnownBeforeOpen(path)) {
        failure = *known;
    } else if (openFile(path, true, &failure)) {
        if (checkRecords(&failure)) {
            if (unread) resumeReadOut();
            return true;
        }
        closeFile();
    } else if (!SQLiteDatabase::isDamage(failure.code)) {
        if (error) *error = failure;
        return false;
    }
    return replaceDamagedFile(failure, unread, error);
}

bool PersistentStoreCoordinator::replaceDamagedFile(const StoreError& failure, bool unread, StoreError* error) {
    // The file cannot be used: it goes aside, where its records are read out, and a new one takes its place.
    const auto path = path_;
    closeFile();
    if (unread) {
        // This file was made from the copy that is still to be read out: the copy stays and is read again.
        StoreRecovery::discard(path);
        Log::error("Store: " + path.filename().string() + " is damaged (" + failure.description() +
                   "); the damaged copy before it is still to be read out, and a new file was made");
    } else {
        if (!StoreRecovery::moveAside(path, error)) return false;
        Log::error("Store: " + path.filename().string() + " is damaged (" + failure.description() +
                   "); it was moved to " + StoreRecovery::damagedCopyPath(path).filename().string() +
                   " and a new file made");
    }
    if (!openFile(path, false, error)) return false;
    if (unread) {
        resumeReadOut();
    } else {
        replacedFile_ = StoreRecovery::damagedCopyPath(path);
    }
    replacementReason_ = failure.description();
    return true;
}

void PersistentStoreCoordinator::resumeReadOut() {
    if (!StoreRecovery::handOutUnreadCopy(path_, readOutDone_)) return;
    replacedFile_ = StoreRecovery::damagedCopyPath(path_);
    replacementReason_ = readOutDone_ ? "an earlier start did not finish replacing the damaged file"
                                      : "an earlier start did not finish reading out the damaged copy";
}

bool PersistentStoreCoordinator::openFile(const std::filesystem::path& path, bool check, StoreError* error) {
    auto database = SQLiteDatabase::open(path, options_.busyTimeoutMilliseconds, error);
    if (!database) return false;
    if (check && !database->isCreating()) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(path, ec);
        if (!ec && size <= options_.quickCheckLimitBytes && !database->quickCheck(error)) return false;
    }
    database_ = std::move(database);
    listRows_.clear();
    path_ = path;
    prepareTables();
    if (!migrate(error)) {
        closeFile();
        return false;
    }
    database_->endCreation();  // a new file's tables exist: saves are durable from here on
    return true;
}

void PersistentStoreCoordinator::closeFile() {
    database_.reset();
    emptyAt_.reset();
    tables_.clear();
    listRows_.clear();
    knownRows_.reset();
}

void PersistentStoreCoordinator::noteKnownRows(std::unordered_map<const Table*, std::int64_t> rows) {
    knownRows_ = KnownRows{database_->totalChanges(), database_->dataVersion(), std::move(rows)};
}

std::optional<std::int64_t> PersistentStoreCoordinator::knownRowsOf(const Table& table) {
    if (!rowDeltas_ || !knownRows_) return std::nullopt;
    if (!dataVersionChecked_) {
        // Once a save: whether another connection committed since the rows were counted.
        dataVersionChecked_ = true;
        if (database_->dataVersion() != knownRows_->dataVersion) {
            knownRows_.reset();
            rowDeltas_.reset();
            return std::nullopt;
        }
    }
    auto found = knownRows_->rows.find(&table);
    if (found == knownRows_->rows.end()) return std::nullopt;
    return found->second;
}

bool PersistentStoreCoordinator::holdsNoRecords() {
    return database_ && emptyAt_ && emptyAt_->second >= 0 && emptyAt_->first == database_->totalChanges() &&
           emptyAt_->second == database_->dataVersion();
}

bool PersistentStoreCoordinator::checkRecords(StoreError* error) {
    // A key is unique across the whole store: a file where two records share one cannot be loaded. Checked with
    // the quick check, for the files it reads; a file just made holds no record to check.
    if (holdsNoRecords()) return true;
    std::error_code ec;
    const auto size = std::filesystem::file_size(path_, ec);
    if (ec || size > options_.quickCheckLimitBytes) return true;
    std::vector<std::string> tables;
    for (auto& [entity, table] : tables_) tables.push_back(entity->name());
    return StoreRecovery::checkUniqueKeys(*database_, tables, kKeyColumn, error);
}

bool PersistentStoreCoordinator::ensureWritable() {
    // A file that was read-only when opened may have become writable since.
    if (!database_->isReadOnly()) return true;
    StoreError ignored;
    auto reopened = SQLiteDatabase::open(path_, options_.busyTimeoutMilliseconds, &ignored);
    if (!reopened || reopened->isReadOnly()) return false;
    reopened->endCreation();
    previousCommits_ += database_->commitCount();
    for (auto& [entity, table] : tables_) {
        table.insertStatement = table.updateStatement = table.deleteStatement = nullptr;
        for (auto& batch : table.batchInsertStatement) batch = nullptr;
    }
    database_ = std::move(reopened);
    emptyAt_.reset();  // counted on the connection replaced
    listRows_.clear();
    knownRows_.reset();
    return true;
}

// MARK: damage and the replaced file

std::filesystem::path PersistentStoreCoordinator::damagedCopyPath(const std::filesystem::path& storeFile) {
    return StoreRecovery::damagedCopyPath(storeFile);
}

std::filesystem::path PersistentStoreCoordinator::damageNotePath(const std::filesystem::path& storeFile) {
    return StoreRecovery::damageNotePath(storeFile);
}

std::filesystem::path PersistentStoreCoordinator::unreadNotePath(const std::filesystem::path& storeFile) {
    return StoreRecovery::unreadNotePath(storeFile);
}

void PersistentStoreCoordinator::noteDamage(const StoreError& error) const {
    if (options_.replaceDamagedFile) StoreRecovery::noteDamage(path_, error);
}

std::vector<Value> PersistentStoreCoordinator::readRecordsOfReplacedFile(const std::string& entityName,
                                                                         std::size_t maximumRecords) const {
    auto* entity = model_->entity(entityName);
    if (!replacedFile_ || readOutDone_ || !entity) return {};
    if (!readOut_) readOut_ = std::make_unique<StoreReadOut>(*replacedFile_);
    return readOut_->read(*entity, maximumRecords);
}

void PersistentStoreCoordinator::finishReadOutWithNextSave() {
    if (replacedFile_ && !readOutDone_) finishingReadOut_ = true;
}

bool PersistentStoreCoordinator::finishReadOut() {
    if (!finishingReadOut_ || !database_) return true;
    if (!database_->execute("BEGIN IMMEDIATE")) return false;
    if (!writeMetadata(kReadOutMetadataKey, "1") || !database_->execute("COMMIT")) {
        database_->execute("ROLLBACK");
        return false;
    }
    readOutCommitted();
    return true;
}

void PersistentStoreCoordinator::readOutCommitted() {
    finishingReadOut_ = false;
    readOutDone_ = true;
    readOut_.reset();
    KillPoint::pass(path_.filename().string() + " records-saved");
    if (!keepsReplacementOpen_) settleReplacement();
}

void PersistentStoreCoordinator::settleReplacement() {
    if (!replacedFile_ || !readOutDone_) return;
    StoreRecovery::replacementSettled(path_);
}

void PersistentStoreCoordinator::limitFileGrowth(bool limited) {
    if (!database_) return;
    database_->setMaximumPageCount(limited ? std::max<std::int64_t>(1, database_->pageCount()) : 4294967294LL);
}

}  // namespace platform
