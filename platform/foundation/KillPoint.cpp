/*
 * Ends the process at one chosen point: the name sits behind a mutex, with an atomic flag beside
 * it for the unarmed case.
 */
#include "platform/foundation/KillPoint.h"

#include <atomic>
#include <csignal>
#include <mutex>

#include "platform/foundation/Log.h"

namespace platform {

namespace {
std::atomic<bool> armed{false};
std::mutex pointMutex;
std::string point;
}  // namespace

void KillPoint::killAt(std::string name) {
    std::lock_guard<std::mutex> lock(pointMutex);
    point = std::move(name);
    armed = !point.empty();
}

void KillPoint::pass(std::string_view name) {
    // A relaxed load will do, as the name is read under the mutex.
    if (!armed.load(std::memory_order_relaxed)) return;
    {
        std::lock_guard<std::mutex> lock(pointMutex);
        if (name != point) return;
    }
    Log::info("KillPoint: ended at \"" + std::string(name) + "\"");
    std::raise(SIGKILL);
}

}  // namespace platform
