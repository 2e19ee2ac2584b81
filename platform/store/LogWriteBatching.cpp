#include "platform/store/LogWriteBatching.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace platform {

namespace {

// A log frame's header: the page number, then the database's size in pages after a commit (0 for other frames).
constexpr int kFrameHeaderBytes = 24;
// Past this many bytes gathered, they are written before more are taken (a large transaction's frames).
constexpr std::size_t kMostGathered = 1 << 20;
// The most the default layer is handed in one write: it writes at most 128 KiB - 1 bytes a call (its page writes are
// never longer), and takes a write of exactly 128 KiB that way for a full disk.
constexpr std::size_t kMostPerWrite = 64 * 1024;

sqlite3_vfs* base = nullptr;  // the default layer, whose files these are

// A log file: the default layer's file follows this one in the same block.
struct LogFile {
    sqlite3_file file;  // first: SQLite sees this
    sqlite3_file* real;
    std::vector<char> gathered;  // the bytes from `start` on, not yet written
    sqlite3_int64 start = 0;
    sqlite3_int64 end = 0;     // the end of what the log holds so far (since its header was last written)
    bool commitFrame = false;  // the header of a commit's frame came last: its page ends the commit
};

LogFile& logFile(sqlite3_file* file) { return *reinterpret_cast<LogFile*>(file); }

int writeGathered(LogFile& log) {
    int rc = SQLITE_OK;
    for (std::size_t done = 0; done < log.gathered.size() && rc == SQLITE_OK; done += kMostPerWrite) {
        const auto amount = std::min(kMostPerWrite, log.gathered.size() - done);
        rc = log.real->pMethods->xWrite(log.real, log.gathered.data() + done, static_cast<int>(amount),
                                        log.start + static_cast<sqlite3_int64>(done));
    }
    // Written or not, the bytes are not taken again: a failed write answers its error to the call that made it, as
    // SQLite's own writes do, and SQLite writes again what it still needs.
    log.gathered.clear();
    if (log.gathered.capacity() > kMostGathered) std::vector<char>().swap(log.gathered);
    return rc;
}

int logClose(sqlite3_file* file) {
    auto& log = logFile(file);
    int rc = writeGathered(log);
    int closed = log.real->pMethods->xClose(log.real);
    log.~LogFile();
    return rc != SQLITE_OK ? rc : closed;
}

int logRead(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
    auto& log = logFile(file);
    if (int rc = writeGathered(log); rc != SQLITE_OK) return rc;
    return log.real->pMethods->xRead(log.real, out, amount, offset);
}

int logWrite(sqlite3_file* file, const void* bytes, int amount, sqlite3_int64 offset) {
    auto& log = logFile(file);
    const bool followsOn = offset == log.start + static_cast<sqlite3_int64>(log.gathered.size());
    if (!log.gathered.empty() &&
        (!followsOn || log.gathered.size() + static_cast<std::size_t>(amount) > kMostGathered)) {
        if (int rc = writeGathered(log); rc != SQLITE_OK) return rc;
    }
    if (log.gathered.empty()) log.start = offset;
    auto from = static_cast<const char*>(bytes);
    try {
        log.gathered.insert(log.gathered.end(), from, from + amount);
    } catch (const std::bad_alloc&) {
        // No room to gather: what came before goes, and this write goes as it is (what follows it is told below).
        int rc = writeGathered(log);
        if (rc == SQLITE_OK) rc = log.real->pMethods->xWrite(log.real, bytes, amount, offset);
        if (rc != SQLITE_OK) return rc;
    }
    if (offset == 0) log.end = 0;  // the log's header: the log starts again
    const bool appended = offset >= log.end;
    log.end = std::max(log.end, offset + amount);
    // The page after a commit's frame header ends the commit.
    bool endsCommit = std::exchange(log.commitFrame, false);
    if (amount == kFrameHeaderBytes) {
        const auto* header = static_cast<const unsigned char*>(bytes);
        if ((header[4] | header[5] | header[6] | header[7]) != 0) {
            log.commitFrame = true;
            // A header written again in place (its checksum made anew, after the transaction wrote a page twice) has
            // no page after it: when it is a commit's, it ends the commit itself.
            endsCommit = endsCommit || !appended;
        }
    }
    return endsCommit ? writeGathered(log) : SQLITE_OK;
}

// The calls below see the file as written so far: the gathered bytes go first.
int logTruncate(sqlite3_file* file, sqlite3_int64 size) {
    auto& log = logFile(file);
    if (int rc = writeGathered(log); rc != SQLITE_OK) return rc;
    return log.real->pMethods->xTruncate(log.real, size);
}

int logSync(sqlite3_file* file, int flags) {
    auto& log = logFile(file);
    if (int rc = writeGathered(log); rc != SQLITE_OK) return rc;
    return log.real->pMethods->xSync(log.real, flags);
}

int logFileSize(sqlite3_file* file, sqlite3_int64* size) {
    auto& log = logFile(file);
    if (int rc = writeGathered(log); rc != SQLITE_OK) return rc;
    return log.real->pMethods->xFileSize(log.real, size);
}

int logLock(sqlite3_file* file, int level) {
    auto& log = logFile(file);
    if (int rc = writeGathered(log); rc != SQLITE_OK) return rc;
    return log.real->pMethods->xLock(log.real, level);
}

int logUnlock(sqlite3_file* file, int level) {
    auto& log = logFile(file);
    if (int rc = writeGathered(log); rc != SQLITE_OK) return rc;
    return log.real->pMethods->xUnlock(log.real, level);
}

int logCheckReservedLock(sqlite3_file* file, int* out) {
    auto& log = logFile(file);
    return log.real->pMethods->xCheckReservedLock(log.real, out);
}

int logFileControl(sqlite3_file* file, int op, void* argument) {
    auto& log = logFile(file);
    if (int rc = writeGathered(log); rc != SQLITE_OK) return rc;
    return log.real->pMethods->xFileControl(log.real, op, argument);
}

int logSectorSize(sqlite3_file* file) {
    auto& log = logFile(file);
    return log.real->pMethods->xSectorSize(log.real);
}

int logDeviceCharacteristics(sqlite3_file* file) {
    auto& log = logFile(file);
    return log.real->pMethods->xDeviceCharacteristics(log.real);
}

// A log file has no shared memory and is not mapped (SQLite asks these of the database file only); version 1.
const sqlite3_io_methods logMethods = {
    1,
    logClose,
    logRead,
    logWrite,
    logTruncate,
    logSync,
    logFileSize,
    logLock,
    logUnlock,
    logCheckReservedLock,
    logFileControl,
    logSectorSize,
    logDeviceCharacteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

constexpr int realOffset() {
    return static_cast<int>((sizeof(LogFile) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
                            alignof(std::max_align_t));
}

int layerOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    // Any file but a log is the default layer's, in the same block (this layer's files are at least as large).
    if (!(flags & SQLITE_OPEN_WAL)) return base->xOpen(base, name, file, flags, outFlags);
    auto* real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + realOffset());
    std::memset(real, 0, static_cast<std::size_t>(base->szOsFile));
    int rc = base->xOpen(base, name, real, flags, outFlags);
    if (rc != SQLITE_OK) {
        // A file the default layer could not open is closed by no one but itself (it says so with its methods).
        file->pMethods = nullptr;
        if (real->pMethods) real->pMethods->xClose(real);
        return rc;
    }
    auto* log = new (file) LogFile{};
    log->real = real;
    log->file.pMethods = &logMethods;
    return SQLITE_OK;
}

}  // namespace

const char* logWriteBatchingLayer() {
    static const char* name = [] {
        static sqlite3_vfs layer;
        base = sqlite3_vfs_find(nullptr);
        layer = *base;
        layer.zName = "selfservice-log-batching";
        layer.pNext = nullptr;
        layer.szOsFile = std::max(base->szOsFile, realOffset() + base->szOsFile);
        layer.xOpen = layerOpen;
        sqlite3_vfs_register(&layer, 0);
        return layer.zName;
    }();
    return name;
}

}  // namespace platform
