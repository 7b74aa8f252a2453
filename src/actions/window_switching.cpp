// Window switching of the action controller: the stepped Alt+Tab switch that
// stays on screen, the quick Alt+Tab and Ctrl+Tab, each aware of the modifier
// keys the other hand holds.
#include "actions/action_controller.h"

namespace kelmtor {

void ActionController::_force_foreground() {
    if (!app_window_ref_) return;
    try {
        const WindowId foreground = desktop_.foreground_window();
        const WindowId overlay = desktop_.top_level(app_window_ref_->overlay_window());
        if (overlay == 0 || foreground == overlay) return;
        desktop_.activate(overlay);
    } catch (...) {
    }
}

void ActionController::cycle_alt_tab() {
    std::lock_guard lock(button_mutex_);
    if (is_alt_tabbing_) {
        _press(vk::tab);
        return;
    }
    is_alt_tabbing_ = true;
    _force_foreground();
    // Ctrl+Alt+Tab released at once leaves the switcher on screen with no key held.
    _keybd(vk::ctrl, true);
    _keybd(vk::alt, true);
    _press(vk::tab);
    _keybd(vk::alt, false);
    _keybd(vk::ctrl, false);
}

void ActionController::confirm_alt_tab_locked(bool with_enter) {
    if (!is_alt_tabbing_) return;
    is_alt_tabbing_ = false;
    if (with_enter) _press(vk::enter);
    if (holds("CTRL")) _keybd(vk::ctrl, true);
}

void ActionController::confirm_alt_tab(bool with_enter) {
    std::lock_guard lock(button_mutex_);
    confirm_alt_tab_locked(with_enter);
}

void ActionController::cancel_alt_tab() {
    std::lock_guard lock(button_mutex_);
    if (!is_alt_tabbing_) return;
    _press(vk::escape);
    is_alt_tabbing_ = false;
    if (holds("CTRL")) _keybd(vk::ctrl, true);
}

void ActionController::quick_alt_tab() {
    _force_foreground();
    const bool ctrl = holds("CTRL");
    if (ctrl) _keybd(vk::ctrl, false);
    _keybd(vk::alt, true);
    if (holds("SHIFT")) _keybd(vk::shift, true);
    _press(vk::tab);
    _keybd(vk::alt, false);
    if (ctrl) _keybd(vk::ctrl, true);
}

void ActionController::quick_ctrl_tab() {
    _force_foreground();
    _keybd(vk::ctrl, true);
    if (holds("SHIFT")) _keybd(vk::shift, true);
    _press(vk::tab);
    if (!holds("CTRL")) _keybd(vk::ctrl, false);
}

}  // namespace kelmtor
