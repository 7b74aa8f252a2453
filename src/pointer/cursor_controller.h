#pragma once

#include <optional>
#include <string>

#include "actions/action_controller.h"
#include "core/clock.h"
#include "core/settings.h"
#include "gestures/gesture_recognizer.h"
#include "pointer/arrow_keys.h"
#include "pointer/cursor_frame.h"
#include "pointer/cursor_motion.h"
#include "pointer/dwell_click.h"
#include "pointer/pointer_clicks.h"

namespace kelmtor {

// Turns the pointer hand into mouse input, once per frame: its clicks (thumb
// touches click, drag, double-click and right-click), its arrow keys (the
// thumb-only pose), its motion (the index fingertip drives the cursor) and,
// when switched on, the dwell click (the cursor at rest clicks).
// Clicks are settled before the cursor moves, so that the down and up of a tap
// land on one spot. A gesture switched off in the frame's bindings goes
// through its states as ever but sends nothing.
class CursorController {
  public:
    using Frame = CursorFrame;

    CursorController(ActionController& action_controller,
                     const GestureRecognizer& gesture_recognizer, Clock& clock = system_clock())
        : action_controller(action_controller),
          gesture_recognizer(gesture_recognizer),
          clicks(action_controller, gesture_recognizer, clock),
          arrow_keys(action_controller, gesture_recognizer),
          motion(action_controller, gesture_recognizer, clock),
          dwell(action_controller, clock) {}

    void reset_filters() {
        motion.reset_filters();
        dwell.reset();
    }
    void set_pointer_settings(const PointerSettings& settings) { motion.set_settings(settings); }
    // The settings' pointer filter, precision aid and dwell click.
    void apply_settings(const Settings& settings);
    // One frame; returns its label: "Dragging", "Double Click", "Right Click",
    // "Clicking", "Dwell Click", or nothing.
    std::optional<std::string> update_cursor(const Frame& frame);
    long placements() const { return motion.placements(); }

    ActionController& action_controller;
    const GestureRecognizer& gesture_recognizer;
    PointerClicks clicks;
    ArrowKeys arrow_keys;
    CursorMotion motion;
    DwellClick dwell;
};

}  // namespace kelmtor
