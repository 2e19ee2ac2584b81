#include "platform/store/SQLiteStatement.h"

#include <sqlite3.h>

#include <cstring>

namespace platform {

static_assert(SQLiteStatement::kRow == SQLITE_ROW && SQLiteStatement::kDone == SQLITE_DONE);

SQLiteStatement::SQLiteStatement(sqlite3* db, sqlite3_stmt* statement)
    : db_(db), statement_(statement), parameters_(static_cast<std::size_t>(sqlite3_bind_parameter_count(statement))) {}

SQLiteStatement::~SQLiteStatement() { sqlite3_finalize(statement_); }

void SQLiteStatement::bindNull(int index) {
    auto p = parameter(index);
    if (p && p->kind == Parameter::Null) return;
    if (p) p->kind = Parameter::Null;
    sqlite3_bind_null(statement_, index);
}

bool SQLiteStatement::holdsAlready(int index, Parameter::Kind kind, std::int64_t number) {
    auto p = parameter(index);
    if (!p) return false;
    if (p->kind == kind && p->number == number) return true;
    p->kind = kind;
    p->number = number;
    return false;
}

void SQLiteStatement::bindInteger(int index, std::int64_t value) {
    if (!holdsAlready(index, Parameter::Integer, value)) sqlite3_bind_int64(statement_, index, value);
}

void SQLiteStatement::bindDouble(int index, double value) {
    // Compared by their bits: 0.0 and -0.0 are told apart, and a NaN is bound again as it was.
    std::int64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    if (!holdsAlready(index, Parameter::Double, bits)) sqlite3_bind_double(statement_, index, value);
}

void SQLiteStatement::bindText(int index, std::string_view text) { bindTextOf(index, text, false); }

void SQLiteStatement::bindTextKept(int index, std::string_view text) { bindTextOf(index, text, true); }

void SQLiteStatement::bindTextOf(int index, std::string_view text, bool kept) {
    auto p = parameter(index);
    const auto size = text.size();
    if (p && size <= kShortText) {
        if (p->kind == Parameter::Text && p->size == size &&
            (size == 0 || std::memcmp(p->text, text.data(), size) == 0))
            return;
        if (size) std::memcpy(p->text, text.data(), size);
        p->size = static_cast<std::uint8_t>(size);
        p->kind = Parameter::Text;
        // The copy stays as it is until this parameter is bound again (or the statement goes): the engine reads it.
        sqlite3_bind_text64(statement_, index, p->text, size, SQLITE_STATIC, SQLITE_UTF8);
        return;
    }
    if (p) p->kind = Parameter::Unknown;
    sqlite3_bind_text64(statement_, index, text.data(), size, kept ? SQLITE_STATIC : SQLITE_TRANSIENT, SQLITE_UTF8);
}

void SQLiteStatement::bindBlob(int index, const void* bytes, std::size_t size) {
    auto p = parameter(index);
    if (!p) {
        // An index the statement has not: the engine answers its error, as for any other bind.
        sqlite3_bind_null(statement_, index);
        return;
    }
    if (blobs_.empty()) blobs_.resize(parameters_.size());
    auto& held = blobs_[static_cast<std::size_t>(index) - 1];
    if (p->kind == Parameter::Blob && held.size() == size && (size == 0 || std::memcmp(held.data(), bytes, size) == 0))
        return;
    if (size > kHeldBytes) {
        // A large blob is not held: the engine takes its own copy, and the parameter is bound again next time.
        p->kind = Parameter::Unknown;
        std::string().swap(held);
        sqlite3_bind_blob64(statement_, index, bytes, size, SQLITE_TRANSIENT);
        return;
    }
    held.assign(static_cast<const char*>(bytes), size);
    p->kind = Parameter::Blob;
    // The copy stays as it is until this parameter is bound again (or the statement goes): the engine reads it.
    if (size == 0) sqlite3_bind_zeroblob(statement_, index, 0);  // a zero-length blob is still a blob, not NULL
    else
        sqlite3_bind_blob64(statement_, index, held.data(), size, SQLITE_STATIC);
}

int SQLiteStatement::step() { return sqlite3_step(statement_); }

bool SQLiteStatement::run() {
    int rc = step();
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

void SQLiteStatement::reset() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
    for (auto& p : parameters_) p.kind = Parameter::Null;  // their copies' room stays for the next binds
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
