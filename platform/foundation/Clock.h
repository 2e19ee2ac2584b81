#pragma once
#include <atomic>
#include <memory>

namespace platform {

// Time in seconds since 1970 (fractional). Everything that asks "what time is it" or schedules
// goes through Clock::current(), so tests can swap in a ManualClock and advance it.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() const = 0;
    virtual bool isManual() const { return false; }

    static std::shared_ptr<Clock> current();
    static void setCurrent(std::shared_ptr<Clock> clock);  // nullptr restores the system clock
};

class SystemClock : public Clock {
public:
    double now() const override;
};

class ManualClock : public Clock {
public:
    explicit ManualClock(double start = 1'700'000'000.0) : now_(start) {}
    double now() const override { return now_.load(); }
    bool isManual() const override { return true; }
    void set(double seconds) { now_.store(seconds); }
    void advance(double seconds) { now_.store(now_.load() + seconds); }

private:
    std::atomic<double> now_;
};

}  // namespace platform
