#include "platform/store/SQLiteStatement.h"

#include <sqlite3.h>

namespace platform {

static_assert(SQLiteStatement::kRow == SQLITE_ROW && SQLiteStatement::kDone == SQLITE_DONE);

SQLiteStatement::~SQLiteStatement() { sqlite3_finalize(statement_); }

void SQLiteStatement::bindNull(int index) { sqlite3_bind_null(statement_, index); }
void SQLiteStatement::bindInteger(int index, std::int64_t value) { sqlite3_bind_int64(statement_, index, value); }
void SQLiteStatement::bindDouble(int index, double value) { sqlite3_bind_double(statement_, index, value); }

void SQLiteStatement::bindText(int index, std::string_view text) {
    sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void SQLiteStatement::bindTextKept(int index, std::string_view text) {
    sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

void SQLiteStatement::bindBlob(int index, const void* bytes, std::size_t size) {
    // A zero-length blob is still a blob, not NULL.
    if (size == 0) sqlite3_bind_zeroblob(statement_, index, 0);
    else
        sqlite3_bind_blob64(statement_, index, bytes, size, SQLITE_TRANSIENT);
}

int SQLiteStatement::step() { return sqlite3_step(statement_); }

bool SQLiteStatement::run() {
    int rc = step();
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

void SQLiteStatement::reset() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

void SQLiteStatement::resetKeepingBindings() { sqlite3_reset(statement_); }

int SQLiteStatement::columnCount() const { return sqlite3_column_count(statement_); }
int SQLiteStatement::columnType(int column) const { return sqlite3_column_type(statement_, column); }
bool SQLiteStatement::isNull(int column) const { return columnType(column) == SQLITE_NULL; }
std::int64_t SQLiteStatement::columnInteger(int column) const { return sqlite3_column_int64(statement_, column); }
double SQLiteStatement::columnDouble(int column) const { return sqlite3_column_double(statement_, column); }

std::string SQLiteStatement::columnText(int column) const {
    auto text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    int size = sqlite3_column_bytes(statement_, column);
    return text ? std::string(text, static_cast<std::size_t>(size)) : std::string();
}

std::string SQLiteStatement::columnBlob(int column) const {
    auto bytes = static_cast<const char*>(sqlite3_column_blob(statement_, column));
    int size = sqlite3_column_bytes(statement_, column);
    return bytes ? std::string(bytes, static_cast<std::size_t>(size)) : std::string();
}

}  // namespace platform
