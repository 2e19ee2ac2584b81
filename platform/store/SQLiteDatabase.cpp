#include "platform/store/SQLiteDatabase.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/store/LogWriteBatching.h"

namespace platform {

namespace {
StoreError errorOf(sqlite3* db, int code) {
    return StoreError{"SQLite", code, db ? sqlite3_errmsg(db) : sqlite3_errstr(code)};
}

// Store files hold personal data: for the user only. SQLite gives the journal, -wal and -shm files it creates
// the mode of the database file, so a new database file is made 0600 before SQLite opens it, and an existing
// one (with companions left by an earlier run) loses any group and other permissions; the owner's stay.
void narrowToOwner(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 077) != 0)
        ::chmod(path.c_str(), info.st_mode & 0700);
}

// Before the engine's first use in the process: it keeps no count of the memory it holds. The count (for a soft
// heap limit and memory statistics, neither used here) takes a process-wide lock around every allocation the
// engine makes, and preparing statements allocates a great deal. Once the engine runs the setting can no longer
// change; the count then simply stays on.
void configureEngine() {
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    (void)configured;
}

void makePrivate(const std::filesystem::path& path) {
    if (path.empty() || path == ":memory:") return;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
    narrowToOwner(path);
    for (auto& companion : SQLiteDatabase::companionFiles(path)) narrowToOwner(companion);
}
}  // namespace

SQLiteDatabase::~SQLiteDatabase() {
    cache_.clear();         // statements are finalised before the connection closes
    checkpointer_.reset();  // its connection closes first: this one, the last, checkpoints the whole log
    sqlite3_close_v2(db_);
}

std::unique_ptr<SQLiteDatabase> SQLiteDatabase::open(const std::filesystem::path& path, int busyTimeoutMilliseconds,
                                                     StoreError* error) {
    configureEngine();
    makePrivate(path);
    sqlite3* db = nullptr;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    // A commit's log frames go to the file in one write (LogWriteBatching.h).
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, logWriteBatchingLayer());
    if (rc != SQLITE_OK) {
        if (error) *error = errorOf(db, rc);
        sqlite3_close_v2(db);
        return nullptr;
    }
    makePrivate(path);  // also when SQLite made the file itself (a folder that appeared in between)
    sqlite3_busy_timeout(db, busyTimeoutMilliseconds);
    std::unique_ptr<SQLiteDatabase> database(new SQLiteDatabase(db));
    sqlite3_commit_hook(
        db,
        [](void* self) {
            ++static_cast<SQLiteDatabase*>(self)->commitCount_;
            return 0;
        },
        database.get());
    // Reading the schema here makes a file that is not a database fail at open, not at first use.
    if (!database->execute("SELECT count(*) FROM sqlite_schema")) {
        if (error) *error = database->lastError();
        return nullptr;
    }
    // The store is a cache of the server's data on one device: write-ahead logging keeps a commit to one
    // append to the log, and the NORMAL level syncs the log only at checkpoints. A committed save survives the
    // process being killed at any moment; a power cut may lose the last saves, never the file's consistency.
    // A file opened read-only keeps the mode it has.
    // A new, empty file is set up without waiting for the disk (no syncs, and the switch to the log without a
    // journal file) until endCreation: an empty store lost at a power cut is simply made again at the next start.
    if (!database->isReadOnly()) {
        auto pages = database->prepare("PRAGMA page_count");
        database->creating_ = pages && pages->step() == SQLITE_ROW && pages->columnInteger(0) == 0;
    }
    if (database->creating_) {
        database->execute("PRAGMA synchronous = OFF");
        database->execute("PRAGMA journal_mode = MEMORY");
    }
    if (!database->isReadOnly()) database->execute("PRAGMA journal_mode = WAL");
    if (!database->isReadOnly() && path != ":memory:")
        database->checkpointer_ = std::make_unique<WALCheckpointer>(db, path);
    if (!database->creating_) database->execute("PRAGMA synchronous = NORMAL");
    // The records live in their context once read: the connection's own page cache serves the writes (the pages
    // a save changes and the way down to them), so it is kept small rather than growing with the file.
    database->execute("PRAGMA cache_size = -" + std::to_string(kPageCacheKiB));
    return database;
}

