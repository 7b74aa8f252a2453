#pragma once

#include <atomic>

#include "core/clock.h"

namespace kelmtor {

// Time that moves only when its driver sets it: replaying footage runs the
// whole pipeline as fast as the machine allows while every timing rule sees
// the footage's own time. Sleeping and waiting return at once; on a clock
// made with `sleeping_passes_time`, they move its time on by the time slept
// (the replay's vision worker, whose own time passes as it waits for the
// camera and paces itself).
class SimulatedClock final : public Clock {
  public:
    static constexpr double kWallStart = 1'767'225'600.0;  // 2026-01-01 00:00:00 UTC

    explicit SimulatedClock(bool sleeping_passes_time = false, double wall_start = kWallStart)
        : sleeping_passes_time_(sleeping_passes_time), wall_start_(wall_start) {}

    // Seconds since the start of the replay.
    void set(double seconds) { now_.store(seconds); }
    double now() const { return now_.load(); }

    double wall_seconds() override { return wall_start_ + now_.load(); }
    double monotonic_seconds() override { return 1000.0 + now_.load(); }
    void sleep_for(double seconds) override {
        if (sleeping_passes_time_ && seconds > 0.0) now_.store(now_.load() + seconds);
    }
    bool wait_for(std::condition_variable&, std::unique_lock<std::mutex>&, double seconds,
                  const std::function<bool()>& done) override {
        if (done()) return true;
        sleep_for(seconds);
        return done();
    }

  private:
    bool sleeping_passes_time_;
    double wall_start_;
    std::atomic<double> now_{0.0};
};

}  // namespace kelmtor
