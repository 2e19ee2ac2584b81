#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/SQLiteStatement.h"
#include "platform/store/StoreError.h"
#include "platform/store/WALCheckpointer.h"

struct sqlite3;

namespace platform {

// One SQLite connection. SQL texts are built only from identifiers of the C++ model (always quoted with
// quoteIdentifier); every value goes through a bound parameter.
class SQLiteDatabase {
public:
    ~SQLiteDatabase();
    SQLiteDatabase(const SQLiteDatabase&) = delete;
    SQLiteDatabase& operator=(const SQLiteDatabase&) = delete;

    // Opens (creating when missing) the file read-write; a file the process may not write opens read-only.
    // An empty file is written without disk syncs until endCreation (see isCreating).
    static std::unique_ptr<SQLiteDatabase> open(const std::filesystem::path& path, int busyTimeoutMilliseconds,
                                                StoreError* error);

    // The most a connection keeps of the file's pages in memory.
    static constexpr int kPageCacheKiB = 512;

    // Whether the file was empty at open and its first contents are still being written without syncs.
    bool isCreating() const { return creating_; }
    // The file's set-up is written: from now on every commit has the store's usual durability.
    void endCreation();

    // The files SQLite keeps beside a store file while it is in use (its write-ahead log, the log's index and the
    // rollback journal): they belong to the file and move, go and are protected with it.
    static std::vector<std::filesystem::path> companionFiles(const std::filesystem::path& file);

    // "name" with inner quotes doubled.
    static std::string quoteIdentifier(const std::string& name);

    // Runs SQL without parameters (schema statements); false on error, see lastError().
    bool execute(const std::string& sql);
    // A statement prepared once per connection and kept; reset before it is handed out. Null on error.
    // `clearBindings` false keeps the previous use's parameters, for a caller that binds every one again.
    SQLiteStatement* cached(const std::string& sql, bool clearBindings = true);
    // A statement used once. Null on error.
    std::unique_ptr<SQLiteStatement> prepare(const std::string& sql);

    bool isReadOnly() const;
    StoreError lastError() const;
    // Whether an engine result code (extended or primary) says that the file is damaged or is no database.
    static bool isDamage(int code);
    // The error an engine result code stands for (domain "SQLite", the engine's own text).
    static StoreError engineError(int code);
    // The store's own finding that a file is damaged (domain "Store", SQLITE_CORRUPT), and that it is no database
    // (SQLITE_NOTADB): the codes isDamage answers true for.
    static StoreError damagedFile(const std::string& message);
    static StoreError noDatabase(const std::string& message);
    // SQLite's quick check of the whole file (every page of every table read once; indexes not compared with
    // their tables). False with `error` filled (SQLITE_CORRUPT and the first finding) when the file is damaged.
    bool quickCheck(StoreError* error);
    // Pages in the file; 0 when it cannot be read.
    std::int64_t pageCount();
    // Caps the file's size in pages on this connection: a write that would grow it past fails as on a full disk
    // (SQLITE_FULL). For tests of a full disk.
    void setMaximumPageCount(std::int64_t pages);
    // Write transactions committed on this connection (diagnostics: a save is one transaction).
    long long commitCount() const { return commitCount_; }
    // Rows inserted, updated or deleted through this connection since it opened (statements that make tables
    // count none).
    std::int64_t totalChanges() const;
    // Rows the last finished insert, update or delete on this connection changed.
    std::int64_t changes() const;
    // A number that changes whenever another connection has committed to the file (PRAGMA data_version); -1
    // when it cannot be read.
    std::int64_t dataVersion();
    // The log's checkpoints, run off this connection's thread (absent for a file opened read-only).
    WALCheckpointer* checkpointer() const { return checkpointer_.get(); }

private:
    explicit SQLiteDatabase(sqlite3* db) : db_(db) {}

    sqlite3* db_;
    std::map<std::string, std::unique_ptr<SQLiteStatement>> cache_;
    long long commitCount_ = 0;
    bool creating_ = false;
    std::unique_ptr<WALCheckpointer> checkpointer_;
};

}  // namespace platform
