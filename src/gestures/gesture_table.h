#pragma once

#include <array>
#include <string_view>
#include <vector>

namespace kelmtor {

// Every gesture that fires an action, one per entry of the `[gestures]`
// section of the settings.
enum class GestureId {
    paste,
    copy,
    escape,
    play_pause,
    minimize,
    close_window,
    show_desktop,
    maximize,
    space,
    enter,
    scroll,
    alt_tab_menu,
    quick_alt_tab,
    dpad_up,
    dpad_down,
    dpad_left,
    dpad_right,
    left_click,
    double_click,
    right_click,
    clicker_pinch,
    screenshot,
    focus_toggle,
    pause_salute,
    modifier_alt_ctrl_shift,
    modifier_alt_ctrl,
    modifier_alt_shift,
    modifier_ctrl_shift,
    modifier_win,
    modifier_alt,
    modifier_ctrl,
    modifier_shift,
};

// The part of the program that decides when a gesture fires and asks its
// bindings whether it may.
enum class GestureHandler {
    pointer_routing,        // the pointer hand's held shortcuts
    global_gestures,        // three-finger pinch, salute, play/pause
    gesture_state_machine,  // window switching, scrolling, space, Enter, maximise
    cursor_controller,      // clicks and the d-pad
    screenshot_gesture,
    focus_toggle_gesture,
    left_hand_modifiers,  // the other hand's modifier poses
};

struct GestureInfo {
    GestureId id;
    std::string_view key;  // the entry of the `[gestures]` section
    // The gesture as the training checklist and the status line name it.
    std::string_view name;
    std::string_view action;  // what it does, in a few words
    // The key chord it sends, as the settings file writes it; empty for a
    // gesture that sends no key chord of its own (it is switched on or off only).
    std::string_view default_chord;
    GestureHandler handler;
    // The training checklist's entries that show this gesture's poses. An entry
    // is ticked in training only while a gesture that lists it is switched on.
    std::vector<std::string_view> checklist;
};

// The one table of the gestures: their keys, names, default chords and
// handlers, in the order the settings list them.
const std::vector<GestureInfo>& gesture_table();
const GestureInfo& gesture_info(GestureId id);
// The gesture of a `[gestures]` key (any case), if there is one.
const GestureInfo* find_gesture(std::string_view key);

}  // namespace kelmtor
