#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "core/clock.h"

namespace kelmtor::test {

// A clock that moves only when told (or when slept on: sleeping advances it at
// once and records how long was asked).
class FakeClock : public Clock {
  public:
    explicit FakeClock(double wall = 1'700'000'000.0, double monotonic = 1000.0)
        : wall_(wall), monotonic_(monotonic) {}

    double wall_seconds() override {
        std::lock_guard lock(mutex_);
        return wall_;
    }
    double monotonic_seconds() override {
        std::lock_guard lock(mutex_);
        return monotonic_;
    }
    void sleep_for(double seconds) override {
        std::lock_guard lock(mutex_);
        sleeps_.push_back(seconds);
        if (seconds > 0) {
            wall_ += seconds;
            monotonic_ += seconds;
        }
    }
    bool wait_for(std::condition_variable&, std::unique_lock<std::mutex>&, double seconds,
                  const std::function<bool()>& done) override {
        if (done()) return true;
        sleep_for(seconds);
        return done();
    }
    void advance(double seconds) {
        std::lock_guard lock(mutex_);
        wall_ += seconds;
        monotonic_ += seconds;
    }
    std::vector<double> sleeps() const {
        std::lock_guard lock(mutex_);
        return sleeps_;
    }

  private:
    mutable std::mutex mutex_;
    double wall_;
    double monotonic_;
    std::vector<double> sleeps_;
};

// A clock whose waits are real condition waits with a two-minute limit: a wait
// that ends before then did so because it was told to.
class InterruptibleWaitClock : public FakeClock {
public:
    bool wait_for(std::condition_variable& condition, std::unique_lock<std::mutex>& lock, double seconds,
                  const std::function<bool()>& done) override {
        asked = seconds;
        waiting = true;
        interrupted = condition.wait_for(lock, std::chrono::seconds(120), done);
        return interrupted;
    }
    std::atomic<bool> waiting{false};
    std::atomic<bool> interrupted{false};
    std::atomic<double> asked{0.0};
};

}  // namespace kelmtor::test
