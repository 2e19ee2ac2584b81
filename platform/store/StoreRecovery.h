#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/StoreError.h"

namespace platform {

class SQLiteDatabase;

// What is done with a store file that cannot be used, on top of the database wrapper: the notes left beside the
// file, the damaged copy it is moved to, the checks that find a file damaged where SQLite does not, and the count of
// starts that hand a damaged copy out to be read out (see StoreOptions::replaceDamagedFile and
// PersistentStoreCoordinator, which decides when each step runs).
//
// Beside "<file>": "<file>.damaged" (with its companions) the copy of a replaced file, "<file>.damage-found" the
// note that an operation found the file damaged, "<file>.damaged-unread" the number of starts that handed the copy
// out before its records were saved and the replacement settled (see PersistentStoreCoordinator::settleReplacement).
//
// Each step leaves a state that the next start takes up, should the process be killed between two of them: the note
// is written before the file moves, the file moves before its companions, the companions go before a file they
// belong to is removed; the KillPoint names "<file name> noted", "<file name> renamed" and "<file name> moved-aside".
class StoreRecovery {
public:
    static std::filesystem::path damagedCopyPath(const std::filesystem::path& storeFile);
    static std::filesystem::path damageNotePath(const std::filesystem::path& storeFile);
    static std::filesystem::path unreadNotePath(const std::filesystem::path& storeFile);

    // Why the file is known to be unusable before it is opened: an earlier operation left the damage note, or the
    // file has no bytes (a new one is made whole before anything is written into it: what emptied it lost the
    // store). None otherwise.
    static std::optional<StoreError> damageKnownBeforeOpen(const std::filesystem::path& storeFile);
    // Whether a damaged copy waits, with its note, for its records to be read out and saved, or for the
    // replacement to be settled.
    static bool unreadCopyWaits(const std::filesystem::path& storeFile);
    // At an open that found such a copy: whether it is handed out (again), to be read out or, its records saved
    // (`readOutDone`, the new file's mark), for what follows the replacement. Not after kReadOutAttempts starts that
    // did not finish; the note then goes.
    static bool handOutUnreadCopy(const std::filesystem::path& storeFile, bool readOutDone);
    static constexpr int kReadOutAttempts = 3;
    // The copy's records are saved into the new file and what follows is done: it is not handed out again.
    static void replacementSettled(const std::filesystem::path& storeFile);
    // A start killed while the file moved aside left its companions (its log) behind, without the file: they
    // follow it to the copy, whose records they hold. Nothing otherwise.
    static void finishMovingAside(const std::filesystem::path& storeFile);

    // Moves the file and its companions to the damaged copy's place (an earlier copy goes first) and leaves the
    // unread note; false (with `error`) when the file itself cannot be moved.
    static bool moveAside(const std::filesystem::path& storeFile, StoreError* error);
    // Removes a database file and its companions (see SQLiteDatabase::companionFiles), the companions first: a
    // removal cut short leaves a file without its log, never a log without its file.
    static void removeFileAndCompanions(const std::filesystem::path& file);
    // Removes the file, its companions and the damage note: a file made from a copy that is still to be read out.
    static void discard(const std::filesystem::path& storeFile);
    // Leaves the damage note (and logs it) when `error` says the file is damaged; the next open replaces the file.
    static void noteDamage(const std::filesystem::path& storeFile, const StoreError& error);

    // What SQLite's checks do not find: a key in more than one record of the tables (keys are unique across the
    // whole store). False with `error` (a damaged file) otherwise.
    static bool checkUniqueKeys(SQLiteDatabase& database, const std::vector<std::string>& tables,
                                const std::string& keyColumn, StoreError* error);
    static StoreError sharedKey(long long key);
};

}  // namespace platform
