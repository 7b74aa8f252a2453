#pragma once

#include "pipeline/gesture_context.h"
#include "pipeline/handlers/left_hand_modifiers.h"

namespace kelmtor {

// The focus toggle pose held for 20 calls: brings the program's window to the
// front when it is minimised or behind others, else switches it between solid
// and click-through; with Alt held it toggles the skeleton, with Ctrl it sends
// Undo. Fires once per hold.
class FocusToggleGesture {
  public:
    FocusToggleGesture(GestureContext& ctx, LeftHandModifiers& modifiers)
        : ctx_(ctx), modifiers_(modifiers) {}

    // One call with a hand. `modifier_hand`: this very hand is the one whose
    // pose holds the modifier keys (two-hand mode with the left hand pointing).
    // The focus pose is itself a modifier pose (Ctrl+Shift), so the keys it
    // holds ask for neither the skeleton nor Undo: when the gesture fires they
    // are let go and the window is fetched or toggled.
    void handle(const LandmarkMap& lm, bool modifier_hand = false);

    int frames() const { return focus_gesture_frames_; }
    bool held() const { return focus_gesture_held_; }
    // The modifier hand fired the gesture and still shows the pose: it holds
    // no keys until it leaves the pose.
    bool fired_by_modifier_hand() const { return fired_by_modifier_hand_; }

    static constexpr int kHold = 20;

  private:
    void act(bool modifier_hand, bool alt, bool ctrl);

    GestureContext& ctx_;
    LeftHandModifiers& modifiers_;
    int focus_gesture_frames_ = 0;
    bool focus_gesture_held_ = false;
    bool fired_by_modifier_hand_ = false;
};

}  // namespace kelmtor
