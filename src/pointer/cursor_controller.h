#pragma once

#include <optional>
#include <string>

#include "actions/action_controller.h"
#include "core/clock.h"
#include "gestures/gesture_bindings.h"
#include "gestures/gesture_recognizer.h"
#include "pointer/one_euro_filter.h"

namespace kelmtor {

// The trackpad region of the display frame: x1 < x2 and y1 < y2, in pixels.
struct TrackpadBox {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
};

// Where a display-frame point lands on the screen area `area`: the point is
// held inside the trackpad region, whose width and height then span the area's
// (the region's right and bottom edges give exactly the area's width and height).
PrecisePoint trackpad_to_screen(PrecisePoint p, const TrackpadBox& box, const ScreenRect& area);

// Turns the pointer hand into mouse input, once per frame: the index fingertip
// inside the trackpad region drives the cursor over the screen area (a monitor
// or the whole desktop, whose top-left corner is `screen_x`, `screen_y`) through a
// pair of One Euro filters; thumb touches click, drag, double-click and
// right-click; the thumb-only pose presses arrow keys. Clicks are settled
// before the cursor moves, so that the down and up of a tap land on one spot.
// A gesture switched off in the frame's bindings goes through its states as
// ever but sends nothing.
class CursorController {
  public:
    struct Frame {
        const LandmarkMap& lm;
        bool freeze_cursor = false;
        TrackpadBox bbox;
        int screen_width = 0;
        int screen_height = 0;
        int screen_x = 0;
        int screen_y = 0;
        int box_w = 0;
        int box_h = 0;
        bool two_hand_mode = false;
        const LandmarkMap* clicker_lm = nullptr;
        bool is_3fp_active = false;
        bool is_scrolling_mode = false;
        bool is_enter_active = false;
        // The gestures switched on and their chords (null: the defaults).
        const GestureBindings* bindings = nullptr;
    };

    CursorController(ActionController& action_controller,
                     const GestureRecognizer& gesture_recognizer, Clock& clock = system_clock())
        : action_controller(action_controller),
          gesture_recognizer(gesture_recognizer),
          clock_(clock) {}

    void reset_filters();
    // One frame; returns its label: "Dragging", "Double Click", "Right Click",
    // "Clicking", or nothing.
    std::optional<std::string> update_cursor(const Frame& frame);
    // How many frames so far placed the cursor (a place equal to the last one
    // included; frames that hold it still or frozen are not).
    long placements() const { return placements_; }

    ActionController& action_controller;
    const GestureRecognizer& gesture_recognizer;
    std::optional<OneEuroFilter> filter_x;
    std::optional<OneEuroFilter> filter_y;
    int click_suppress_frames = 0;
    int click_hold_frames = 0;
    bool has_fired_tap = false;
    bool is_drag_mode = false;
    bool waiting_for_click_release = false;
    bool has_fired_double_click = false;
    bool has_fired_right_click = false;
    int right_click_held_frames = 0;
    int right_click_cooldown = 0;
    int right_click_post_scroll_cooldown = 0;
    bool prev_scrolling_mode = false;
    std::optional<int> dpad_current_key;
    int dpad_held_frames = 0;
    int dpad_repeat_count = 0;
    int dpad_cooldown = 0;
    bool dpad_was_enter_active = false;

  private:
    void press_dpad_key(const GestureBindings& bindings);

    Clock& clock_;
    long placements_ = 0;
};

}  // namespace kelmtor
