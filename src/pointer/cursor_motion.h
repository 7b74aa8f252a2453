#pragma once

#include <optional>
#include <utility>

#include "actions/action_controller.h"
#include "core/clock.h"
#include "gestures/gesture_recognizer.h"
#include "pointer/cursor_frame.h"
#include "pointer/one_euro_filter.h"
#include "pointer/pointer_filter.h"

namespace kelmtor {

// Where a display-frame point lands on the screen area `area`: the point is
// held inside the trackpad region, whose width and height then span the area's
// (the region's right and bottom edges give exactly the area's width and height).
PrecisePoint trackpad_to_screen(PrecisePoint p, const TrackpadBox& box, const ScreenRect& area);
// And back: the display-frame point that lands on screen point `p`.
PrecisePoint screen_to_trackpad(PrecisePoint p, const TrackpadBox& box, const ScreenRect& area);

// How the fingertip drives the cursor. `adaptive`: the hand model's own
// fingertip, to a fraction of a pixel, through the PointerFilter (quick on a
// moving hand, still on a still one, with the precision aid). `classic`: the
// tracker's smoothed fingertip in whole display pixels through a pair of One
// Euro filters (minimum cut-off 1 Hz, beta 0.1), about four frames behind a
// moving hand.
struct PointerSettings {
    enum class Filter { adaptive, classic };
    Filter filter = Filter::adaptive;
    PointerFilterSettings adaptive;
};

// The cursor's motion, once per frame: while the index is out and the middle
// finger is not, the index fingertip inside the trackpad region is mapped
// linearly onto the screen area (a monitor or the whole desktop, whose
// top-left corner is `screen_x`, `screen_y`) and smoothed (PointerSettings).
// Frames that do not move the cursor neither read nor advance the filters.
class CursorMotion {
  public:
    CursorMotion(ActionController& action_controller, const GestureRecognizer& gesture_recognizer,
                 Clock& clock)
        : action_controller_(action_controller), gr_(gesture_recognizer), clock_(clock) {}

    // `hold_still`: the filters follow the hand, but the cursor is not placed
    // (a tap holds it where it clicked). Returns where it placed the cursor.
    std::optional<std::pair<int, int>> update(const CursorFrame& frame, bool hold_still);
    void reset_filters();
    bool filters_running() const { return filter_.running() || filter_x.has_value(); }
    // How the fingertip drives the cursor, from the next frame on.
    void set_settings(const PointerSettings& settings);
    const PointerSettings& settings() const { return settings_; }
    const PointerFilter& filter() const { return filter_; }
    // How many frames so far placed the cursor (a place equal to the last one
    // included; frames that hold it still or frozen are not).
    long placements() const { return placements_; }

    // The classic filters.
    std::optional<OneEuroFilter> filter_x;
    std::optional<OneEuroFilter> filter_y;

  private:
    ActionController& action_controller_;
    const GestureRecognizer& gr_;
    Clock& clock_;
    long placements_ = 0;
    PointerSettings settings_;
    PointerFilter filter_;
};

}  // namespace kelmtor
