#pragma once

#include <optional>

#include "actions/action_controller.h"
#include "gestures/gesture_recognizer.h"
#include "pointer/cursor_frame.h"

namespace kelmtor {

// The thumb-only d-pad pose as arrow keys, once per frame: the key of the
// palm's direction on the third frame, then repeats, every 5 frames and later
// every 4. Not while the Enter gesture runs, nor after it until the pose is
// left; freezes do not stop it.
class ArrowKeys {
  public:
    ArrowKeys(ActionController& action_controller, const GestureRecognizer& gesture_recognizer)
        : action_controller_(action_controller), gr_(gesture_recognizer) {}

    void update(const CursorFrame& frame);

    std::optional<int> dpad_current_key;
    int dpad_held_frames = 0;
    int dpad_repeat_count = 0;
    int dpad_cooldown = 0;
    bool dpad_was_enter_active = false;

  private:
    void press_dpad_key(const GestureBindings& bindings);

    ActionController& action_controller_;
    const GestureRecognizer& gr_;
};

}  // namespace kelmtor
