#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

// One prepared statement. Values are only ever bound as parameters (1-based), never written into SQL.
//
// A parameter keeps its value across resets until it is bound again or the bindings are cleared (reset). The
// statement knows what each parameter holds: binding a parameter to what it already holds (a batch of rows whose
// columns repeat their values, a column that stays empty) is left at that, at no cost. That is known for none,
// integers, doubles, short texts and blobs. A short text (up to kShortText bytes: a code, a unit, a date) is bound
// from the statement's own copy of it, kept in the parameter; a blob from the statement's copy of it (up to
// kHeldBytes), made without a new allocation once the parameter has held one as long. A longer text is bound every
// time, as it is (bindTextKept) or copied by the engine (bindText).
class SQLiteStatement {
public:
    SQLiteStatement(sqlite3* db, sqlite3_stmt* statement);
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
    // The longest text a parameter holds itself.
    static constexpr std::size_t kShortText = 22;
    // What a parameter holds as far as the statement knows (every parameter holds none when the statement is made).
    struct Parameter {
        enum Kind : std::uint8_t { Null, Integer, Double, Text, Blob, Unknown };
        std::int64_t number = 0;  // an integer, or a double's bits (a blob is held in `blobs_`)
        Kind kind = Null;
        std::uint8_t size = 0;  // a short text's bytes
        char text[kShortText];  // a short text: the copy the engine reads
    };
    // Blobs up to this size are held (a parameter keeps the room of the longest it held).
    static constexpr std::size_t kHeldBytes = 4096;
    // Whether the parameter at `index` holds the integer or double bits `number` already; else notes that it is bound
    // to them now (an index the statement has not: false, the engine answers the bind's error).
    bool holdsAlready(int index, Parameter::Kind kind, std::int64_t number);
    // Binds a text: a short one from the parameter's copy, a longer one as it is (`kept`) or copied by the engine.
    void bindTextOf(int index, std::string_view text, bool kept);
    // The parameter at `index`; null for an index the statement has not.
    Parameter* parameter(int index) {
        auto i = static_cast<std::size_t>(index) - 1;
        return i < parameters_.size() ? &parameters_[i] : nullptr;
    }

    sqlite3* db_;
    sqlite3_stmt* statement_;
    std::vector<Parameter> parameters_;
    std::vector<std::string> blobs_;  // by parameter, made at the first blob: the copies the engine reads
};

}  // namespace platform
