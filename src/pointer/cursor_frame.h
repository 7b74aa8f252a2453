#pragma once

#include <optional>
#include <string>

#include "gestures/gesture_bindings.h"
#include "vision/landmark_map.h"

namespace kelmtor {

// The trackpad region of the display frame: x1 < x2 and y1 < y2, in pixels.
struct TrackpadBox {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
};

// What the cursor controller is given for one frame of the pointer hand.
struct CursorFrame {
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
    // The index fingertip as the hand model placed it, before the tracker's
    // smoothing, in display-frame pixels (none: `lm`'s).
    std::optional<PrecisePoint> fingertip = std::nullopt;
    // Why a thumb touch that begins now may not click (a touch not made
    // from pointing), or nothing.
    std::optional<std::string> tap_held_back = std::nullopt;

    // A freeze or the three-finger gesture: no clicks and no motion.
    bool blocked() const { return freeze_cursor || is_3fp_active; }
    const GestureBindings& gestures() const {
        return bindings ? *bindings : GestureBindings::defaults();
    }
};

}  // namespace kelmtor
