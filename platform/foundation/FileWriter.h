#pragma once
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace platform {

// Writes small settings files (user defaults, secrets) off the main thread. Each write replaces its file
// atomically (a temporary file, synced, renamed over it), so a reader or a crash sees the old contents or the
// new, never a mix. Contents queued for a file that has not been written yet are replaced by newer ones: a
// burst of changes costs one write. One background thread; writes still queued when the process exits are
// made before it ends (at exit), and flush() waits for them at any time.
class FileWriter {
public:
    static FileWriter& shared();

    // Queues `bytes` for `path` (file mode `mode`), replacing contents queued for it before.
    void write(const std::filesystem::path& path, std::string bytes, unsigned mode);
    // Waits until nothing is queued or being written for `path` (for every file when `path` is empty).
    // Answers whether the last write of that file (of every file) succeeded.
    bool flush(const std::filesystem::path& path = {});
    // Files written since the process started (diagnostics and tests).
    long long writeCount() const;

    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

private:
    struct Item {
        std::string bytes;
        unsigned mode = 0600;
    };

    FileWriter();
    void workerLoop();
    bool busyWith(const std::filesystem::path& path) const;  // under mutex_

    mutable std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::map<std::filesystem::path, Item> queued_;
    std::optional<std::filesystem::path> writing_;
    std::map<std::filesystem::path, bool> lastResult_;
    long long written_ = 0;
    std::thread worker_;
};

}  // namespace platform
