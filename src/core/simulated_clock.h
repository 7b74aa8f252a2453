#pragma once

#include <atomic>

#include "core/clock.h"

namespace kelmtor {

// Time that moves only when its driver sets it: replaying footage runs the
// whole pipeline as fast as the machine allows while every timing rule sees
// the footage's own time. Sleeping and waiting return at once.
class SimulatedClock final : public Clock {
  public:
    explicit SimulatedClock(double wall_start = 1'767'225'600.0)  // 2026-01-01 00:00:00 UTC
        : wall_start_(wall_start) {}

    // Seconds since the start of the replay.
    void set(double seconds) { now_.store(seconds); }
    double now() const { return now_.load(); }

    double wall_seconds() override { return wall_start_ + now_.load(); }
    double monotonic_seconds() override { return 1000.0 + now_.load(); }
    void sleep_for(double) override {}
    bool wait_for(std::condition_variable&, std::unique_lock<std::mutex>&, double,
                  const std::function<bool()>& done) override {
        return done();
    }

  private:
    double wall_start_;
    std::atomic<double> now_{0.0};
};

}  // namespace kelmtor
