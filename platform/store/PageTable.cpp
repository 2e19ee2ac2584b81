/*
 * Implements a read-only SQLite virtual table with one row per page of a database file. SQLite has
 * bestIndex choose a plan, passes that plan and its arguments to filter, which finds the file and
 * sets the page range, then repeats eof, column and next. Page bytes come from the file's own
 * xRead, so content still in a write-ahead log is not seen. Each cursor keeps its own file
 * pointer, range and buffer.
 */
#include "platform/store/PageTable.h"

#include <sqlite3.h>

#include <cstring>
#include <string>
#include <vector>

namespace platform {

namespace {

// These follow the order of the columns declared in connect; SQLite passes them as iColumn and as
// the index given to column.
enum Column { kPageNumber = 0, kData = 1, kSchema = 2 };
// Bits of idxNum, by which bestIndex tells filter which arguments it will receive.
enum Plan { kSchemaGiven = 1, kPageGiven = 2 };

// SQLite only sees the address of base, which is cast back to the whole cursor, so base has to
// stay the first member. The range runs from page to last inclusive; the initial 1 and 0 make it
// empty.
struct Cursor {
    sqlite3_vtab_cursor base{};
    sqlite3* db = nullptr;
    sqlite3_file* file = nullptr;
    sqlite3_int64 page = 1, last = 0;
    int pageSize = 0;
    std::vector<unsigned char> data;
};

// As in Cursor, base stays first because the pointer SQLite holds is cast back to Table.
struct Table {
    sqlite3_vtab base{};
    sqlite3* db = nullptr;
};

// A number the connection answers for "PRAGMA <schema>.<name>"; -1 on error.
sqlite3_int64 pragmaNumber(sqlite3* db, const std::string& schema, const char* name) {
    char* sql = sqlite3_mprintf("PRAGMA %Q.%s", schema.c_str(), name);
    sqlite3_stmt* statement = nullptr;
    sqlite3_int64 value = -1;
    if (sql && sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    // Both calls accept null, so this also cleans up after a failed allocation or prepare.
    sqlite3_finalize(statement);
    sqlite3_free(sql);
    return value;
}

int connect(sqlite3* db, void*, int, const char* const*, sqlite3_vtab** table, char**) {
    // A hidden column is left out of SELECT * and can be given as a table-valued function's
    // argument.
    int rc = sqlite3_declare_vtab(db, "CREATE TABLE x(pgno INTEGER, data BLOB, schema HIDDEN)");
    if (rc != SQLITE_OK) return rc;
    auto* made = new Table;
    made->db = db;
    *table = &made->base;
    return SQLITE_OK;
}

int disconnect(sqlite3_vtab* table) {
    delete reinterpret_cast<Table*>(table);
    return SQLITE_OK;
}

int bestIndex(sqlite3_vtab*, sqlite3_index_info* info) {
    int schema = -1, page = -1;
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        // SQLite offers unusable constraints too, whose values would not be available when filter
        // runs.
        if (!c.usable || c.op != SQLITE_INDEX_CONSTRAINT_EQ) continue;
        if (c.iColumn == kSchema) schema = i;
        else if (c.iColumn == kPageNumber)
            page = i;
    }
    // argvIndex counts from 1, and filter reads the schema before the page. With both given, they
    // arrive as argv[0] and argv[1]; with the page alone, it is argv[0].
    int next = 1;
    info->idxNum = 0;
    if (schema >= 0) {
        info->aConstraintUsage[schema].argvIndex = next++;
        info->aConstraintUsage[schema].omit = 1;
        info->idxNum |= kSchemaGiven;
    }
    if (page >= 0) {
        info->aConstraintUsage[page].argvIndex = next++;
        info->aConstraintUsage[page].omit = 1;
        info->idxNum |= kPageGiven;
        // The low cost against the million of a full scan steers the planner to single-page
        // look-ups, for instance in a join on pgno.
        info->estimatedCost = 1;
        info->estimatedRows = 1;
        info->idxFlags = SQLITE_INDEX_SCAN_UNIQUE;
    } else {
        info->estimatedCost = 1'000'000;
    }
    return SQLITE_OK;
}

int open(sqlite3_vtab* table, sqlite3_vtab_cursor** cursor) {
    auto* made = new Cursor;
    made->db = reinterpret_cast<Table*>(table)->db;
    *cursor = &made->base;
    return SQLITE_OK;
}

int close(sqlite3_vtab_cursor* cursor) {
    delete reinterpret_cast<Cursor*>(cursor);
    return SQLITE_OK;
}

int filter(sqlite3_vtab_cursor* base, int plan, const char*, int argc, sqlite3_value** argv) {
    auto* c = reinterpret_cast<Cursor*>(base);
    // Used when no schema is given or when it is NULL.
    std::string schema = "main";
    int argument = 0;
    if ((plan & kSchemaGiven) && argument < argc) {
        auto text = sqlite3_value_text(argv[argument++]);
        if (text) schema = reinterpret_cast<const char*>(text);
    }
    c->file = nullptr;
    // An unknown schema or a database without an open file gives an empty table, not an error that
    // would fail the query.
    if (sqlite3_file_control(c->db, schema.c_str(), SQLITE_FCNTL_FILE_POINTER, &c->file) != SQLITE_OK || !c->file ||
        !c->file->pMethods) {
        c->file = nullptr;
        c->page = 1;
        c->last = 0;
        return SQLITE_OK;
    }
    const auto pageSize = pragmaNumber(c->db, schema, "page_size");
    const auto pages = pragmaNumber(c->db, schema, "page_count");
    c->pageSize = pageSize >= 512 && pageSize <= 65536 ? static_cast<int>(pageSize) : 0;
    c->page = 1;
    c->last = c->pageSize ? pages : 0;
    if ((plan & kPageGiven) && argument < argc) {
        const auto wanted = sqlite3_value_int64(argv[argument]);
        c->page = wanted;
        if (wanted < 1 || wanted > c->last) c->last = 0;
        else
            c->last = wanted;
    }
    return SQLITE_OK;
}

int next(sqlite3_vtab_cursor* base) {
    ++reinterpret_cast<Cursor*>(base)->page;
    return SQLITE_OK;
}

int eof(sqlite3_vtab_cursor* base) {
    auto* c = reinterpret_cast<Cursor*>(base);
    // last is itself a row: a scan of 3 pages ends once page reaches 4.
    return c->page > c->last;
}

int column(sqlite3_vtab_cursor* base, sqlite3_context* context, int index) {
    auto* c = reinterpret_cast<Cursor*>(base);
    switch (index) {
        case kPageNumber: sqlite3_result_int64(context, c->page); break;
        case kData: {
            c->data.assign(static_cast<std::size_t>(c->pageSize), 0);
            // Pages count from 1, so page 3 of 4096 bytes is read at offset 8192.
            const int rc = c->file->pMethods->xRead(c->file, c->data.data(), c->pageSize,
                                                    (c->page - 1) * static_cast<sqlite3_int64>(c->pageSize));
            // A page the file ends in, or one past its end, reads as zeros where the file has no bytes.
            if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) std::memset(c->data.data(), 0, c->data.size());
            // SQLITE_TRANSIENT makes SQLite copy the bytes, since the buffer is overwritten by the
            // next read.
            sqlite3_result_blob(context, c->data.data(), c->pageSize, SQLITE_TRANSIENT);
            break;
        }
        default: sqlite3_result_text(context, "main", -1, SQLITE_STATIC); break;
    }
    return SQLITE_OK;
}

int rowid(sqlite3_vtab_cursor* base, sqlite3_int64* row) {
    *row = reinterpret_cast<Cursor*>(base)->page;
    return SQLITE_OK;
}

// The entries are positional and must keep the order of sqlite3_module. SQLite keeps a pointer to
// this struct, so it must outlive the connections that use it. The null xUpdate is what makes the
// table read-only.
const sqlite3_module kModule = {
    /* iVersion */ 0,
    /* xCreate */ nullptr,  // eponymous only: "sqlite_dbpage" is used without being created
    connect,
    bestIndex,
    disconnect,
    /* xDestroy */ nullptr,
    open,
    close,
    filter,
    next,
    eof,
    column,
    rowid,
    /* xUpdate */ nullptr,
    /* xBegin */ nullptr,
    /* xSync */ nullptr,
    /* xCommit */ nullptr,
    /* xRollback */ nullptr,
    /* xFindFunction */ nullptr,
    /* xRename */ nullptr,
    /* xSavepoint */ nullptr,
    /* xRelease */ nullptr,
    /* xRollbackTo */ nullptr,
    /* xShadowName */ nullptr,
};

}  // namespace

bool registerPageTable(sqlite3* db) {
    // Registration holds for this connection only, so each one that needs the table must be
    // registered.
    return sqlite3_create_module(db, "sqlite_dbpage", &kModule, nullptr) == SQLITE_OK;
}

}  // namespace platform
