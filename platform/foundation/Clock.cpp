/*
 * Keeps the process-wide clock behind one mutex and hands out shared ownership, so a clock a
 * caller already holds stays alive after setCurrent() replaces it.
 */
#include "platform/foundation/Clock.h"

#include <chrono>
#include <mutex>

namespace platform {

namespace {
std::mutex clockMutex;
// Call with clockMutex held: the reference is to the shared pointer itself.
std::shared_ptr<Clock>& slot() {
    static std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}
}  // namespace

double SystemClock::now() const {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::shared_ptr<Clock> Clock::current() {
    std::lock_guard lock(clockMutex);
    return slot();
}

void Clock::setCurrent(std::shared_ptr<Clock> clock) {
    std::lock_guard lock(clockMutex);
    slot() = clock ? std::move(clock) : std::make_shared<SystemClock>();
}

}  // namespace platform
