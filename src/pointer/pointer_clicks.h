#pragma once

#include <optional>
#include <string>

#include "actions/action_controller.h"
#include "core/clock.h"
#include "gestures/gesture_recognizer.h"
#include "pointer/cursor_frame.h"

namespace kelmtor {

// The pointer hand's clicks, once per frame: a thumb touch on the middle
// finger is a left click and, held on, a drag; a touch on the ring finger a
// double click; a thumb-to-pinky pinch a right click; in two-hand mode the
// other hand's thumb-to-index pinch is a left click too. Left clicks are
// refused while the suppression after the Spider-Man pose runs.
class PointerClicks {
  public:
    // The click signals of a frame after arbitration (a fist cancels all, a
    // double or right click wins over a left one), also where a freeze kept
    // them from acting: the frame's label is made from them.
    struct Signals {
        bool left = false;
        bool dbl = false;
        bool right = false;
    };

    PointerClicks(ActionController& action_controller, const GestureRecognizer& gesture_recognizer,
                  Clock& clock)
        : action_controller_(action_controller), gr_(gesture_recognizer), clock_(clock) {}

    Signals update(const CursorFrame& frame);
    // From a tap until the contact ends or a drag begins, the cursor holds still.
    bool holds_cursor_still() const { return has_fired_tap && !is_drag_mode; }

    int click_suppress_frames = 0;
    int click_hold_frames = 0;
    bool has_fired_tap = false;
    bool is_drag_mode = false;
    // Why the current contact clicks nothing (CursorFrame::tap_held_back at its start).
    std::optional<std::string> tap_held_back;
    bool waiting_for_click_release = false;
    bool has_fired_double_click = false;
    bool has_fired_right_click = false;
    int right_click_held_frames = 0;
    int right_click_cooldown = 0;
    int right_click_post_scroll_cooldown = 0;
    bool prev_scrolling_mode = false;

  private:
    struct Read;
    Read read(const CursorFrame& frame);
    void double_click(bool shown, const CursorFrame& frame);
    void right_click(bool shown, bool pinch_shown, const CursorFrame& frame);
    void left_click(const Read& r, const CursorFrame& frame);

    ActionController& action_controller_;
    const GestureRecognizer& gr_;
    Clock& clock_;
};

}  // namespace kelmtor
