#pragma once
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

struct sqlite3;

namespace platform {

// Copies a database file's write-ahead log back into the file on a thread of its own, so that a commit never waits
// for a checkpoint and its disk syncs. It takes over the automatic checkpoints of the connection that writes (the
// store's, on the main thread): that connection tells it the log's length after each commit, and past
// kPagesBeforeCheckpoint pages (SQLite's own threshold) the thread runs a passive checkpoint over a second
// connection, which copies what no reader still needs and waits for no one. Commits keep their durability: a
// checkpoint moves committed pages, it makes none. The thread starts at the first checkpoint asked for; the last
// connection to close still checkpoints the whole log, as before.
class WALCheckpointer {
public:
    static constexpr int kPagesBeforeCheckpoint = 1000;

    // Installs itself as `db`'s log hook; `path` is the database file, opened again by the thread.
    WALCheckpointer(sqlite3* db, std::filesystem::path path);
    ~WALCheckpointer();  // lets a checkpoint under way end, then stops the thread; `db` must still be open
    WALCheckpointer(const WALCheckpointer&) = delete;
    WALCheckpointer& operator=(const WALCheckpointer&) = delete;

    // Checkpoints run so far (diagnostics and tests).
    long long checkpointCount() const;
    // Waits until no checkpoint is asked for or under way (tests).
    void waitUntilIdle();

private:
    static int onCommit(void* self, sqlite3* db, const char* schema, int pages);
    void run();

    sqlite3* db_;  // the writing connection, not owned
    const std::filesystem::path path_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    bool asked_ = false;
    bool running_ = false;
    bool stopping_ = false;
    bool withoutConnection_ = false;  // the thread's connection failed to open: the writer checkpoints itself
    long long count_ = 0;
    std::thread thread_;
};

}  // namespace platform
