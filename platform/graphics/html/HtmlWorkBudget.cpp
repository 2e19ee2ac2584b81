#include "platform/graphics/html/HtmlWorkBudget.h"

#include <ctime>

namespace platform {

namespace {
// Processor time is read once per this many steps: a step is far shorter than a read of the clock is worth.
constexpr size_t kStepsPerClockRead = 256;
}  // namespace

double HtmlWorkBudget::threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void HtmlWorkBudget::restart() {
    steps_ = 0;
    spent_ = false;
    started_ = threadSeconds();
}

bool HtmlWorkBudget::step() {
    if (spent_) return false;
    if (++steps_ > maxSteps_) spent_ = true;
    else if (steps_ % kStepsPerClockRead == 0 && threadSeconds() - started_ > seconds_)
        spent_ = true;
    return !spent_;
}

}  // namespace platform
