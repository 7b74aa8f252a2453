#pragma once

#include <memory>
#include <optional>
#include <string>

#include "gestures/gesture_state_machine.h"
#include "gestures/profile_manager.h"
#include "pipeline/display_geometry.h"
#include "pipeline/gesture_context.h"
#include "pipeline/handlers/focus_toggle_gesture.h"
#include "pipeline/handlers/global_gestures.h"
#include "pipeline/handlers/held_shortcuts.h"
#include "pipeline/handlers/left_hand_modifiers.h"
#include "pipeline/handlers/screenshot_gesture.h"
#include "pipeline/hands_data.h"
#include "pointer/cursor_controller.h"

namespace kelmtor {

// The normal-mode route of a hand pass: picks the pointer hand (and, with two
// hands, the clicker and the modifier hand), feeds the screenshot, focus
// toggle and modifier gestures, drives the gesture state machine, fires the
// pointer hand's shortcuts, decides whether the cursor stays still, names the
// pose for the status line and hands the pointer hand to the cursor.
class PointerRouting {
  public:
    // Which hand of a pass (by its place in the pass's list) had which role;
    // -1 for none. In two-hand mode the other hand is the clicker hand when
    // there is a pointer hand, and the modifier hand.
    struct Roles {
        int pointer = -1;
        int clicker = -1;
        int modifier = -1;
    };

    struct Parts {
        LeftHandModifiers& modifiers;
        ScreenshotGesture& screenshot;
        FocusToggleGesture& focus_toggle;
        CursorController& cursor;
        const ProfileManager& profile_manager;
    };

    PointerRouting(GestureContext& ctx, Parts parts) : ctx_(ctx), p_(parts), shortcuts_(ctx) {}

    // `screen`: the part of the desktop the pointer moves over.
    void route(const HandsData& hands, const GlobalPoses& seen, int three_finger_ready_frames,
               const DisplayGeometry& geometry, const ScreenRect& screen, bool two_hand_mode);
    // A pass without hands: the pointer holds start again.
    void on_no_hands_pass() {
        left_pointer_hold_frames_ = 0;
        right_pointer_hold_frames_ = 0;
    }
    void tick_cooldowns() { shortcuts_.tick_cooldowns(); }

    // A thumb touch clicks only this many seconds after the pointer hand pointed.
    void set_tap_after_pointing(double seconds) { tap_after_pointing_ = seconds; }

    const std::string& active_pointer_hand() const { return active_pointer_hand_; }
    int left_pointer_hold_frames() const { return left_pointer_hold_frames_; }
    int right_pointer_hold_frames() const { return right_pointer_hold_frames_; }
    const std::optional<std::string>& current_gesture_name() const { return current_gesture_name_; }
    const GestureStateMachine* gesture_state_machine() const { return state_machine_.get(); }
    const HeldShortcuts& shortcuts() const { return shortcuts_; }
    // The pointer hand of the last routed pass, if it had one.
    const std::optional<LandmarkMap>& last_pointer_hand() const { return last_pointer_hand_; }
    // The roles of the last routed pass's hands.
    const Roles& last_roles() const { return last_roles_; }

  private:
    bool qualifies(const LandmarkMap&) const { return true; }  // full maps hold every landmark
    void count_pointer_hold(const LandmarkMap* lm, int& frames, const char* side);
    void with_pointer_hand(const LandmarkMap& pointer, const std::optional<PrecisePoint>& fingertip,
                           const LandmarkMap* clicker, const GlobalPoses& seen,
                           int three_finger_ready_frames, const DisplayGeometry& geometry,
                           const ScreenRect& screen, bool two_hand_mode);
    bool handle_gestures(const LandmarkMap& pointer);
    std::string frame_name(const LandmarkMap& pointer, const PoseSet& poses, bool spider_man_now,
                           const GlobalPoses& seen, int three_finger_ready_frames) const;

    GestureContext& ctx_;
    Parts p_;
    std::string active_pointer_hand_ = "Right";
    int left_pointer_hold_frames_ = 0;
    int right_pointer_hold_frames_ = 0;
    std::unique_ptr<GestureStateMachine> state_machine_;
    std::optional<std::string> current_gesture_name_;
    HeldShortcuts shortcuts_;
    std::optional<LandmarkMap> last_pointer_hand_;
    Roles last_roles_;
    double tap_after_pointing_ = 0.5;
    double last_pointing_time_ = -1e9;  // monotonic: the pointer hand's last pointing pass
};

}  // namespace kelmtor
