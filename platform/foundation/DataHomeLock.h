#pragma once
#include <filesystem>
#include <memory>
#include <string>

namespace platform {

// One running application per data home: an advisory lock (flock) on the file kFileName in the home, taken
// without waiting and held until the lock object is destroyed (or the process ends, whichever comes first).
// A second process that starts on the same home is refused the lock and must not touch the home's data.
// The lock file holds nothing but the holder's process id, for a person who wonders which process it is.
class DataHomeLock {
public:
    static constexpr const char* kFileName = ".selfservice.lock";

    // The lock of `home` (created, mode 0700, when missing); none when another holder has it or the file
    // cannot be opened, with `error` saying which.
    static std::unique_ptr<DataHomeLock> acquire(const std::filesystem::path& home, std::string* error = nullptr);

    ~DataHomeLock();
    DataHomeLock(const DataHomeLock&) = delete;
    DataHomeLock& operator=(const DataHomeLock&) = delete;

    const std::filesystem::path& file() const { return file_; }

private:
    DataHomeLock(int fd, std::filesystem::path file) : fd_(fd), file_(std::move(file)) {}

    int fd_;
    std::filesystem::path file_;
};

}  // namespace platform
