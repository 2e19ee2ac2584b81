#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/store/EntityDescription.h"

struct sqlite3;

namespace platform {

// Reads the records of a store file that was found damaged. The file is outside input like any other: whatever
// it holds (views or triggers in place of tables, generated columns, a schema that loops, rows without end, huge
// values, pages that point anywhere), the reading stays within its budget and runs none of the file's own SQL.
//
// Only a table of the application's own making is read (a plain table with the entity's name), only the columns
// the entity has, in key order without a sort, up to the caller's count of records. The connection runs in
// defensive mode with an untrusted schema, no views and no triggers, SQLite's limits narrowed to what the
// application's rows need and temporary storage in memory; a statement that would need a temporary table or a sort
// is not run. A file cut short is read up to the cut. Where SQLite cannot read a table at all (the file's header or
// schema damaged), its rows come back from its own pages through SQLite's recovery extension, for files up to
// kPageFileLimitBytes; only the statements that make that table and insert its rows are run, into a database of
// their own.
//
// All reads of one StoreReadOut share one budget of work (the calling thread's processor time): once
// kWorkBudgetNanoseconds are spent, each read gives up and answers what it has.
class StoreReadOut {
public:
    static constexpr std::int64_t kWorkBudgetNanoseconds = 2'000'000'000;
    // No value of the application's own records comes near this (a held report's body is a few kilobytes).
    static constexpr int kValueLimitBytes = 1 << 20;
    // The recovery from pages reads every page of a file: only files up to this size, which it reads within the
    // budget (the size up to which a store is checked whole at its open; the device's own records take a small
    // part of a store).
    static constexpr std::uintmax_t kPageFileLimitBytes = 8u << 20;

    explicit StoreReadOut(std::filesystem::path file);
    ~StoreReadOut();
    StoreReadOut(const StoreReadOut&) = delete;
    StoreReadOut& operator=(const StoreReadOut&) = delete;

    // The records of `entity` (its own table only), at most `maximumRecords`, in key order: each a dictionary of
    // the entity's stored attributes by name. Rows on a damaged page are skipped: those before it and after it
    // are read.
    std::vector<Value> read(const EntityDescription& entity, std::size_t maximumRecords);

    // Work spent so far, and whether the budget ran out (the reads since answered what they had).
    std::int64_t workNanoseconds() const { return spent_; }
    bool budgetSpent() const { return spent_ >= kWorkBudgetNanoseconds; }

private:
    // A connection to `file` set up as described above (`made`: a database this reading makes and writes);
    // null when it cannot be opened.
    sqlite3* openHostile(const std::filesystem::path& file, bool made = false);
    // Rows of the entity's table through SQL, into `read`: Read when the table was read (as far as it could be),
    // Absent when the file has no plain table of the entity's (a view, say), Unreadable when SQLite cannot read
    // the file's schema.
    enum class TableRead { Read, Absent, Unreadable };
    TableRead readTable(sqlite3* db, const EntityDescription& entity, std::size_t maximumRecords,
                        std::map<std::int64_t, Value>& read);

    // The rows of `table` read from the file's pages into an in-memory database; null when none came back.
    sqlite3* recoverFromPages(const std::string& table, std::size_t maximumRecords);

    struct Work;
    std::filesystem::path file_;
    std::int64_t spent_ = 0;
};

}  // namespace platform
