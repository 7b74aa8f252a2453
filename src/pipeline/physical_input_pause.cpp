/*
 * Detects real input by comparing the source's running counts with those of the previous update(),
 * then holds the pause for a set time after the last change. cause() and status() answer from what
 * that update() stored.
 */
#include "pipeline/physical_input_pause.h"

namespace kelmtor {

bool PhysicalInputPause::update() {
    if (!source_) return paused_ = false;
    const PhysicalInputCounts now = source_->counts();
    const double t = clock_.monotonic_seconds();
    // The first look only sets the baseline.
    if (seen_) {
        if (now.keyboard != seen_->keyboard) {
            last_input_ = t;
            cause_ = Cause::keyboard;
        }
        // Checked second, so the mouse is named when both counts changed.
        if (now.pointer != seen_->pointer) {
            last_input_ = t;
            cause_ = Cause::mouse;
        }
    }
    seen_ = now;
    // With 1.0 s to resume and input at 10.0, 10.9 is paused and 11.0 is not. Input is timed even
    // while disabled, so enabling soon after it pauses at once.
    paused_ = enabled_ && last_input_ && t - *last_input_ < resume_seconds_ && t >= *last_input_;
    return paused_;
}

std::optional<PhysicalInputPause::Cause> PhysicalInputPause::cause() const {
    if (!paused_) return std::nullopt;
    return cause_;
}

std::optional<std::string> PhysicalInputPause::status() const {
    if (!paused_) return std::nullopt;
    return cause_ == Cause::mouse ? "paused: mouse in use" : "paused: keyboard in use";
}

}  // namespace kelmtor
