#pragma once

#include <optional>

#include "pipeline/gesture_context.h"
#include "pipeline/handlers/left_hand_modifiers.h"
#include "pipeline/hands_data.h"

namespace kelmtor {

// What the global gestures saw in a hand pass (the pointer routing reuses it).
struct GlobalPoses {
    bool salute = false;
    bool play_pause = false;  // on a right hand
    bool three_finger_open = false;
    bool three_finger_pinch = false;
};

// The gestures that act in every mode, on any hand: the three-finger pinch
// (minimise the active window, close it with Alt, show the desktop with
// Shift), the Vulcan salute (pause and resume tracking) and the right hand's
// play/pause pose. Each is a hold counter with a cooldown or re-arm rule, so a
// pose held for a while fires once.
class GlobalGestures {
  public:
    GlobalGestures(GestureContext& ctx, const LeftHandModifiers& modifiers)
        : ctx_(ctx), modifiers_(modifiers) {}

    // One hand pass, before the hands are routed by mode.
    GlobalPoses evaluate(const HandsData& hands);
    // A pass without hands: the salute's absence rule, the holds cleared, the
    // ready window running out.
    void on_no_hands_pass();
    // Every tick, packet or not.
    void tick_cooldowns() {
        if (minimize_cooldown_ > 0) --minimize_cooldown_;
    }

    int three_finger_open_hold_frames() const { return three_finger_open_hold_frames_; }
    int three_finger_ready_frames() const { return three_finger_ready_frames_; }
    int minimize_cooldown() const { return minimize_cooldown_; }
    int vulcan_hold_frames() const { return vulcan_hold_frames_; }
    bool vulcan_fired_this_hold() const { return vulcan_fired_this_hold_; }
    int vulcan_absent_frames() const { return vulcan_absent_frames_; }
    int play_pause_hold_frames() const { return play_pause_hold_frames_; }
    int play_pause_cooldown() const { return play_pause_cooldown_; }

  private:
    void three_finger_pinch(const GlobalPoses& seen, bool training);
    void vulcan_salute(bool seen);
    void vulcan_absent();
    void play_pause(bool seen, bool training);

    GestureContext& ctx_;
    const LeftHandModifiers& modifiers_;

    int three_finger_open_hold_frames_ = 0;
    int three_finger_ready_frames_ = 0;
    int minimize_cooldown_ = 0;
    int vulcan_hold_frames_ = 0;
    bool vulcan_fired_this_hold_ = false;
    int vulcan_absent_frames_ = 0;
    std::optional<double> vulcan_absent_time_;
    int play_pause_hold_frames_ = 0;
    int play_pause_cooldown_ = 0;
};

}  // namespace kelmtor
