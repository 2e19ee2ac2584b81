#pragma once
#include <cstddef>
#include <limits>

namespace platform {

// How much work the HTML engine may spend on one page's read or layout: the processor time of the thread doing
// it, and (for tests) a number of steps. The engine's elements count a step each time they match a selector or
// lay themselves out; once the budget is spent they stop doing either, the engine runs out quickly, and the page
// is given up. Used by the one thread doing the work.
class HtmlWorkBudget {
public:
    // A page not read or laid out after this much work is given up.
    static constexpr double kSeconds = 2.0;

    explicit HtmlWorkBudget(double seconds = kSeconds, size_t steps = std::numeric_limits<size_t>::max())
        : seconds_(seconds), maxSteps_(steps) {}

    // Starts a new piece of work (a read, a layout) with the whole budget, on the calling thread.
    void restart();
    // One step of work: answers false once the budget is spent, and from then on.
    bool step();
    bool spent() const { return spent_; }
    size_t steps() const { return steps_; }

private:
    static double threadSeconds();

    double seconds_;
    size_t maxSteps_;
    size_t steps_ = 0;
    double started_ = 0;
    bool spent_ = false;
};

}  // namespace platform
