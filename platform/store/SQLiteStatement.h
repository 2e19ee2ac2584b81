#pragma once
#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

// One prepared statement. Values are only ever bound as parameters (1-based), never written into SQL.
class SQLiteStatement {
public:
    SQLiteStatement(sqlite3* db, sqlite3_stmt* statement) : db_(db), statement_(statement) {}
    ~SQLiteStatement();
    SQLiteStatement(const SQLiteStatement&) = delete;
    SQLiteStatement& operator=(const SQLiteStatement&) = delete;

    void bindNull(int index);
    void bindInteger(int index, std::int64_t value);
    void bindDouble(int index, double value);
    void bindText(int index, std::string_view text);
    // Binds the text without copying it: it must stay unchanged and alive until the statement has run.
    void bindTextKept(int index, std::string_view text);
    void bindBlob(int index, const void* bytes, std::size_t size);

    // What step answers for a row, and at the end (SQLITE_ROW, SQLITE_DONE).
    static constexpr int kRow = 100;
    static constexpr int kDone = 101;
    // kRow, kDone or an error code.
    int step();
    // Steps a statement that returns no rows; false on error.
    bool run();
    // Resets for another use and clears the bindings.
    void reset();
    // Resets for another use; the parameters keep their values until bound again.
    void resetKeepingBindings();

    int columnCount() const;
    int columnType(int column) const;  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB, SQLITE_NULL
    bool isNull(int column) const;
    std::int64_t columnInteger(int column) const;
    double columnDouble(int column) const;
    std::string columnText(int column) const;
    std::string columnBlob(int column) const;

private:
    sqlite3* db_;
    sqlite3_stmt* statement_;
};

}  // namespace platform
