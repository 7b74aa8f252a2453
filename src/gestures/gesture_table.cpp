/*
 * Holds the fixed list of gestures and two ways into it, by id and by settings key. The list is
 * built once, on the first call of gesture_table(), and isn't changed after that, so references
 * and pointers into it stay good while the program runs. gesture_info() takes the id's number as
 * the place in the list, so the rows must stand in the same order as the GestureId values.
 */
#include "gestures/gesture_table.h"

#include "core/ini_document.h"

namespace kelmtor {

// A function-local static is built on first use, so other static objects may call this during
// their own start, and C++ guards the first call against several threads. The texts are views of
// string literals and need no owner. A new gesture needs its enum value and its row at the same
// place; a row out of order would make gesture_info() answer with the wrong gesture.
const std::vector<GestureInfo>& gesture_table() {
    using enum GestureId;
    using H = GestureHandler;
    // clang-format off
    static const std::vector<GestureInfo> table{
        // id, key, name, action, default chord, handler, checklist entries
        {paste, "paste", "V-Sign (Paste)", "paste",
         "ctrl+v", H::pointer_routing, {"V-Sign (Paste)"}},
        {copy, "copy", "Pinky-Ring V (Copy)", "copy",
         "ctrl+c", H::pointer_routing, {"Pinky-Ring V (Copy)"}},
        {escape, "escape", "Pinky Only (Esc)", "escape",
         "esc", H::pointer_routing, {"Pinky Only (Esc)"}},
        {play_pause, "play_pause", "Play/Pause", "media play/pause (right hand)",
         "playpause", H::global_gestures, {"Play/Pause"}},
        {minimize, "minimize", "3FP Pinch", "minimise the active window",
         "", H::global_gestures, {"3FP Ready", "3FP Pinch"}},
        {close_window, "close_window", "ALT + 3FP Pinch", "close the active window",
         "", H::global_gestures, {"3FP Ready", "3FP Pinch"}},
        {show_desktop, "show_desktop", "SHIFT + 3FP Pinch", "show the desktop",
         "win+d", H::global_gestures, {"3FP Ready", "3FP Pinch"}},
        {maximize, "maximize", "Fist -> Open Palm", "maximise or bring back a window",
         "", H::gesture_state_machine, {}},
        {space, "space", "Spider-Man (Space)", "space bar (hand hanging)",
         "space", H::gesture_state_machine, {}},
        {enter, "enter", "Enter (Ready, Curled, Ready)", "Enter",
         "enter", H::gesture_state_machine, {"Enter (Ready)", "Enter (Curled)"}},
        {scroll, "scroll", "Shift (Scroll Mode)", "scroll, or slides and history steps",
         "", H::gesture_state_machine, {"Shift (Scroll Mode)"}},
        {alt_tab_menu, "alt_tab_menu", "Spider-Man (Alt-Tab Menu)",
         "window switcher, thumb taps step",
         "", H::gesture_state_machine, {"Spider-Man (Alt-Tab Menu)"}},
        {quick_alt_tab, "quick_alt_tab", "Horns (Quick Alt-Tab)",
         "previous window (Ctrl held: next tab)",
         "", H::gesture_state_machine, {"Horns (Quick Alt-Tab)"}},
        {dpad_up, "dpad_up", "DPad (UP)", "arrow key",
         "up", H::cursor_controller, {"DPad (UP)"}},
        {dpad_down, "dpad_down", "DPad (DOWN)", "arrow key",
         "down", H::cursor_controller, {"DPad (DOWN)"}},
        {dpad_left, "dpad_left", "DPad (LEFT)", "arrow key",
         "left", H::cursor_controller, {"DPad (LEFT)"}},
        {dpad_right, "dpad_right", "DPad (RIGHT)", "arrow key",
         "right", H::cursor_controller, {"DPad (RIGHT)"}},
        {left_click, "left_click", "Left Click (Hold)", "left click, held on: drag",
         "", H::cursor_controller, {"Left Click (Hold)"}},
        {double_click, "double_click", "Double Click", "double click",
         "", H::cursor_controller, {"Double Click"}},
        {right_click, "right_click", "Right Click", "right click",
         "", H::cursor_controller, {"Right Click"}},
        {clicker_pinch, "clicker_pinch", "Clicker Pinch", "left click with the other hand",
         "", H::cursor_controller, {}},
        {screenshot, "screenshot", "Screenshot (Both Hands)", "screenshot to a file",
         "", H::screenshot_gesture, {}},
        {focus_toggle, "focus_toggle", "Focus Toggle", "fetch or see through this window",
         "", H::focus_toggle_gesture, {"Focus Toggle"}},
        {pause_salute, "pause_salute", "Vulcan (Salute)", "pause or resume tracking",
         "", H::global_gestures, {"Vulcan (Salute)"}},
        {modifier_alt_ctrl_shift, "modifier_alt_ctrl_shift", "ALT+CTRL+SHIFT",
         "hold Alt, Ctrl and Shift",
         "", H::left_hand_modifiers, {"ALT+CTRL+SHIFT"}},
        {modifier_alt_ctrl, "modifier_alt_ctrl", "ALT+CTRL", "hold Alt and Ctrl",
         "", H::left_hand_modifiers, {"ALT+CTRL"}},
        {modifier_alt_shift, "modifier_alt_shift", "ALT+SHIFT", "hold Alt and Shift",
         "", H::left_hand_modifiers, {"ALT+SHIFT"}},
        {modifier_ctrl_shift, "modifier_ctrl_shift", "CTRL+SHIFT", "hold Ctrl and Shift",
         "", H::left_hand_modifiers, {"CTRL+SHIFT"}},
        {modifier_win, "modifier_win", "WIN", "hold Win",
         "", H::left_hand_modifiers, {"WIN"}},
        {modifier_alt, "modifier_alt", "ALT", "hold Alt",
         "", H::left_hand_modifiers, {"ALT"}},
        {modifier_ctrl, "modifier_ctrl", "CTRL", "hold Ctrl",
         "", H::left_hand_modifiers, {"CTRL"}},
        {modifier_shift, "modifier_shift", "SHIFT", "hold Shift",
         "", H::left_hand_modifiers, {"SHIFT"}},
    };
    // clang-format on
    return table;
}

// The id is the index, with no bounds check: enter has the value 9 and is the tenth row. GestureId
// gives its values no numbers of their own, so they run from 0 in the order of declaration.
const GestureInfo& gesture_info(GestureId id) {
    return gesture_table()[static_cast<std::size_t>(id)];
}

// Only the asked key is lower-cased, so the keys in the table must be written in lower case to be
// found: "Copy" becomes "copy" and gives the second row. An unknown key gives null, which the
// caller has to test.
const GestureInfo* find_gesture(std::string_view key) {
    const std::string lower = ascii_lower(key);
    for (const auto& g : gesture_table()) {
        // The loop variable is a reference, so this points into the static table and not at a copy
        // that ends here.
        if (g.key == lower) return &g;
    }
    return nullptr;
}

}  // namespace kelmtor
