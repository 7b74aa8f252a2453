/*
 * Implements Clock on the standard library, with system_clock for wall time and steady_clock,
 * which never runs backwards, for monotonic time.
 */
#include "core/clock.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace kelmtor {
namespace {

class SystemClock final : public Clock {
  public:
    double wall_seconds() override {
        return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
    double monotonic_seconds() override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void sleep_for(double seconds) override {
        if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
    // Checks `done` before waiting, so a condition that already holds returns at once; a negative
    // time counts as zero. The lock is released during the wait and held again on return.
    bool wait_for(std::condition_variable& condition, std::unique_lock<std::mutex>& lock,
                  double seconds, const std::function<bool()>& done) override {
        return condition.wait_for(lock, std::chrono::duration<double>(std::max(0.0, seconds)),
                                  done);
    }
};

}  // namespace

Clock& system_clock() {
    static SystemClock clock;
    return clock;
}

}  // namespace kelmtor
