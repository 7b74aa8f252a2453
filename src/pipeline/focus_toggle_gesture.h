#pragma once

#include "pipeline/gesture_context.h"
#include "pipeline/left_hand_modifiers.h"

namespace kelmtor {

// The focus toggle pose held for 20 calls: brings the program's window to the
// front when it is minimised or behind others, else switches it between solid
// and click-through; with Alt held it toggles the skeleton, with Ctrl it sends
// Undo. Fires once per hold.
class FocusToggleGesture {
  public:
    FocusToggleGesture(GestureContext& ctx, const LeftHandModifiers& modifiers)
        : ctx_(ctx), modifiers_(modifiers) {}

    void handle(const LandmarkMap& lm);

    int frames() const { return focus_gesture_frames_; }
    bool held() const { return focus_gesture_held_; }

    static constexpr int kHold = 20;

  private:
    void act();

    GestureContext& ctx_;
    const LeftHandModifiers& modifiers_;
    int focus_gesture_frames_ = 0;
    bool focus_gesture_held_ = false;
};

}  // namespace kelmtor
