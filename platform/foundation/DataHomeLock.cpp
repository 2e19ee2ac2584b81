/*
 * Ties a flock on a file in the data home to an object's lifetime: acquire() prepares the folder,
 * opens the file, tries the lock and only then writes the process id, and the destructor releases
 * it.
 */
#include "platform/foundation/DataHomeLock.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/foundation/Paths.h"

namespace platform {

std::unique_ptr<DataHomeLock> DataHomeLock::acquire(const std::filesystem::path& home, std::string* error) {
    auto fail = [error](std::string text) -> std::unique_ptr<DataHomeLock> {
        if (error) *error = std::move(text);
        return nullptr;
    };
    if (!Paths::ensurePrivateFolder(home)) return fail("cannot create the data home " + home.string());
    const std::filesystem::path file = home / kFileName;
    // Never truncated here: the holder's process id stays readable while a refused second start looks.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return fail("cannot open " + file.string() + ": " + std::strerror(errno));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved before close(), which may overwrite errno.
        const int cause = errno;
        ::close(fd);
        if (cause == EWOULDBLOCK) return fail("the data home " + home.string() + " is in use by another instance");
        return fail("cannot lock " + file.string() + ": " + std::strerror(cause));
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Emptied only once the lock is held, so a shorter id leaves no digits of a longer one behind.
    // A failure here is ignored: the lock, not the text, keeps others out.
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] auto written = ::pwrite(fd, pid.data(), pid.size(), 0);
    }
    return std::unique_ptr<DataHomeLock>(new DataHomeLock(fd, file));
}

DataHomeLock::~DataHomeLock() {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
}

}  // namespace platform
