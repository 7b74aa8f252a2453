/*
 * Runs the pointer hand's parts in a fixed order and picks the frame's label. Clicks go first
 * because their result tells the motion whether to hold the cursor; the dwell click goes last
 * because it needs the place the motion returns.
 */
#include "pointer/cursor_controller.h"

namespace kelmtor {

void CursorController::apply_settings(const Settings& s) {
    // Starts from the current settings, so fields not set here keep their values.
    PointerSettings pointer = motion.settings();
    pointer.filter = s.default_pointer_filter == "classic" ? PointerSettings::Filter::classic
                                                           : PointerSettings::Filter::adaptive;
    pointer.adaptive.precision = s.default_precision_aid;
    motion.set_settings(pointer);
    dwell.set_settings({s.default_dwell_click, s.default_dwell_seconds, s.default_dwell_radius});
}

std::optional<std::string> CursorController::update_cursor(const Frame& f) {
    const PointerClicks::Signals s = clicks.update(f);
    arrow_keys.update(f);
    const auto placed = motion.update(f, clicks.holds_cursor_still());
    // A fired tap or a drag counts too, so a dwell cannot complete during either.
    const bool clicking = s.left || s.dbl || s.right || clicks.has_fired_tap || clicks.is_drag_mode;
    if (dwell.update(placed, clicking)) return "Dwell Click";

    // The label, from the signals after arbitration.
    if (clicks.is_drag_mode) return "Dragging";
    if (s.dbl) return "Double Click";
    if (s.right) return "Right Click";
    if (s.left) return "Clicking";
    return std::nullopt;
}

}  // namespace kelmtor
