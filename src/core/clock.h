#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

namespace kelmtor {

// Time as the program reads it: the wall clock (seconds since 1970) for gesture
// timing and log throttling, a monotonic clock for pacing and the cursor
// filters, and waiting. Injected everywhere so that tests run without sleeping.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual double wall_seconds() = 0;
    virtual double monotonic_seconds() = 0;
    virtual void sleep_for(double seconds) = 0;
    // Waits on `condition` (with `lock` held) until `done` holds or `seconds`
    // pass; returns `done()`. A fake clock lets the time pass at once.
    virtual bool wait_for(std::condition_variable& condition, std::unique_lock<std::mutex>& lock,
                          double seconds, const std::function<bool()>& done) = 0;
};

// The system's clocks.
Clock& system_clock();

}  // namespace kelmtor
