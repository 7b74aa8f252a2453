#pragma once

#include <set>
#include <string>

#include "actions/action_controller.h"
#include "gestures/gesture_bindings.h"
#include "gestures/gesture_recognizer.h"
#include "gestures/profile_manager.h"

namespace kelmtor {

// The modifier names the other hand holds down ("ALT", "CTRL", "SHIFT", "WIN").
using ModifierSet = std::set<std::string>;

// Turns the pointer hand's poses over successive frames into window switching
// (Spider-Man and Horns), scrolling or slide and history steps (shaka), the
// space bar (hanging Spider-Man), Enter (ready, curled, ready) and maximise (a
// fist opened into a spread hand). One call per frame with a pointer hand. A
// gesture switched off in `bindings` goes through its states as ever but
// sends nothing and logs nothing.
class GestureStateMachine {
  public:
    GestureStateMachine(const GestureRecognizer& gr, ActionController& action_controller,
                        const ProfileManager& profile_manager,
                        const GestureBindings& bindings = GestureBindings::defaults())
        : gr(gr),
          action_controller(action_controller),
          profile_manager(profile_manager),
          bindings(bindings) {}

    // Returns true when the hand shows the upright Spider-Man pose in this frame.
    bool handle_gestures(const LandmarkMap& lm, const ModifierSet& active_modifiers = {});

    const GestureRecognizer& gr;
    ActionController& action_controller;
    const ProfileManager& profile_manager;
    const GestureBindings& bindings;

    bool is_in_spider_man = false;
    bool alt_tab_overlay_active = false;
    int alt_tab_cooldown = 0;
    bool prev_thumb_closed = false;
    int thumb_hold_frames = 0;
    int alt_tab_timeout_frames = 0;
    int click_suppress_frames = 0;
    int fist_counter = 0;
    int fist_hold_frames = 0;
    int fist_release_timer = 0;
    int maximize_cooldown = 0;
    bool is_scrolling_mode = false;
    int scroll_cooldown = 0;
    int scroll_velocity = 40;
    int space_cooldown = 0;
    int enter_state = 0;
    int enter_timeout = 0;
    int enter_cooldown = 0;

  private:
    // Tells why the gesture fires; whether it may act.
    bool fires(GestureId id, const std::string& rule) const {
        return gesture_fires(bindings, id, rule, action_controller);
    }
    void scroll_step(const LandmarkMap& lm, const ModifierSet& active_modifiers);
    void enter_gesture(const LandmarkMap& lm);
};

}  // namespace kelmtor
