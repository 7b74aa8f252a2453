#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gestures/gesture_recognizer.h"

namespace kelmtor {

// ---- poses ----------------------------------------------------------------

// Every pose the program names, in the catalogue's order (see `pose_catalogue`).
enum class PoseId {
    // Any hand; the training scan names a hand by the first of these it shows.
    spider_man,
    horns,
    v_sign,
    pinky_ring_v,
    pinky_only,
    three_finger_open,
    three_finger_pinch,
    enter_ready,
    dpad_up,
    dpad_down,
    dpad_left,
    dpad_right,
    enter_curled,
    vulcan,
    play_pause,
    pinch_zoom,
    focus_toggle,
    double_click,
    right_click,
    left_click,
    shaka,
    fist,
    open_palm,
    pointer,
    normal_pointer,
    // The modifier hand, first match wins.
    alt_ctrl_shift,
    alt_ctrl,
    alt_shift,
    ctrl_shift,
    win,
    alt,
    ctrl,
    shift,
    mode_active,
};

enum class PoseKind {
    hand,      // read on any hand
    modifier,  // the modifier hand's keys to hold: its name is their names joined by "+"
    idle,      // no pose: what training calls a hand of its role that shows none
};

// A pose's test: a pure function of one hand (the recogniser's classifiers).
using PoseTest = bool (*)(const GestureRecognizer&, const LandmarkMap&);

struct PoseInfo {
    PoseId id;
    PoseKind kind;
    // As training, the checklist, --explain and the status line name it.
    std::string_view name;
    PoseTest test;  // null: no test shows it
    // While the pointer hand shows it, the cursor neither moves nor clicks.
    bool holds_cursor;
    // It acts only from a hand that may act (steady, wholly in the picture,
    // of a user's size: see HandGuard); a hand held back shows it to nothing
    // that acts.
    bool guarded;
    // Its place on the status line, which names the frame by the first of the
    // cursor-holding poses shown, the lowest place first; 0: it does not.
    int status_place;
    // An entry of the built-in training checklist.
    bool on_checklist;

    bool shown_by(const GestureRecognizer& gr, const LandmarkMap& lm) const {
        return test && test(gr, lm);
    }
};

// The poses of a hand, as a set of ids.
class PoseSet {
  public:
    bool has(PoseId id) const { return (bits_ >> static_cast<unsigned>(id)) & 1u; }
    void add(PoseId id) { bits_ |= std::uint64_t{1} << static_cast<unsigned>(id); }
    bool empty() const { return bits_ == 0; }
    bool operator==(const PoseSet&) const = default;

  private:
    std::uint64_t bits_ = 0;
};
// A pose beyond the set's 64 bits would shift past its width.
static_assert(static_cast<unsigned>(PoseId::mode_active) < 64, "PoseSet holds 64 poses at most");

// The one catalogue of the poses, in the order of their ids: the hand poses
// in the order the training scan tries them, the first shown naming the hand
// (the salute before the open palm it also is), the idle pointer hand, the
// modifier poses in the order the modifier hand tries them, the idle mode hand.
const std::vector<PoseInfo>& pose_catalogue();
const PoseInfo& pose_info(PoseId id);
// Whether the hand shows the pose.
bool shows(const GestureRecognizer& gr, const LandmarkMap& lm, PoseId id);
// Every hand pose the hand shows.
PoseSet poses_shown(const GestureRecognizer& gr, const LandmarkMap& lm);
// The first hand pose the hand shows: the name training gives it.
std::optional<PoseId> first_hand_pose(const GestureRecognizer& gr, const LandmarkMap& lm);
// The first modifier pose the hand shows: the keys a modifier hand holds.
std::optional<PoseId> first_modifier_pose(const GestureRecognizer& gr, const LandmarkMap& lm);
// The poses of the set that a hand held back may still act with.
PoseSet unguarded(const PoseSet& poses);
// Whether one of the poses holds the cursor.
bool holds_cursor(const PoseSet& poses);
// The cursor-holding pose of the set the status line names the frame by.
std::optional<PoseId> status_line_pose(const PoseSet& poses);
// The names of the poses in the set, in the catalogue's order.
std::vector<std::string> pose_names(const PoseSet& poses);
// The modifier names a modifier pose holds ("ALT", "CTRL"), in its name's order.
std::vector<std::string> modifier_keys(PoseId id);
// The training checklist when no file gives one: the catalogue's entries in
// its order, the poses of one gesture side by side (Enter's ready and curled).
const std::vector<std::string>& builtin_checklist();

// ---- gestures -------------------------------------------------------------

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
    held_shortcut,          // the pointer hand's pose held: its chord once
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
    // The gesture as the settings and the help window name it.
    std::string_view name;
    std::string_view action;  // what it does, in a few words
    // The key chord it sends, as the settings file writes it; empty for a
    // gesture that sends no key chord of its own (it is switched on or off only).
    std::string_view default_chord;
    GestureHandler handler;
    // The poses that show it. Training ticks a pose's checklist entry only
    // while a gesture it shows is switched on. A held shortcut fires on its
    // first pose.
    std::vector<PoseId> poses;
    // A held shortcut: what its lines call it ("Paste" for "Paste (Ctrl+V)").
    std::string_view shortcut = {};
};

// The one table of the gestures: their keys, names, default chords, handlers
// and poses, in the order the settings list them.
const std::vector<GestureInfo>& gesture_table();
const GestureInfo& gesture_info(GestureId id);
// The gesture of a `[gestures]` key (any case), if there is one.
const GestureInfo* find_gesture(std::string_view key);

}  // namespace kelmtor
