/*
 * Tracks a damaged store file through sibling files on disk, so that a later start can tell how
 * far an earlier one came just by which of them exist. An operation that meets damage leaves a
 * note; damageKnownBeforeOpen reports it at the next open, and moveAside renames the file to its
 * copy. From then on the unread note counts the starts that try to read the copy out, until
 * replacementSettled or too many attempts remove it. No state is held in memory, so the order of
 * the writes, renames and removals is what makes an interrupted run recoverable.
 */
#include "platform/store/StoreRecovery.h"

#include <unordered_set>

#include "platform/foundation/KillPoint.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/store/SQLiteDatabase.h"
#include "platform/store/SQLiteStatement.h"

namespace platform {

namespace fs = std::filesystem;

namespace {
// Appends to the last path component without a separator: "a/main.db" with ".damaged" gives
// "a/main.db.damaged", in the same directory, so moving there is a plain rename.
fs::path besideFile(const fs::path& storeFile, const char* suffix) {
    auto path = storeFile;
    path += suffix;
    return path;
}
}  // namespace

// Errors are dropped, and a file that does not exist is no error to fs::remove, so this can be
// called whatever is left on disk.
void StoreRecovery::removeFileAndCompanions(const fs::path& file) {
    std::error_code ec;
    for (auto& companion : SQLiteDatabase::companionFiles(file)) fs::remove(companion, ec);
    fs::remove(file, ec);
}

fs::path StoreRecovery::damagedCopyPath(const fs::path& storeFile) { return besideFile(storeFile, ".damaged"); }

fs::path StoreRecovery::damageNotePath(const fs::path& storeFile) { return besideFile(storeFile, ".damage-found"); }

fs::path StoreRecovery::unreadNotePath(const fs::path& storeFile) { return besideFile(storeFile, ".damaged-unread"); }

// The damage note decides first, whatever the file's size. A store file that does not exist sets
// `ec` at file_size and yields no error, so a first start is not taken for damage.
std::optional<StoreError> StoreRecovery::damageKnownBeforeOpen(const fs::path& storeFile) {
    std::error_code ec;
    if (fs::exists(damageNotePath(storeFile), ec))
        return SQLiteDatabase::damagedFile("an earlier operation found the file damaged");
    // The log has an error code of its own: sharing `ec` would let the second call overwrite the
    // result for the store file.
    std::error_code logMissing;
    const auto size = fs::file_size(storeFile, ec);
    const auto logSize = fs::file_size(SQLiteDatabase::companionFiles(storeFile).front(), logMissing);
    // An empty file with a non-empty log is let through, since committed pages may still be only
    // in the log. logSize means something only when logMissing is clear, hence the order of the
    // test.
    if (!ec && size == 0 && (logMissing || logSize == 0)) return SQLiteDatabase::noDatabase("the file is empty");
    return std::nullopt;
}

bool StoreRecovery::unreadCopyWaits(const fs::path& storeFile) {
    std::error_code ec;
    return fs::exists(unreadNotePath(storeFile), ec) && fs::exists(damagedCopyPath(storeFile), ec);
}

// The count covers the start that moved the file as well. moveAside writes 1; the next start reads
// 1 and writes 2, the one after reads 2 and writes 3, and a further one reads 3, reaches
// kReadOutAttempts and gives up.
bool StoreRecovery::handOutUnreadCopy(const fs::path& storeFile, bool readOutDone) {
    std::error_code ec;
    const auto note = unreadNotePath(storeFile);
    const int attempts = static_cast<int>(text::integerValue(readFile(note).value_or("")));
    const auto copyName = damagedCopyPath(storeFile).filename().string();
    if (attempts >= kReadOutAttempts) {
        // A copy whose reading (or what follows it) ends the process every time, or is stopped every time, is
        // given up.
        Log::error("Store: the damaged copy " + copyName +
                   (readOutDone ? " was read out, but its replacement was" : " was") + " not finished in " +
                   std::to_string(attempts) + " starts; it is left as it is");
        // Without its note the copy no longer satisfies unreadCopyWaits, so later starts pass it
        // by while the file itself stays on disk.
        fs::remove(note, ec);
        return false;
    }
    // Counted before the reading begins: a start that dies during it has already been recorded.
    writeFileAtomically(note, std::to_string(attempts + 1) + "\n", 0600);
    if (readOutDone) {
        // The records were saved with the new file's mark: they are not read again, but what follows the
        // replacement was not done.
        Log::info("Store: " + copyName + " was read out by an earlier start that did not finish the replacement");
    } else {
        Log::info("Store: reading out " + copyName + " again: an earlier start did not finish");
    }
    return true;
}

// Only the note goes. The copy stays until the next moveAside clears its place.
void StoreRecovery::replacementSettled(const fs::path& storeFile) {
    std::error_code ec;
    fs::remove(unreadNotePath(storeFile), ec);
}

void StoreRecovery::finishMovingAside(const fs::path& storeFile) {
    std::error_code ec;
    const auto copy = damagedCopyPath(storeFile);
    // All three conditions matter. If the store file exists, the companions beside it may be its
    // own, and moving them would take the log from a live database.
    if (fs::exists(storeFile, ec) || !fs::exists(copy, ec) || !fs::exists(unreadNotePath(storeFile), ec)) return;
    const auto from = SQLiteDatabase::companionFiles(storeFile);
    const auto to = SQLiteDatabase::companionFiles(copy);
    // The two lists are paired by position, which relies on companionFiles giving the same order
    // for both paths.
    for (std::size_t i = 0; i < from.size(); ++i) {
        if (!fs::exists(from[i], ec)) continue;
        Log::info("Store: " + from[i].filename().string() + " goes with the damaged copy");
        fs::rename(from[i], to[i], ec);
        // A companion that cannot be moved must not be read into the new file.
        if (ec) fs::remove(from[i], ec);
    }
}

bool StoreRecovery::moveAside(const fs::path& storeFile, StoreError* error) {
    const auto copy = damagedCopyPath(storeFile);
    // One copy at most: an earlier one (with its companions) goes first.
    removeFileAndCompanions(copy);
    // The copy is to be read out: a start stopped before that is done reads it again (the note goes first, so
    // that it never stands beside an earlier copy).
    writeFileAtomically(unreadNotePath(storeFile), "1\n", 0600);
    const auto name = storeFile.filename().string();
    KillPoint::pass(name + " noted");
    std::error_code ec;
    fs::rename(storeFile, copy, ec);
    // A failed rename counts as failure only while the file is still there. On this return the
    // unread note remains without a copy, which unreadCopyWaits does not accept as a waiting one.
    if (ec && fs::exists(storeFile)) {
        if (error) *error = StoreError{"Store", 3, "The damaged file could not be moved aside: " + ec.message()};
        return false;
    }
    KillPoint::pass(name + " renamed");
    // The companions follow (finishMovingAside, should this start end here).
    finishMovingAside(storeFile);
    // The damage note would otherwise condemn the new file that takes this name, because
    // damageKnownBeforeOpen looks at nothing but its existence.
    fs::remove(damageNotePath(storeFile), ec);
    KillPoint::pass(name + " moved-aside");
    return true;
}

// Leaves the damaged copy and its unread note alone, so unreadCopyWaits still holds and the copy
// can be handed out again.
void StoreRecovery::discard(const fs::path& storeFile) {
    removeFileAndCompanions(storeFile);
    std::error_code ec;
    fs::remove(damageNotePath(storeFile), ec);
}

void StoreRecovery::noteDamage(const fs::path& storeFile, const StoreError& error) {
    // Errors that are not damage must not lead to a replacement. With an empty path the note would
    // land in the working directory under the bare suffix.
    if (storeFile.empty() || !SQLiteDatabase::isDamage(error.code)) return;
    Log::error("Store: " + storeFile.filename().string() + " is damaged (" + error.description() +
               "); it is replaced at the next start");
    writeFileAtomically(damageNotePath(storeFile), error.description() + "\n", 0600);
}

bool StoreRecovery::checkUniqueKeys(SQLiteDatabase& database, const std::vector<std::string>& tables,
                                    const std::string& keyColumn, StoreError* error) {
    // One set serves all the tables, so key 7 in two different tables is caught just like key 7
    // twice in one. It holds every key read, so memory grows with the number of records.
    std::unordered_set<long long> keys;
    for (auto& table : tables) {
        auto s = database.prepare("SELECT " + SQLiteDatabase::quoteIdentifier(keyColumn) + " FROM " +
                                  SQLiteDatabase::quoteIdentifier(table));
        if (!s) continue;
        while (s->step() == SQLiteStatement::kRow) {
            if (keys.insert(s->columnInteger(0)).second) continue;
            if (error) *error = sharedKey(s->columnInteger(0));
            return false;
        }
    }
    return true;
}

StoreError StoreRecovery::sharedKey(long long key) {
    return SQLiteDatabase::damagedFile("two records share the key " + std::to_string(key));
}

}  // namespace platform
