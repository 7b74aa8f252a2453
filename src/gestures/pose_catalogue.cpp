/*
 * Keeps the two tables that describe poses and gestures, and answers questions about a hand from
 * them. Landmarks go through the tests of the pose table and come out as one pose or a PoseSet;
 * the other helpers filter, rank or name such a set without looking at the hand again. Row order
 * carries meaning twice: a lookup by id uses the enumerator as the row index, and the first
 * matching row wins where one pose is wanted. The gesture table refers to poses by id, and the
 * built-in checklist is woven from both.
 */
#include "gestures/pose_catalogue.h"

#include <algorithm>

#include "core/ini_document.h"

namespace kelmtor {
namespace {

using G = GestureRecognizer;

// Makes a plain function out of a classifier method, so a table row can name it directly. It fits
// methods that take the landmarks alone; a default argument does not change a method's type, so
// the clicks, with their second parameter, need a lambda in the table.
template <bool (G::*Test)(const LandmarkMap&) const>
bool is(const G& gr, const LandmarkMap& lm) {
    return (gr.*Test)(lm);
}

// False as well when there is no direction at all, that is, when the hand is not in the d-pad pose
// or its palm points diagonally. At most one of the four d-pad rows can match a hand.
bool dpad_towards(const G& gr, const LandmarkMap& lm, std::string_view direction) {
    const auto d = gr.get_dpad_direction(lm);
    return d && *d == direction;
}

}  // namespace

// Built on the first call and kept until the program ends, so references and pointers to rows stay
// valid. Each row must stand at the position of its PoseId value. Moving a row also changes which
// pose first_of prefers when a hand passes several tests, as well as the order of names and
// checklist. Spider-Man and Horns share one finger test and are told apart by the thumb, so they
// exclude each other. The V-sign test serves two rows, Paste for a hand pose and CTRL for a
// modifier; their kinds keep them apart.
const std::vector<PoseInfo>& pose_catalogue() {
    using enum PoseId;
    constexpr auto hand = PoseKind::hand;
    constexpr auto modifier = PoseKind::modifier;
    constexpr auto idle = PoseKind::idle;
    constexpr bool holds = true, moves = false;      // the cursor
    constexpr bool listed = true, unlisted = false;  // on the built-in checklist
    constexpr bool steady = true, any_hand = false;  // a hand that may act (HandGuard)
    // clang-format off
    static const std::vector<PoseInfo> catalogue{
        // id, kind, name, test, the cursor, the hand it needs, status line place, checklist
        {spider_man, hand, "Spider-Man (Alt-Tab Menu)",
         [](const G& gr, const LandmarkMap& lm) { return gr.is_spider_man(lm) && gr.is_thumb_extended(lm); },
         holds, steady, 0, listed},
        {horns, hand, "Horns (Quick Alt-Tab)",
         [](const G& gr, const LandmarkMap& lm) { return gr.is_spider_man(lm) && !gr.is_thumb_extended(lm); },
         holds, steady, 0, listed},
        {v_sign, hand, "V-Sign (Paste)", is<&G::is_v_sign>, holds, steady, 5, listed},
        {pinky_ring_v, hand, "Pinky-Ring V (Copy)", is<&G::is_pinky_ring_v_sign>, holds, steady, 6, listed},
        {pinky_only, hand, "Pinky Only (Esc)", is<&G::is_pinky_only_extended>, holds, steady, 7, listed},
        {three_finger_open, hand, "3FP Ready", is<&G::is_three_finger_open>, moves, steady, 0, listed},
        {three_finger_pinch, hand, "3FP Pinch", is<&G::is_three_finger_pinch>, moves, steady, 0, listed},
        {enter_ready, hand, "Enter (Ready)", is<&G::is_enter_ready_pose>, moves, steady, 0, listed},
        {dpad_up, hand, "DPad (UP)",
         [](const G& gr, const LandmarkMap& lm) { return dpad_towards(gr, lm, "UP"); },
         moves, steady, 0, listed},
        {dpad_down, hand, "DPad (DOWN)",
         [](const G& gr, const LandmarkMap& lm) { return dpad_towards(gr, lm, "DOWN"); },
         moves, steady, 0, listed},
        {dpad_left, hand, "DPad (LEFT)",
         [](const G& gr, const LandmarkMap& lm) { return dpad_towards(gr, lm, "LEFT"); },
         moves, steady, 0, listed},
        {dpad_right, hand, "DPad (RIGHT)",
         [](const G& gr, const LandmarkMap& lm) { return dpad_towards(gr, lm, "RIGHT"); },
         moves, steady, 0, listed},
        {enter_curled, hand, "Enter (Curled)", is<&G::is_enter_curled_pose>, moves, steady, 0, listed},
        {vulcan, hand, "Vulcan (Salute)", is<&G::is_vulcan_salute>, holds, steady, 3, listed},
        {play_pause, hand, "Play/Pause", is<&G::is_play_pause_gesture>, holds, steady, 4, listed},
        {pinch_zoom, hand, "Pinch Zoom", nullptr, moves, steady, 0, listed},
        {focus_toggle, hand, "Focus Toggle", is<&G::is_app_focus_toggle_gesture>, holds, steady, 2, listed},
        {double_click, hand, "Double Click",
         [](const G& gr, const LandmarkMap& lm) { return gr.is_double_click_gesture(lm, false); },
         moves, steady, 0, listed},
        {right_click, hand, "Right Click",
         [](const G& gr, const LandmarkMap& lm) { return gr.is_right_click_gesture(lm, false); },
         moves, steady, 0, listed},
        {left_click, hand, "Left Click (Hold)",
         [](const G& gr, const LandmarkMap& lm) { return gr.is_thumb_clicking(lm, false); },
         moves, steady, 0, listed},
        {shaka, hand, "Shift (Scroll Mode)", is<&G::is_shift_modifier>, moves, steady, 0, listed},
        {fist, hand, "Fist", is<&G::is_fist>, moves, steady, 0, listed},
        {open_palm, hand, "Open Palm", is<&G::is_open_palm>, holds, any_hand, 1, listed},
        {pointer, hand, "Pointer", is<&G::is_strict_pointer>, moves, any_hand, 0, unlisted},
        {normal_pointer, idle, "Normal Pointer", nullptr, moves, any_hand, 0, listed},
        {alt_ctrl_shift, modifier, "ALT+CTRL+SHIFT", is<&G::is_alt_ctrl_shift_modifier>, moves, steady, 0, listed},
        {alt_ctrl, modifier, "ALT+CTRL", is<&G::is_alt_ctrl_modifier>, moves, steady, 0, listed},
        {alt_shift, modifier, "ALT+SHIFT", is<&G::is_alt_shift_modifier>, moves, steady, 0, listed},
        {ctrl_shift, modifier, "CTRL+SHIFT", is<&G::is_ctrl_shift_modifier>, moves, steady, 0, listed},
        {win, modifier, "WIN", is<&G::is_win_modifier>, moves, steady, 0, listed},
        {alt, modifier, "ALT", is<&G::is_alt_modifier>, moves, steady, 0, listed},
        {ctrl, modifier, "CTRL", is<&G::is_v_sign>, moves, steady, 0, listed},
        {shift, modifier, "SHIFT", is<&G::is_shift_modifier>, moves, steady, 0, listed},
        {mode_active, idle, "Mode Active", nullptr, moves, any_hand, 0, listed},
    };
    // clang-format on
    return catalogue;
}

// The index is not checked: a new enumerator needs its row at the same position, or this and later
// ids would give the wrong pose or read past the end.
const PoseInfo& pose_info(PoseId id) {
    return pose_catalogue()[static_cast<std::size_t>(id)];
}

bool shows(const GestureRecognizer& gr, const LandmarkMap& lm, PoseId id) {
    return pose_info(id).shown_by(gr, lm);
}

// Collects each matching hand pose, so one hand can show several at once. Modifier rows are left
// out, otherwise a V-sign would report CTRL along with Paste.
PoseSet poses_shown(const GestureRecognizer& gr, const LandmarkMap& lm) {
    PoseSet shown;
    for (const auto& p : pose_catalogue()) {
        if (p.kind == PoseKind::hand && p.shown_by(gr, lm)) shown.add(p.id);
    }
    return shown;
}

namespace {

// Stops at the first match of the wanted kind, so the row order is the priority and the tests
// after it are not run.
std::optional<PoseId> first_of(PoseKind kind, const GestureRecognizer& gr,
                               const LandmarkMap& lm) {
    for (const auto& p : pose_catalogue()) {
        if (p.kind == kind && p.shown_by(gr, lm)) return p.id;
    }
    return std::nullopt;
}

}  // namespace

// A hand that passes both Left Click (Hold) and Fist is reported as the click, whose row comes
// earlier.
std::optional<PoseId> first_hand_pose(const GestureRecognizer& gr, const LandmarkMap& lm) {
    return first_of(PoseKind::hand, gr, lm);
}

// The combinations stand before the single keys, so a hand that passed both ALT+CTRL and ALT would
// hold both keys.
std::optional<PoseId> first_modifier_pose(const GestureRecognizer& gr, const LandmarkMap& lm) {
    return first_of(PoseKind::modifier, gr, lm);
}

// Of the hand poses, this can keep Open Palm and Pointer, the two whose rows accept any hand.
PoseSet unguarded(const PoseSet& poses) {
    PoseSet out;
    for (const auto& p : pose_catalogue())
        if (!p.guarded && poses.has(p.id)) out.add(p.id);
    return out;
}

// One holding pose is enough: Fist with V-Sign holds the cursor, Fist alone does not, and an empty
// set never does.
bool holds_cursor(const PoseSet& poses) {
    const auto& all = pose_catalogue();
    return std::any_of(all.begin(), all.end(),
                       [&](const PoseInfo& p) { return p.holds_cursor && poses.has(p.id); });
}

// Place 0 keeps a pose off the status line; among the others the lowest place wins, whatever the
// row order. With V-Sign (5) and Vulcan (3) shown, V-Sign is met first and then replaced by
// Vulcan. Without a ranked pose the result is empty.
std::optional<PoseId> status_line_pose(const PoseSet& poses) {
    const PoseInfo* named = nullptr;
    for (const auto& p : pose_catalogue()) {
        if (p.status_place > 0 && poses.has(p.id) &&
            (!named || p.status_place < named->status_place))
            named = &p;
    }
    return named ? std::optional<PoseId>(named->id) : std::nullopt;
}

// Names come in catalogue order, not in the order the poses were added.
std::vector<std::string> pose_names(const PoseSet& poses) {
    std::vector<std::string> names;
    for (const auto& p : pose_catalogue()) {
        if (poses.has(p.id)) names.emplace_back(p.name);
    }
    return names;
}

// The displayed name doubles as the list of keys, so renaming a modifier row changes what is held.
// ALT+CTRL+SHIFT is cut at each plus into ALT, CTRL and SHIFT. The id should be that of a modifier
// pose: another name without a plus comes back whole as one supposed key.
std::vector<std::string> modifier_keys(PoseId id) {
    std::vector<std::string> keys;
    std::string_view name = pose_info(id).name;
    while (!name.empty()) {
        const auto plus = name.find('+');
        // After the last plus, find gives npos and substr takes the whole rest; the next line then
        // empties the view, which ends the loop.
        keys.emplace_back(name.substr(0, plus));
        name = plus == std::string_view::npos ? std::string_view() : name.substr(plus + 1);
    }
    return keys;
}

// Follows the catalogue, but pulls the poses of one gesture together behind its first pose. Enter
// (Curled) therefore comes straight after Enter (Ready), although the d-pad rows stand between
// them in the catalogue.
const std::vector<std::string>& builtin_checklist() {
    static const std::vector<std::string> list = [] {
        std::vector<std::string> names;
        const auto add = [&](PoseId id) {
            const PoseInfo& p = pose_info(id);
            // Skips unlisted poses and names already present. Both are needed: three gestures
            // share the 3FP pair, and a pose pulled forward comes up again at its own row.
            if (p.on_checklist && std::find(names.begin(), names.end(), p.name) == names.end())
                names.emplace_back(p.name);
        };
        for (const auto& p : pose_catalogue()) {
            add(p.id);
            for (const auto& g : gesture_table()) {
                // Only a gesture's first pose draws in the rest, so the order of poses within a
                // gesture's row matters. Gestures without poses are passed over, as front() on an
                // empty list is undefined.
                if (!g.poses.empty() && g.poses.front() == p.id) {
                    for (PoseId other : g.poses) add(other);
                }
            }
        }
        return names;
    }();
    return list;
}

// Rows must follow the order of GestureId, because gesture_info uses the id as an index. Keys have
// to be written in lower case, or find_gesture would not match them. An empty chord marks a
// gesture that can be switched on or off but has no key chord of its own. Rows with an empty pose
// list, such as maximize or screenshot, add nothing to the built-in checklist.
const std::vector<GestureInfo>& gesture_table() {
    using enum GestureId;
    using H = GestureHandler;
    using P = PoseId;
    // clang-format off
    static const std::vector<GestureInfo> table{
        // id, key, name, action, default chord, handler, poses, held shortcut
        {paste, "paste", "V-Sign (Paste)", "paste",
         "ctrl+v", H::held_shortcut, {P::v_sign}, "Paste"},
        {copy, "copy", "Pinky-Ring V (Copy)", "copy",
         "ctrl+c", H::held_shortcut, {P::pinky_ring_v}, "Copy"},
        {escape, "escape", "Pinky Only (Esc)", "escape",
         "esc", H::held_shortcut, {P::pinky_only}, "Escape"},
        {play_pause, "play_pause", "Play/Pause", "media play/pause (right hand)",
         "playpause", H::global_gestures, {P::play_pause}},
        {minimize, "minimize", "3FP Pinch", "minimise the active window",
         "", H::global_gestures, {P::three_finger_open, P::three_finger_pinch}},
        {close_window, "close_window", "ALT + 3FP Pinch", "close the active window",
         "", H::global_gestures, {P::three_finger_open, P::three_finger_pinch}},
        {show_desktop, "show_desktop", "SHIFT + 3FP Pinch", "show the desktop",
         "win+d", H::global_gestures, {P::three_finger_open, P::three_finger_pinch}},
        {maximize, "maximize", "Fist -> Open Palm", "maximise or bring back a window",
         "", H::gesture_state_machine, {}},
        {space, "space", "Spider-Man (Space)", "space bar (hand hanging)",
         "space", H::gesture_state_machine, {}},
        {enter, "enter", "Enter (Ready, Curled, Ready)", "Enter",
         "enter", H::gesture_state_machine, {P::enter_ready, P::enter_curled}},
        {scroll, "scroll", "Shift (Scroll Mode)", "scroll, or slides and history steps",
         "", H::gesture_state_machine, {P::shaka}},
        {alt_tab_menu, "alt_tab_menu", "Spider-Man (Alt-Tab Menu)",
         "window switcher, thumb taps step",
         "", H::gesture_state_machine, {P::spider_man}},
        {quick_alt_tab, "quick_alt_tab", "Horns (Quick Alt-Tab)",
         "previous window (Ctrl held: next tab)",
         "", H::gesture_state_machine, {P::horns}},
        {dpad_up, "dpad_up", "DPad (UP)", "arrow key",
         "up", H::cursor_controller, {P::dpad_up}},
        {dpad_down, "dpad_down", "DPad (DOWN)", "arrow key",
         "down", H::cursor_controller, {P::dpad_down}},
        {dpad_left, "dpad_left", "DPad (LEFT)", "arrow key",
         "left", H::cursor_controller, {P::dpad_left}},
        {dpad_right, "dpad_right", "DPad (RIGHT)", "arrow key",
         "right", H::cursor_controller, {P::dpad_right}},
        {left_click, "left_click", "Left Click (Hold)", "left click, held on: drag",
         "", H::cursor_controller, {P::left_click}},
        {double_click, "double_click", "Double Click", "double click",
         "", H::cursor_controller, {P::double_click}},
        {right_click, "right_click", "Right Click", "right click",
         "", H::cursor_controller, {P::right_click}},
        {clicker_pinch, "clicker_pinch", "Clicker Pinch", "left click with the other hand",
         "", H::cursor_controller, {}},
        {screenshot, "screenshot", "Screenshot (Both Hands)", "screenshot to a file",
         "", H::screenshot_gesture, {}},
        {focus_toggle, "focus_toggle", "Focus Toggle", "fetch or see through this window",
         "", H::focus_toggle_gesture, {P::focus_toggle}},
        {pause_salute, "pause_salute", "Vulcan (Salute)", "pause or resume tracking",
         "", H::global_gestures, {P::vulcan}},
        {modifier_alt_ctrl_shift, "modifier_alt_ctrl_shift", "ALT+CTRL+SHIFT",
         "hold Alt, Ctrl and Shift",
         "", H::left_hand_modifiers, {P::alt_ctrl_shift}},
        {modifier_alt_ctrl, "modifier_alt_ctrl", "ALT+CTRL", "hold Alt and Ctrl",
         "", H::left_hand_modifiers, {P::alt_ctrl}},
        {modifier_alt_shift, "modifier_alt_shift", "ALT+SHIFT", "hold Alt and Shift",
         "", H::left_hand_modifiers, {P::alt_shift}},
        {modifier_ctrl_shift, "modifier_ctrl_shift", "CTRL+SHIFT", "hold Ctrl and Shift",
         "", H::left_hand_modifiers, {P::ctrl_shift}},
        {modifier_win, "modifier_win", "WIN", "hold Win",
         "", H::left_hand_modifiers, {P::win}},
        {modifier_alt, "modifier_alt", "ALT", "hold Alt",
         "", H::left_hand_modifiers, {P::alt}},
        {modifier_ctrl, "modifier_ctrl", "CTRL", "hold Ctrl",
         "", H::left_hand_modifiers, {P::ctrl}},
        {modifier_shift, "modifier_shift", "SHIFT", "hold Shift",
         "", H::left_hand_modifiers, {P::shift}},
    };
    // clang-format on
    return table;
}

// Unchecked like pose_info: an enumerator added in the middle without its row would shift the ids
// after it onto their neighbours' entries.
const GestureInfo& gesture_info(GestureId id) {
    return gesture_table()[static_cast<std::size_t>(id)];
}

// The query is lowered and the stored key is compared as it stands, so "Paste" finds paste. An
// unknown or empty key gives null, which the caller must check; a found pointer refers to the
// static table and is not to be freed.
const GestureInfo* find_gesture(std::string_view key) {
    const std::string lower = ascii_lower(key);
    for (const auto& g : gesture_table()) {
        if (g.key == lower) return &g;
    }
    return nullptr;
}

}  // namespace kelmtor
