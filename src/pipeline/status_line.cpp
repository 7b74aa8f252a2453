/*
 * Builds the line from its arguments alone, appending the pieces in display order: practice
 * prefix, tracking, gesture or pause reason, sleep mark, modifiers.
 */
#include "pipeline/status_line.h"

namespace kelmtor {

std::string status_line_text(bool track_flag, const std::optional<std::string>& gesture_name,
                             bool sleep_mode, const ModifierSet& active_modifiers,
                             const std::optional<std::string>& practice,
                             const std::optional<std::string>& paused) {
    std::string text;
    // With tracking off no gesture acts: the last action is no news any more.
    if (practice)
        text = practice->empty() || !track_flag ? "PRACTICE | " : "PRACTICE: " + *practice + " | ";
    text += std::string("TRACKING: ") + (track_flag ? "ON" : "OFF") + " | ";
    // A pause reason counts only while tracking is on; with tracking off the line reads "GESTURE:
    // N/A" even when a reason is passed.
    if (track_flag && paused) {
        text += *paused;
    } else {
        text += "GESTURE: ";
        text += !track_flag ? "N/A" : gesture_name.value_or("None");
    }
    if (sleep_mode) text += " [SLEEP]";
    if (!active_modifiers.empty()) {
        text += " | MOD: ";
        bool first = true;
        for (const auto& name : active_modifiers) {
            // The separator goes before each name but the first, so one held modifier shows no
            // "+".
            if (!first) text += " + ";
            text += name;
            first = false;
        }
    }
    return text;
}

}  // namespace kelmtor
