#pragma once

#include <optional>

#include "actions/action_controller.h"
#include "core/clock.h"
#include "gestures/gesture_recognizer.h"
#include "pointer/cursor_frame.h"
#include "pointer/one_euro_filter.h"

namespace kelmtor {

// Where a display-frame point lands on the screen area `area`: the point is
// held inside the trackpad region, whose width and height then span the area's
// (the region's right and bottom edges give exactly the area's width and height).
PrecisePoint trackpad_to_screen(PrecisePoint p, const TrackpadBox& box, const ScreenRect& area);

// The cursor's motion, once per frame: while the index is out and the middle
// finger is not, the index fingertip inside the trackpad region is mapped
// linearly onto the screen area (a monitor or the whole desktop, whose
// top-left corner is `screen_x`, `screen_y`) and smoothed by a pair of One
// Euro filters. Frames that do not move the cursor neither read nor advance
// the filters.
class CursorMotion {
  public:
    CursorMotion(ActionController& action_controller, const GestureRecognizer& gesture_recognizer,
                 Clock& clock)
        : action_controller_(action_controller), gr_(gesture_recognizer), clock_(clock) {}

    // `hold_still`: the filters follow the hand, but the cursor is not placed
    // (a tap holds it where it clicked).
    void update(const CursorFrame& frame, bool hold_still);
    void reset_filters();
    // How many frames so far placed the cursor (a place equal to the last one
    // included; frames that hold it still or frozen are not).
    long placements() const { return placements_; }

    std::optional<OneEuroFilter> filter_x;
    std::optional<OneEuroFilter> filter_y;

  private:
    ActionController& action_controller_;
    const GestureRecognizer& gr_;
    Clock& clock_;
    long placements_ = 0;
};

}  // namespace kelmtor
