#pragma once

#include <optional>
#include <string>

#include "core/clock.h"
#include "platform/physical_input.h"

namespace kelmtor {

// Steps the hands aside while the user works with the real mouse or keyboard:
// from a real device's first event until `resume_seconds` after its last, the
// hands move no pointer and fire nothing. A source's counts before the first
// look do not count.
class PhysicalInputPause {
  public:
    enum class Cause { mouse, keyboard };

    // `source` may be null: nothing to watch, never paused.
    PhysicalInputPause(const PhysicalInput* source, Clock& clock)
        : source_(source), clock_(clock) {}

    void set_enabled(bool on) { enabled_ = on; }
    bool enabled() const { return enabled_; }
    void set_resume_seconds(double seconds) { resume_seconds_ = seconds; }
    double resume_seconds() const { return resume_seconds_; }

    // Looks at the source; once a tick. True while paused.
    bool update();
    bool paused() const { return paused_; }
    // What the user was last seen using (while paused).
    std::optional<Cause> cause() const;
    // "paused: mouse in use" or "paused: keyboard in use" while paused.
    std::optional<std::string> status() const;

    static constexpr double kResumeSeconds = 1.0;

  private:
    const PhysicalInput* source_;
    Clock& clock_;
    bool enabled_ = true;
    double resume_seconds_ = kResumeSeconds;
    std::optional<PhysicalInputCounts> seen_;
    std::optional<double> last_input_;
    Cause cause_ = Cause::mouse;
    bool paused_ = false;
};

}  // namespace kelmtor
