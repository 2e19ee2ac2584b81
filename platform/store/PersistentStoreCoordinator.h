#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/store/ManagedObjectModel.h"
#include "platform/store/ObjectSet.h"
#include "platform/store/StoreError.h"

namespace platform {

class ManagedObject;
class SQLiteDatabase;
class SQLiteStatement;
class StoreReadOut;

struct StoreOptions {
    // How long a save waits for another connection's lock on the file before it fails.
    int busyTimeoutMilliseconds = 1000;
    // A file that cannot be used is replaced by a new, empty one instead of failing the open: a file that is no
    // database, or that the open, the migration or SQLite's quick check finds damaged, or that an earlier save or
    // read found damaged (it left a note beside the file, see damageNotePath). The damaged file (and its log) is
    // moved aside to "<file>.damaged", replacing an earlier such copy, where readRecordsOfReplacedFile reads
    // what can still be read.
    bool replaceDamagedFile = false;
    // The quick check reads the whole file (about 3 ms for 2 MB, 80 ms for 8 MB): it runs at open only for files up
    // to this size.
    std::uintmax_t quickCheckLimitBytes = 8u << 20;
};

// Connects a model to one SQLite file. Its contexts' loads and saves run on the main thread only (checked in debug
// builds), as its contexts do.
//
// File layout: one table per (non-abstract) entity, named like the entity, holding the entity's stored
// attributes and inherited ones as columns named like the attributes, each to-one relationship as a column
// holding the destination's key, and the record key "_pk" (unique across the whole store, so that a key
// finds a record of any entity). A to-many relationship whose inverse is a to-one lives in that to-one's
// column, with the member's place in the list in a column "<to-one>.position" beside it. Any other to-many
// relationship (many-to-many, or one without an inverse) has its own table "<Entity>.<relationship>"
// (owner, position, target) that keeps its order. Both sides of a relationship are written, and reading
// completes any side that a migration has just added. "_metadata" holds the model name, its version hash,
// the store identifier, the file layout and the next key.
//
// Opening migrates in place when the model's version hash or the file layout differs from the file's: missing
// tables and columns are added (existing rows keep their values; a new column reads as none, or as the
// attribute's default value when it has one). Columns the model no longer has are left alone. A file of the
// earlier layout, which kept every to-many relationship in its own table, has those of a to-one inverse moved
// into the members' columns.
class PersistentStoreCoordinator : public Object {
public:
    static std::shared_ptr<PersistentStoreCoordinator> create(std::shared_ptr<ManagedObjectModel> model);
    ~PersistentStoreCoordinator() override;

    const std::shared_ptr<ManagedObjectModel>& managedObjectModel() const { return model_; }

    // Opens (or creates) the store file and migrates it when needed. On failure answers false, fills
    // `error` and leaves the coordinator without a store. One store per coordinator.
    bool addSQLiteStore(const std::filesystem::path& path, StoreError* error = nullptr, StoreOptions options = {});

    bool hasStore() const { return database_ != nullptr; }
    const std::filesystem::path& storePath() const { return path_; }
    const std::string& storeIdentifier() const { return storeIdentifier_; }
    // Write transactions committed on the file since it was opened (a save is one transaction).
    long long committedTransactionCount() const;
    // Copies the whole write-ahead log into the file and empties the log, so that nothing deleted by the saves so
    // far stays in it. Answers whether that was done (false without a store, or while another connection reads).
    bool checkpointLog();
    // Prepares the statements a save writes rows with (each table's insert, update and delete, the lists' rows,
    // the transaction's own), which are otherwise parsed at their first save: for a time when nothing waits, ahead
    // of a burst of saves. Writes nothing.
    void prepareSaveStatements();

