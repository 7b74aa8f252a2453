#pragma once

#include <optional>
#include <string>

#include "gestures/gesture_state_machine.h"

namespace kelmtor {

// The main window's status line: "TRACKING: ON | GESTURE: Pointer", then
// " [SLEEP]" in sleep mode and " | MOD: ALT + SHIFT" while modifiers are held.
// The gesture shows "None" until one was named and "N/A" while tracking is off.
// In practice mode it begins with "PRACTICE | ", or with "PRACTICE: " and the
// last action that would have been sent ("PRACTICE: would press Ctrl+V | ")
// while tracking is on.
// While the hands step aside for the real mouse or keyboard, the reason
// stands in the gesture's place ("TRACKING: ON | paused: mouse in use").
std::string status_line_text(bool track_flag, const std::optional<std::string>& gesture_name,
                             bool sleep_mode, const ModifierSet& active_modifiers,
                             const std::optional<std::string>& practice = std::nullopt,
                             const std::optional<std::string>& paused = std::nullopt);

}  // namespace kelmtor
