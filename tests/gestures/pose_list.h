/*
 * Turns a hand into the set of names of the classifiers that accept it. The list pairs each name
 * with a member function of GestureRecognizer, and poses_of calls them one after another on a
 * recognizer of its own. Comparing the whole set with an expected one catches a pose that holds
 * unexpectedly, but only if its classifier is in the list.
 */
#pragma once

// Every static pose classifier by name, so tables can say which poses a hand
// shows and check that no other one holds.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "gestures/gesture_recognizer.h"

namespace kelmtor::test {

struct NamedPose {
    const char* name;
    // The type admits only const tests that take the landmarks alone. One with a further
    // parameter, such as is_right_click_gesture with its flag, does not fit, even if that
    // parameter has a default.
    bool (GestureRecognizer::*test)(const LandmarkMap&) const;
};

inline const std::vector<NamedPose>& static_poses() {
    using G = GestureRecognizer;
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::vector<NamedPose> poses{
        {"fist", &G::is_fist},
        {"open_palm", &G::is_open_palm},
        {"open_palm_spread", &G::is_open_palm_spread},
        {"thumb_extended", &G::is_thumb_extended},
        {"thumb_closed", &G::is_thumb_closed},
        {"v_sign", &G::is_v_sign},
        {"pinky_ring_v_sign", &G::is_pinky_ring_v_sign},
        {"pinky_only_extended", &G::is_pinky_only_extended},
        {"spider_man", &G::is_spider_man},
        {"spider_man_upside_down", &G::is_spider_man_upside_down},
        {"strict_pointer", &G::is_strict_pointer},
        {"app_focus_toggle", &G::is_app_focus_toggle_gesture},
        {"alt", &G::is_alt_modifier},
        {"shift", &G::is_shift_modifier},
        {"alt_ctrl", &G::is_alt_ctrl_modifier},
        {"alt_shift", &G::is_alt_shift_modifier},
        {"ctrl_shift", &G::is_ctrl_shift_modifier},
        {"alt_ctrl_shift", &G::is_alt_ctrl_shift_modifier},
        {"win", &G::is_win_modifier},
        {"three_finger_open", &G::is_three_finger_open},
        {"three_finger_pinch", &G::is_three_finger_pinch},
        {"enter_ready", &G::is_enter_ready_pose},
        {"enter_curled", &G::is_enter_curled_pose},
        {"play_pause", &G::is_play_pause_gesture},
        {"vulcan", &G::is_vulcan_salute},
    };
    return poses;
}

inline std::set<std::string> poses_of(const LandmarkMap& lm) {
    const GestureRecognizer g;
    // A set makes the result independent of the order of the list.
    std::set<std::string> found;
    for (const auto& pose : static_poses()) {
        if ((g.*pose.test)(lm)) found.insert(pose.name);
    }
    return found;
}

}  // namespace kelmtor::test
