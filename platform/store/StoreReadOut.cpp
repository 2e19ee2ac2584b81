#include "platform/store/StoreReadOut.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <functional>

#include "platform/foundation/Log.h"
#include "platform/store/AttributeValues.h"
#include "platform/store/PageTable.h"
#include "platform/store/SQLiteDatabase.h"
#include "platform/store/SQLiteStatement.h"
#include "platform/store/StoreRecovery.h"
#include "sqlite3recover.h"

namespace platform {

namespace {

constexpr const char* kRecordKeyColumn = "_pk";
// A file cut short is read through a copy whose header gives the pages that are there, for files up to this size.
constexpr std::uintmax_t kCutCopyLimitBytes = 64u << 20;

std::int64_t threadWorkNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

std::string readOutName(const std::string& name) { return SQLiteDatabase::quoteIdentifier(name); }

Value readOutValue(sqlite3_stmt* s, int column, const AttributeDescription& a) {
    Value raw;
    switch (sqlite3_column_type(s, column)) {
        case SQLITE_NULL: return nullptr;
        case SQLITE_INTEGER: raw = static_cast<std::int64_t>(sqlite3_column_int64(s, column)); break;
        case SQLITE_FLOAT: raw = sqlite3_column_double(s, column); break;
        case SQLITE_TEXT: {
            auto text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
            raw = std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(s, column)));
            break;
        }
        default: {
            auto bytes = static_cast<const char*>(sqlite3_column_blob(s, column));
            raw = attributevalues::binaryOf(
                std::string(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(s, column))));
            break;
        }
    }
    if (a.type == AttributeType::Transformable) {
        if (!raw.is_binary()) return raw;
        auto decoded = Value::from_cbor(raw.get_binary(), true, false);
        return decoded.is_discarded() ? Value() : decoded;
    }
    return attributevalues::normalized(a.type, raw);
}

// Whether running the statement needs temporary storage (a sort, a temporary table or an automatic index): such a
// plan is not run on a hostile file.
bool needsTemporaryStorage(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* explain = nullptr;
    if (sqlite3_prepare_v2(db, ("EXPLAIN " + sql).c_str(), -1, &explain, nullptr) != SQLITE_OK) {
        sqlite3_finalize(explain);
        return true;
    }
    bool needs = false;
    int rc;
    while (!needs && (rc = sqlite3_step(explain)) == SQLITE_ROW) {
        auto op = reinterpret_cast<const char*>(sqlite3_column_text(explain, 1));
        const std::string opcode = op ? op : "";
        needs =
            opcode == "SorterOpen" || opcode == "OpenEphemeral" || opcode == "OpenAutoindex" || opcode == "OpenPseudo";
    }
    sqlite3_finalize(explain);
    return needs;
}

// A copy of `file` beside it (named with `suffix`) with `bytes` written at `offset`; none when it cannot be made.
std::optional<std::filesystem::path> patchedCopy(const std::filesystem::path& file, const char* suffix, off_t offset,
                                                 const unsigned char* bytes, std::size_t length) {
    std::error_code ec;
    auto copy = file;
    copy += suffix;
    std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return std::nullopt;
    std::filesystem::permissions(copy, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, ec);
    int out = ::open(copy.c_str(), O_WRONLY | O_CLOEXEC);
    const bool patched = out >= 0 && ::pwrite(out, bytes, length, offset) == static_cast<ssize_t>(length);
    if (out >= 0) ::close(out);
    if (!patched) {
        std::filesystem::remove(copy, ec);
        return std::nullopt;
    }
    return copy;
}

