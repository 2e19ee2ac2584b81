/*
 * Keeps a process-wide list of reset callbacks and runs a snapshot of it outside the lock, so a
 * callback may itself call addReset without deadlocking. Entries stay listed, so a later resetAll
 * runs them again.
 */
#include "platform/foundation/SharedInstance.h"

#include <vector>

namespace platform {

namespace {
std::mutex& resetMutex() {
    static std::mutex m;
    return m;
}
std::vector<std::function<void()>>& resets() {
    static std::vector<std::function<void()>> list;
    return list;
}
}  // namespace

void SharedInstances::addReset(std::function<void()> reset) {
    std::lock_guard lock(resetMutex());
    resets().push_back(std::move(reset));
}

void SharedInstances::resetAll() {
    std::vector<std::function<void()>> copy;
    {
        std::lock_guard lock(resetMutex());
        copy = resets();
    }
    for (auto it = copy.rbegin(); it != copy.rend(); ++it) (*it)();
}

}  // namespace platform