void SQLiteDatabase::endCreation() {
    if (!creating_) return;
    creating_ = false;
    execute("PRAGMA synchronous = NORMAL");
}

std::vector<std::filesystem::path> SQLiteDatabase::companionFiles(const std::filesystem::path& file) {
    std::vector<std::filesystem::path> companions;
    for (const char* suffix : {"-wal", "-shm", "-journal"}) companions.emplace_back(file.string() + suffix);
    return companions;
}

std::string SQLiteDatabase::quoteIdentifier(const std::string& name) {
    std::string quoted;
    quoted.reserve(name.size() + 2);
    quoted += '"';
    for (std::size_t from = 0;;) {
        const auto quote = name.find('"', from);
        if (quote == std::string::npos) {
            quoted.append(name, from, std::string::npos);
            break;
        }
        quoted.append(name, from, quote + 1 - from);  // up to and with the quote, which is doubled
        quoted += '"';
        from = quote + 1;
    }
    quoted += '"';
    return quoted;
}

bool SQLiteDatabase::execute(const std::string& sql) {
    return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

SQLiteStatement* SQLiteDatabase::cached(const std::string& sql, bool clearBindings) {
    auto it = cache_.find(sql);
    if (it != cache_.end()) {
        if (clearBindings) it->second->reset();
        else
            it->second->resetKeepingBindings();
        return it->second.get();
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK)
        return nullptr;
    auto made = std::make_unique<SQLiteStatement>(db_, statement);
    auto raw = made.get();
    cache_.emplace(sql, std::move(made));
    return raw;
}

std::unique_ptr<SQLiteStatement> SQLiteDatabase::prepare(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) return nullptr;
    return std::make_unique<SQLiteStatement>(db_, statement);
}

bool SQLiteDatabase::isDamage(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

StoreError SQLiteDatabase::engineError(int code) { return StoreError{"SQLite", code, sqlite3_errstr(code)}; }

StoreError SQLiteDatabase::damagedFile(const std::string& message) {
    return StoreError{"Store", SQLITE_CORRUPT, message};
}

StoreError SQLiteDatabase::noDatabase(const std::string& message) {
    return StoreError{"Store", SQLITE_NOTADB, message};
}

bool SQLiteDatabase::quickCheck(StoreError* error) {
    auto check = prepare("PRAGMA quick_check(1)");
    if (!check) {
        if (error) *error = lastError();
        return !isDamage(sqlite3_extended_errcode(db_));
    }
    int rc = check->step();
    if (rc == SQLITE_ROW) {
        auto finding = check->columnText(0);
        if (finding == "ok") return true;
        if (error) *error = StoreError{"SQLite", SQLITE_CORRUPT, "quick check: " + finding};
        return false;
    }
    if (error) *error = lastError();
    return !isDamage(rc);
}

std::int64_t SQLiteDatabase::totalChanges() const { return sqlite3_total_changes64(db_); }

std::int64_t SQLiteDatabase::changes() const { return sqlite3_changes64(db_); }

std::int64_t SQLiteDatabase::dataVersion() {
    auto version = prepare("PRAGMA data_version");  // finished when it goes: no read is left open
    return version && version->step() == SQLITE_ROW ? version->columnInteger(0) : -1;
}

std::int64_t SQLiteDatabase::pageCount() {
    auto pages = prepare("PRAGMA page_count");
    return pages && pages->step() == SQLITE_ROW ? pages->columnInteger(0) : 0;
}

void SQLiteDatabase::setMaximumPageCount(std::int64_t pages) {
    execute("PRAGMA max_page_count = " + std::to_string(pages));
}

bool SQLiteDatabase::isReadOnly() const { return sqlite3_db_readonly(db_, "main") == 1; }

StoreError SQLiteDatabase::lastError() const { return errorOf(db_, sqlite3_extended_errcode(db_)); }

}  // namespace platform