// A file cut short still says in its header how many pages it had, and SQLite then refuses all of it. A copy
// whose header gives the pages that are there reads up to the cut. None when the file is not cut short.
std::optional<std::filesystem::path> copyWithPagesThatAreThere(const std::filesystem::path& file) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size < 100 || size > kCutCopyLimitBytes) return std::nullopt;
    unsigned char header[100];
    int in = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return std::nullopt;
    const bool headerRead = ::pread(in, header, sizeof header, 0) == static_cast<ssize_t>(sizeof header);
    ::close(in);
    if (!headerRead) return std::nullopt;
    unsigned pageSize = (header[16] << 8) | header[17];
    if (pageSize == 1) pageSize = 65536;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0) return std::nullopt;
    const std::uint32_t stated =
        (std::uint32_t(header[28]) << 24) | (header[29] << 16) | (header[30] << 8) | header[31];
    const auto there = static_cast<std::uint32_t>(size / pageSize);
    if (there == 0 || stated <= there) return std::nullopt;
    unsigned char count[4];
    for (int i = 0; i < 4; ++i) count[i] = static_cast<unsigned char>((there >> (8 * (3 - i))) & 0xff);
    return patchedCopy(file, ".reading", 28, count, sizeof count);
}

// What the recovery extension hands over while it reads a file's pages: the statements that make the table asked
// for and insert its rows run in a database of their own; every other statement is refused there.
struct Collecting {
    sqlite3* db = nullptr;
    std::string table;
    std::size_t rows = 0, maximumRows = 0;
    std::function<bool()> over;
};

int authorizeCollecting(void* context, int action, const char* a, const char*, const char*, const char*) {
    auto& c = *static_cast<Collecting*>(context);
    const std::string name = a ? a : "";
    switch (action) {
        case SQLITE_CREATE_TABLE: return name == c.table ? SQLITE_OK : SQLITE_DENY;
        // Making a table writes its row of the schema (which defensive mode keeps any other statement from).
        case SQLITE_INSERT: return name == c.table || name == "sqlite_master" ? SQLITE_OK : SQLITE_DENY;
        case SQLITE_UPDATE: return name == "sqlite_master" ? SQLITE_OK : SQLITE_DENY;
        case SQLITE_TRANSACTION:
        case SQLITE_READ:
        case SQLITE_SELECT: return SQLITE_OK;
        default: return SQLITE_DENY;
    }
}

int collect(void* context, const char* sql) {
    auto& c = *static_cast<Collecting*>(context);
    if (c.over() || c.rows >= c.maximumRows) return 1;  // ends the recovery
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(c.db, sql, -1, &statement, nullptr) == SQLITE_OK) {
        const int before = sqlite3_total_changes(c.db);
        if (sqlite3_step(statement) == SQLITE_DONE && sqlite3_stmt_readonly(statement) == 0 &&
            sqlite3_total_changes(c.db) > before && std::strncmp(sql, "INSERT", 6) == 0)
            ++c.rows;
    }
    sqlite3_finalize(statement);
    return 0;
}

}  // namespace

// The work of one read: the budget's clock runs from its start, and what it used is added at its end.
struct StoreReadOut::Work {
    StoreReadOut& owner;
    std::int64_t started = threadWorkNanoseconds();
    explicit Work(StoreReadOut& o) : owner(o) {}
    ~Work() { owner.spent_ += threadWorkNanoseconds() - started; }
    bool over() const { return owner.spent_ + (threadWorkNanoseconds() - started) >= kWorkBudgetNanoseconds; }
};

namespace {
thread_local const void* currentWork = nullptr;
}

StoreReadOut::StoreReadOut(std::filesystem::path file) : file_(std::move(file)) {}

StoreReadOut::~StoreReadOut() = default;

sqlite3* StoreReadOut::openHostile(const std::filesystem::path& file, bool made) {
    // Read-only where SQLite allows it (a file in log mode without its shared-memory file needs to write one).
    for (int flags :
         {made ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY, SQLITE_OPEN_READWRITE}) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(file.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(db);
            continue;
        }
        // As SQLite's guidance for database files from outside asks: nothing of the file's own SQL runs.
        sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_FKEY, 0, nullptr);
        sqlite3_limit(db, SQLITE_LIMIT_LENGTH, kValueLimitBytes);
        sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, 100'000);
        sqlite3_limit(db, SQLITE_LIMIT_COLUMN, 500);
        sqlite3_limit(db, SQLITE_LIMIT_EXPR_DEPTH, 100);
        sqlite3_limit(db, SQLITE_LIMIT_COMPOUND_SELECT, 3);
        sqlite3_limit(db, SQLITE_LIMIT_VDBE_OP, 25'000);
        sqlite3_limit(db, SQLITE_LIMIT_FUNCTION_ARG, 8);
        sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
        sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 100);
        sqlite3_limit(db, SQLITE_LIMIT_VARIABLE_NUMBER, 10);
        sqlite3_limit(db, SQLITE_LIMIT_TRIGGER_DEPTH, 1);
        sqlite3_exec(db, "PRAGMA temp_store = MEMORY; PRAGMA cache_size = -2048; PRAGMA mmap_size = 0", nullptr,
                     nullptr, nullptr);
        // The budget: every thousand steps of the engine (reading the schema included) look at the work spent.
        sqlite3_progress_handler(
            db, 1000, [](void*) { return currentWork && static_cast<const Work*>(currentWork)->over() ? 1 : 0; },
            nullptr);
        return db;
    }
    return nullptr;
}