    // Where a damaged store file is kept after it was replaced, and the note an operation leaves when it finds the
    // file damaged (the next open with replaceDamagedFile replaces it).
    static std::filesystem::path damagedCopyPath(const std::filesystem::path& storeFile);
    static std::filesystem::path damageNotePath(const std::filesystem::path& storeFile);
    // The note beside a damaged copy whose records are still to be read out and saved, or whose replacement is still
    // to be settled: a start stopped before then (killed, crashed) hands the copy out again at the next open, up to
    // three times.
    static std::filesystem::path unreadNotePath(const std::filesystem::path& storeFile);
    // Set when this open replaced a damaged file (replaceDamagedFile): the copy it was moved to, and why.
    const std::optional<std::filesystem::path>& replacedFile() const { return replacedFile_; }
    const std::string& replacementReason() const { return replacementReason_; }
    // The records of an entity (not of its sub-entities) that can still be read out of the replaced file, at most
    // `maximumRecords`, in key order: each a dictionary of the entity's stored attributes by name (relationships
    // are not read). The file is read as outside input (see StoreReadOut): all reads of one replaced file share
    // one budget of work. Rows on a damaged page are skipped: the rows before it and those after it are read.
    // Empty without a replaced file, and once its records were saved (readOutDone).
    std::vector<Value> readRecordsOfReplacedFile(const std::string& entityName,
                                                 std::size_t maximumRecords = kReadOutRecordLimit) const;
    static constexpr std::size_t kReadOutRecordLimit = 10000;
    // The records read out of the replaced file are being saved: the next save that writes changes also marks the
    // read-out done, in its transaction, and the copy is not read out again. finishReadOut marks it done at once
    // when no save did (nothing was read); call it after that save succeeded (KillPoint "<file name>
    // records-saved" once the mark is in the file).
    void finishReadOutWithNextSave();
    bool finishReadOut();
    // Whether the replaced file's records were saved: in this run, or by an earlier start whose replacement was not
    // settled (the file is handed out as replaced again, and nothing is read out of it twice).
    bool readOutDone() const { return readOutDone_; }
    // With the mark, the replacement is settled: the copy's note goes and a later open uses the file as it is.
    // Unless the store's owner keeps the replacement open, for what it has to do after the read-out (such as
    // logging the person in again): the note then stays until settleReplacement, and an open before then answers
    // the file replaced again (replacedFile, with readOutDone). settleReplacement does nothing before the mark.
    void keepReplacementOpen() { keepsReplacementOpen_ = true; }
    bool keepsReplacementOpen() const { return keepsReplacementOpen_; }
    void settleReplacement();
    // Caps the store file at its present size: a save that needs more room fails as on a full disk (SQLITE_FULL),
    // until the cap is lifted (false). For tests of a full disk.
    void limitFileGrowth(bool limited);
    // Every save, once its changes are written into the transaction, fails with the engine's result `code`
    // (SQLITE_FULL as on a full disk, SQLITE_CORRUPT as on a damaged file) and is rolled back, until set back to 0.
    // For tests of what a failed save leads to.
    void failSavesWith(int code) { failingSaveCode_ = code; }

private:
    friend class ManagedObjectContext;

    struct Table {
        const EntityDescription* entity = nullptr;
        std::vector<const AttributeDescription*> attributes;  // stored ones, in column order
        std::vector<const RelationshipDescription*> toOnes;   // after the attributes
        // The to-ones whose inverse is a to-many: each has a position column, after the to-ones.
        std::vector<const RelationshipDescription*> placed;
        std::vector<std::string> positionSQL;  // per placed to-one: sets a member's position alone
        // The to-many relationships kept in tables of their own, with the statements that clear an owner's list,
        // add one member and count an owner's rows with its last place (their text made once, not for every row).
        struct List {
            const RelationshipDescription* relationship = nullptr;
            std::string clearSQL, insertSQL, rowsSQL;
            std::string batchInsertSQL;  // kListBatch rows in one statement
        };
        std::vector<List> lists;
        const List* list(const RelationshipDescription& r) const {
            for (auto& l : lists)
                if (l.relationship == &r) return &l;
            return nullptr;
        }
        std::string insertSQL, updateSQL, deleteSQL, selectSQL;
        // The row statements, prepared on first use and kept by the connection (not looked up by their text
        // for every row); cleared when the connection is replaced.
        mutable SQLiteStatement* insertStatement = nullptr;
        mutable SQLiteStatement* updateStatement = nullptr;
        mutable SQLiteStatement* deleteStatement = nullptr;
        // Inserts of several rows in one statement, largest first: kInsertBatches[i] rows each (none when a
        // statement would take more parameters than every engine version allows).
        std::string batchInsertSQL[2];
        mutable SQLiteStatement* batchInsertStatement[2] = {nullptr, nullptr};
    };
    static constexpr std::size_t kInsertBatches[2] = {16, 4};
    static constexpr std::size_t kListBatch = 16;
    struct SaveChanges {
        std::vector<ManagedObject*> inserted, updated, deleted;
    };

