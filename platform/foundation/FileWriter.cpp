/*
 * Passes file contents from callers to one detached worker thread through a map keyed by path.
 * write() queues and wakes the worker, which takes one entry at a time, writes it with the mutex
 * released, then records the result and wakes the threads waiting in flush(). A path moves from
 * queued_ to writing_ under one hold of the mutex, so flush() can't take it for finished in
 * between.
 */
#include "platform/foundation/FileWriter.h"

#include <cstdlib>

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"

namespace platform {

FileWriter& FileWriter::shared() {
    // Never destroyed: objects torn down at exit may still hand it their last contents.
    static FileWriter* writer = [] {
        auto made = new FileWriter();
        std::atexit([] { shared().flush(); });
        return made;
    }();
    return *writer;
}

FileWriter::FileWriter() {
    worker_ = std::thread([this] { workerLoop(); });
    worker_.detach();
}

void FileWriter::write(const std::filesystem::path& path, std::string bytes, unsigned mode) {
    {
        std::lock_guard lock(mutex_);
        queued_[path] = Item{std::move(bytes), mode};
    }
    wake_.notify_one();
}

bool FileWriter::busyWith(const std::filesystem::path& path) const {
    if (path.empty()) return !queued_.empty() || writing_.has_value();
    return queued_.count(path) || writing_ == path;
}

bool FileWriter::flush(const std::filesystem::path& path) {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return !busyWith(path); });
    if (!path.empty()) {
        auto found = lastResult_.find(path);
        // A path with no recorded result has not been written, which counts as success.
        return found == lastResult_.end() || found->second;
    }
    for (auto& [file, ok] : lastResult_)
        if (!ok) return false;
    return true;
}

long long FileWriter::writeCount() const {
    std::lock_guard lock(mutex_);
    return written_;
}

void FileWriter::workerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return !queued_.empty(); });
        auto next = queued_.begin();
        std::filesystem::path path = next->first;
        Item item = std::move(next->second);
        queued_.erase(next);
        writing_ = path;
        // Released for the disk work, so write() can queue newer contents for this same path
        // meanwhile; flush() then waits for those too.
        lock.unlock();
        Paths::ensurePrivateFolder(path.parent_path());
        bool ok = writeFileAtomically(path, item.bytes, item.mode);
        if (!ok) Log::error("FileWriter: could not write " + path.filename().string());
        lock.lock();
        writing_.reset();
        lastResult_[path] = ok;
        ++written_;
        done_.notify_all();
    }
}

}  // namespace platform