StoreReadOut::TableRead StoreReadOut::readTable(sqlite3* db, const EntityDescription& entity,
                                                std::size_t maximumRecords, std::map<std::int64_t, Value>& read) {
    // The entity's table as the application makes it: a plain table (not a view, nor a virtual table).
    {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT type, rootpage, sql FROM main.sqlite_schema WHERE name = ?1", -1, &raw,
                               nullptr) != SQLITE_OK) {
            sqlite3_finalize(raw);
            return TableRead::Unreadable;
        }
        SQLiteStatement s(db, raw);
        s.bindText(1, entity.name());
        const int rc = s.step();
        if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? TableRead::Absent : TableRead::Unreadable;
        const auto sql = s.columnText(2);
        if (s.columnText(0) != "table" || s.columnInteger(1) <= 0 || sql.compare(0, 13, "CREATE TABLE ") != 0)
            return TableRead::Absent;
    }
    // The entity's stored columns that the table has as plain columns (a generated one would compute the file's
    // own expression).
    std::vector<const AttributeDescription*> columns;
    bool hasKey = false;
    {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT name, hidden FROM pragma_table_xinfo(?1, 'main')", -1, &raw, nullptr) !=
            SQLITE_OK) {
            sqlite3_finalize(raw);
            return TableRead::Unreadable;
        }
        SQLiteStatement s(db, raw);
        s.bindText(1, entity.name());
        while (s.step() == SQLITE_ROW) {
            if (s.columnInteger(1) != 0) continue;
            const auto name = s.columnText(0);
            if (name == kRecordKeyColumn) hasKey = true;
            else if (auto* a = entity.attribute(name);
                     a && !a->transient && std::find(columns.begin(), columns.end(), a) == columns.end())
                columns.push_back(a);
        }
    }
    if (!hasKey) return TableRead::Absent;
    std::string select = "SELECT " + readOutName(kRecordKeyColumn);
    for (auto* a : columns) select += ", " + readOutName(a->name);
    select += " FROM main." + readOutName(entity.name()) + " ORDER BY rowid ";
    bool any = false;
    // In key order up to a damaged page, then from the other end back to it.
    for (const char* order : {"ASC", "DESC"}) {
        const std::string sql = select + order;
        const auto result = any ? TableRead::Read : TableRead::Absent;
        if (needsTemporaryStorage(db, sql)) return result;
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
            sqlite3_finalize(raw);
            return result;
        }
        any = true;
        SQLiteStatement s(db, raw);
        int rc = SQLITE_DONE;
        while (read.size() < maximumRecords && (rc = s.step()) == SQLITE_ROW) {
            if (s.columnType(0) != SQLITE_INTEGER) continue;
            const auto key = s.columnInteger(0);
            if (read.count(key)) break;  // met the rows read from the other end
            Value record = Value::object();
            for (std::size_t c = 0; c < columns.size(); ++c) {
                auto value = readOutValue(raw, static_cast<int>(c) + 1, *columns[c]);
                if (!value.is_null()) record[columns[c]->name] = std::move(value);
            }
            read.emplace(key, std::move(record));
        }
        if (read.size() >= maximumRecords || rc == SQLITE_DONE) break;
        if ((rc & 0xff) == SQLITE_INTERRUPT) break;  // the budget is spent
    }
    return any ? TableRead::Read : TableRead::Absent;
}

