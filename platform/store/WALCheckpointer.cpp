/*
 * Moves checkpoints off the committing thread. SQLite calls onCommit after a commit in WAL mode;
 * once the log is long enough it sets a request flag and wakes the thread, whose run loop takes
 * the request and checkpoints over its own connection. The flags and the counter are shared under
 * mutex_, which is released during the checkpoint so that commits are not held up.
 */
#include "platform/store/WALCheckpointer.h"

#include <sqlite3.h>

#include "platform/foundation/Log.h"

namespace platform {

WALCheckpointer::WALCheckpointer(sqlite3* db, std::filesystem::path path) : db_(db), path_(std::move(path)) {
    // A connection has one log hook, and SQLite's automatic checkpoint uses the same slot: setting
    // wal_autocheckpoint on `db` later would displace this one.
    sqlite3_wal_hook(db_, &WALCheckpointer::onCommit, this);
}

WALCheckpointer::~WALCheckpointer() {
    // The hook goes first, so that no later commit can call into an object being destroyed.
    sqlite3_wal_hook(db_, nullptr, nullptr);
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

int WALCheckpointer::onCommit(void* self, sqlite3* db, const char* schema, int pages) {
    auto* checkpointer = static_cast<WALCheckpointer*>(self);
    if (pages < kPagesBeforeCheckpoint) return SQLITE_OK;
    {
        std::unique_lock lock(checkpointer->mutex_);
        if (checkpointer->withoutConnection_) {
            // The thread could not open its connection: checkpoint here, as SQLite's own hook would, rather than
            // let the log grow until the store closes.
            lock.unlock();
            sqlite3_wal_checkpoint(db, schema);
            return SQLITE_OK;
        }
        // One pending request serves all commits until the thread takes it. A commit during a
        // running checkpoint can ask again, because run clears asked_ before it starts copying.
        if (checkpointer->asked_ || checkpointer->stopping_) return SQLITE_OK;
        checkpointer->asked_ = true;
        if (!checkpointer->thread_.joinable())
            checkpointer->thread_ = std::thread([checkpointer] { checkpointer->run(); });
    }
    checkpointer->wake_.notify_one();
    return SQLITE_OK;
}

long long WALCheckpointer::checkpointCount() const {
    std::lock_guard lock(mutex_);
    return count_;
}

void WALCheckpointer::waitUntilIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return (!asked_ && !running_) || stopping_; });
}

void WALCheckpointer::run() {
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    if (sqlite3_open_v2(path_.c_str(), &db, flags, nullptr) == SQLITE_OK) {
        // The level of the writing connection: the log is synced before its pages are copied, the file after.
        sqlite3_exec(db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    } else {
        Log::error(std::string("Store: no connection for checkpoints: ") + sqlite3_errmsg(db));
        // SQLite usually hands back a handle even when opening fails; it must be closed, but only
        // after its message is read.
        sqlite3_close_v2(db);
        db = nullptr;
    }
    std::unique_lock lock(mutex_);
    if (!db) withoutConnection_ = true;
    for (;;) {
        wake_.wait(lock, [this] { return asked_ || stopping_; });
        if (stopping_) break;
        asked_ = false;
        // Set under the same lock that clears asked_, so waitUntilIdle cannot see both flags false
        // while work is about to start.
        running_ = true;
        lock.unlock();
        // Without a connection the request still completes as a round that does nothing, which
        // releases waitUntilIdle.
        int rc = db ? sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) : SQLITE_OK;
        if (rc != SQLITE_OK && rc != SQLITE_BUSY)
            Log::error(std::string("Store: checkpoint failed: ") + sqlite3_errstr(rc));
        lock.lock();
        running_ = false;
        ++count_;
        idle_.notify_all();
    }
    running_ = false;
    idle_.notify_all();
    lock.unlock();
    if (db) sqlite3_close_v2(db);
}

}  // namespace platform