    explicit PersistentStoreCoordinator(std::shared_ptr<ManagedObjectModel> model);

    // Opens the file, checks it when asked, and migrates it; on failure the coordinator is left without a store.
    bool openFile(const std::filesystem::path& path, bool check, StoreError* error);
    void closeFile();
    // The file at path_ cannot be used (`failure`): it goes aside (or, made from a copy still to be read out, it
    // goes) and a new file takes its place. See StoreRecovery.
    bool replaceDamagedFile(const StoreError& failure, bool unread, StoreError* error);
    // Checks what SQLite does not: every key in one record only. False with `error` (SQLITE_CORRUPT) otherwise.
    bool checkRecords(StoreError* error);
    // Whether the file is one this connection made and nothing has been written to since: no table holds a row.
    bool holdsNoRecords();
    // At an open that found a damaged copy still to be read out: hands it out again (replacedFile) unless its
    // records were saved, or it was handed out often enough.
    void resumeReadOut();
    void readOutCommitted();
    // Leaves the damage note when the error says the file is damaged (see StoreOptions::replaceDamagedFile).
    void noteDamage(const StoreError& error) const;

    void prepareTables();
    bool migrate(StoreError* error);
    bool readMetadata(std::map<std::string, std::string>& metadata);
    bool writeMetadata(const std::string& key, const std::string& value);
    // `tableNames`: the tables the file has (those of an earlier layout among them).
    bool moveIntoMembers(const RelationshipDescription& r, const std::set<std::string>& tableNames);
    bool ensureWritable();
    // A table's kept statement (see Table), prepared when missing, reset for a new row; null on error.
    SQLiteStatement* rowStatement(SQLiteStatement*& kept, const std::string& sql, bool clearBindings);

    // Every record of the file as a new object (not yet registered in a context), in key order.
    bool loadObjects(std::vector<std::shared_ptr<ManagedObject>>& objects, StoreError* error);
    // The steps of a load (PersistentStoreCoordinatorLoading.cpp): the tables' rows into objects, with the
    // relationships kept in the rows linked; the lists kept in tables of their own; the inverse sides the file lacks.
    struct Loading;
    bool readRecords(Loading& loading);
    bool readRecord(const EntityDescription& entity, const Table& table, const SQLiteStatement& row, Loading& loading);
    void linkToOnes(Loading& loading);
    void linkMembers(Loading& loading);
    bool readJoinTables(Loading& loading);
    static void completeInverses(const std::vector<std::shared_ptr<ManagedObject>>& objects);
    // Writes the changes in one transaction. On success each inserted object's `newKey_` holds the key it was given.
    bool saveChanges(const SaveChanges& changes, StoreError* error);
    bool writeChanges(const SaveChanges& changes);
    bool deleteRows(const SaveChanges& changes);
    bool writeRow(const Table& table, const ManagedObject& object, std::int64_t key, bool insert);
    // Binds the row of `object` from parameter `index` on (an insert's: the key first; an update's: the key last);
    // answers the index after it.
    int bindRow(SQLiteStatement& s, int index, const Table& table, const ManagedObject& object, std::int64_t key,
                bool insert);
    // The rows of the objects a save inserts, a table's rows together in statements of several rows.
    bool insertRows(const std::vector<ManagedObject*>& inserted);
    // Whether the row of an updated object would hold anything else than it holds: a value or a to-one changed.
    static bool rowChanged(const Table& table, const ManagedObject& object);
    // How many rows the owner `key` has in the list's table when they hold places 0 to that number - 1 (else a
    // number no list reaches); none on error. What this coordinator's saves left is known without reading the file.
    std::optional<std::size_t> rowsOf(const Table::List& list, std::int64_t key);
    // Writes the list's rows from member `from` on (the rows before it are kept as they are, unless `clearFirst`): they
    // go in with the save's other rows of lists (writeListRows).
    // `placed`: the file held the rows before `from` at places 0 to `from` - 1 (cleared ones too); the rows the
    // list then holds are noted for rowsOf once the save commits.
    bool writeToMany(const ManagedObject& object, const Table::List& list, std::int64_t key, bool clearFirst,
                     std::size_t from = 0, bool placed = false);
    // Writes the lists' rows writeToMany left, each list's rows in the order they came, several in a statement.
    bool writeListRows();
    // The key a record of `o` has or is given by the write in progress; none for an object without a record.
    std::optional<std::int64_t> keyOf(const ManagedObject* o) const;
    // The place of `member` in its owner's list through the to-one `placed`; none without an owner.
    std::optional<std::int64_t> positionOf(const ManagedObject& member, const RelationshipDescription& placed);
    // Writes the positions of the owner's members that this save writes no row for.
    bool writePositions(const ManagedObject& owner, const RelationshipDescription& r, const ObjectSet& written);