std::vector<Value> StoreReadOut::read(const EntityDescription& entity, std::size_t maximumRecords) {
    std::vector<Value> records;
    if (budgetSpent() || maximumRecords == 0) return records;
    Work work(*this);
    currentWork = &work;
    struct Done {
        ~Done() { currentWork = nullptr; }
    } done;
    std::map<std::int64_t, Value> read;
    auto outcome = TableRead::Unreadable;
    if (sqlite3* db = openHostile(file_)) {
        outcome = readTable(db, entity, maximumRecords, read);
        sqlite3_close_v2(db);
    }
    if (outcome == TableRead::Unreadable && !work.over()) {
        if (auto copy = copyWithPagesThatAreThere(file_)) {
            if (sqlite3* cut = openHostile(*copy)) {
                outcome = readTable(cut, entity, maximumRecords, read);
                sqlite3_close_v2(cut);
            }
            StoreRecovery::removeFileAndCompanions(*copy);
        }
    }
    if (outcome == TableRead::Unreadable && !work.over()) {
        // SQLite cannot read the file's schema (its header or schema pages damaged): the rows come from the
        // table's own pages.
        if (sqlite3* pages = recoverFromPages(entity.name(), maximumRecords)) {
            const auto before = read.size();
            readTable(pages, entity, maximumRecords, read);
            sqlite3_close_v2(pages);
            if (read.size() > before)
                Log::info("Store: " + std::to_string(read.size() - before) + " records of " + entity.name() +
                          " came back from the pages of " + file_.filename().string());
        }
    }
    if (work.over())
        Log::error("Store: reading out " + file_.filename().string() + " took its whole budget; " +
                   std::to_string(read.size()) + " records of " + entity.name() + " were read");
    records.reserve(read.size());
    for (auto& [key, record] : read) records.push_back(std::move(record));
    return records;
}

sqlite3* StoreReadOut::recoverFromPages(const std::string& table, std::size_t maximumRecords) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file_, ec);
    if (ec || size < 512 || size > kPageFileLimitBytes) return nullptr;
    // The extension mends the header it reads, but keeps the file format's version bytes, which when damaged make
    // SQLite refuse the file: it reads a copy whose versions are those of a file without a log.
    static const unsigned char kVersions[] = {1, 1};
    const auto copy = patchedCopy(file_, ".recovering", 18, kVersions, sizeof kVersions);
    if (!copy) return nullptr;
    struct RemoveCopy {
        std::filesystem::path file;
        ~RemoveCopy() { StoreRecovery::removeFileAndCompanions(file); }
    } removeCopy{*copy};
    sqlite3* input = nullptr;
    if (sqlite3_open_v2(copy->c_str(), &input, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK ||
        !registerPageTable(input)) {
        sqlite3_close_v2(input);
        return nullptr;
    }
    sqlite3_progress_handler(
        input, 1000, [](void*) { return currentWork && static_cast<const Work*>(currentWork)->over() ? 1 : 0; },
        nullptr);
    Collecting collecting;
    collecting.table = table;
    collecting.maximumRows = maximumRecords;
    const auto* work = static_cast<const Work*>(currentWork);
    collecting.over = [work] { return work && work->over(); };
    collecting.db = openHostile(":memory:", true);
    if (!collecting.db) {
        sqlite3_close_v2(input);
        return nullptr;
    }
    sqlite3_set_authorizer(collecting.db, authorizeCollecting, &collecting);
    if (sqlite3_recover* recovery = sqlite3_recover_init_sql(input, "main", collect, &collecting)) {
        while (sqlite3_recover_step(recovery) == SQLITE_OK && !collecting.over() &&
               collecting.rows < collecting.maximumRows) {}
        sqlite3_recover_finish(recovery);
    }
    sqlite3_close_v2(input);
    sqlite3_set_authorizer(collecting.db, nullptr, nullptr);
    sqlite3_exec(collecting.db, "COMMIT", nullptr, nullptr, nullptr);  // when the recovery ended in its transaction
    if (collecting.rows == 0) {
        sqlite3_close_v2(collecting.db);
        return nullptr;
    }
    return collecting.db;
}

}  // namespace platform