    std::shared_ptr<ManagedObjectModel> model_;
    std::unique_ptr<SQLiteDatabase> database_;
    std::filesystem::path path_;
    StoreOptions options_;
    std::string storeIdentifier_;
    std::optional<std::filesystem::path> replacedFile_;
    std::string replacementReason_;
    int failingSaveCode_ = 0;
    mutable std::unique_ptr<StoreReadOut> readOut_;
    bool finishingReadOut_ = false;
    bool readOutDone_ = false;  // the file's mark that a damaged copy's records were saved into it
    bool keepsReplacementOpen_ = false;
    std::int64_t nextKey_ = 1;
    // A file this connection made: its change count and the file's data version when every table stood empty
    // (nothing to read while both hold).
    std::optional<std::pair<std::int64_t, std::int64_t>> emptyAt_;
    long long previousCommits_ = 0;  // commits of connections replaced by a reopen
    std::map<const EntityDescription*, Table> tables_;
    // The write in progress: the mark its new keys and members' places carry in the objects (unique in the process).
    std::uint64_t writeMark_ = 0;
    // The rows of owners' lists as the saves of this connection left them in the file, each at places 0 to the
    // number - 1, by list and owner key (rowsOf's answer); and what the save in progress writes, null for a list
    // it leaves unknown (taken in when the save commits). Forgotten with the connection.
    using ListOwner = std::pair<const Table::List*, std::int64_t>;
    std::map<ListOwner, std::size_t> listRows_;
    // How many rows each table holds, as this connection knows it: counted when the file is read whole (or made
    // empty) and kept by its own saves. It holds while the connection's change count is the one noted (nothing
    // else wrote through it) and the file's data version too (no other connection committed), so that a save that
    // deletes a table's every record needs no count of its rows. Forgotten with the connection.
    struct KnownRows {
        std::int64_t totalChanges = 0, dataVersion = 0;
        std::unordered_map<const Table*, std::int64_t> rows;
    };
    std::optional<KnownRows> knownRows_;
    // During a save that began with the counts known: the rows it adds to (or takes from) each table it changes.
    std::optional<std::unordered_map<const Table*, std::int64_t>> rowDeltas_;
    bool dataVersionChecked_ = false;  // during a save: knownRowsOf checked the file's data version
    // Notes the row counts of the tables as they stand now (just read whole or made empty).
    void noteKnownRows(std::unordered_map<const Table*, std::int64_t> rows);
    // The table's row count, when it is known to be that of the file (see knownRows_).
    std::optional<std::int64_t> knownRowsOf(const Table& table);
    std::map<ListOwner, std::optional<std::size_t>> listRowsWritten_;
    // During a save: the rows (owner, position, target) of each list still to be written, lists in the order of
    // their first row.
    std::vector<std::pair<const Table::List*, std::vector<std::array<std::int64_t, 3>>>> listRowsToWrite_;
    // During a save, by to-many relationship: the owners whose members' places were noted so far.
    std::unordered_map<const RelationshipDescription*, ObjectSet> places_;
};

}  // namespace platform
