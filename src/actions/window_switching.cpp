// Window switching of the action controller: the stepped Alt+Tab switch that
// stays on screen, the quick Alt+Tab and Ctrl+Tab, each aware of the modifier
// keys the other hand holds.
#include "actions/action_controller.h"

namespace kelmtor {

void ActionController::force_foreground() {
    if (!app_window_ref_) return;
    force_foreground(app_window_ref_->overlay_window());
}

void ActionController::force_foreground(WindowId overlay_window) {
    if (!app_window_ref_) return;
    try {
        const WindowId foreground = desktop_.windows().foreground_window();
        const WindowId overlay = desktop_.windows().top_level(overlay_window);
        if (overlay == 0 || foreground == overlay) return;
        desktop_.windows().activate(overlay);
    } catch (...) {
    }
}

void ActionController::cycle_alt_tab() {
    // The window is asked before the lock is taken.
    const WindowId overlay = app_window_ref_ ? app_window_ref_->overlay_window() : 0;
    ButtonLock lock(*this);
    forget_the_other_desktop();
    if (is_alt_tabbing_) {
        press(vk::tab);
        return;
    }
    is_alt_tabbing_ = true;
    force_foreground(overlay);
    // Ctrl+Alt+Tab released at once leaves the switcher on screen with no key held.
    keybd(vk::ctrl, true);
    keybd(vk::alt, true);
    press(vk::tab);
    keybd(vk::alt, false);
    keybd(vk::ctrl, false);
}

void ActionController::confirm_alt_tab_locked(bool with_enter, bool ctrl_held) {
    forget_the_other_desktop();
    if (!is_alt_tabbing_) return;
    is_alt_tabbing_ = false;
    if (with_enter) press(vk::enter);
    if (ctrl_held) keybd(vk::ctrl, true);
}

void ActionController::confirm_alt_tab(bool with_enter) {
    const bool ctrl_held = holds("CTRL");
    ButtonLock lock(*this);
    confirm_alt_tab_locked(with_enter, ctrl_held);
}

void ActionController::cancel_alt_tab() {
    const bool ctrl_held = holds("CTRL");
    ButtonLock lock(*this);
    forget_the_other_desktop();
    if (!is_alt_tabbing_) return;
    press(vk::escape);
    is_alt_tabbing_ = false;
    if (ctrl_held) keybd(vk::ctrl, true);
}

void ActionController::quick_alt_tab() {
    // Where the session switches windows by means of its own (sway binds no
    // Alt+Tab), they do, passing over the program's own window.
    const WindowId own = app_window_ref_ ? app_window_ref_->overlay_window() : 0;
    try {
        const WindowId passed_over = own != 0 ? desktop_.windows().top_level(own) : 0;
        if (desktop_.windows().focus_previous_window(holds("SHIFT"), passed_over)) return;
    } catch (...) {
    }
    force_foreground();
    const bool ctrl = holds("CTRL");
    if (ctrl) keybd(vk::ctrl, false);
    keybd(vk::alt, true);
    if (holds("SHIFT")) keybd(vk::shift, true);
    press(vk::tab);
    keybd(vk::alt, false);
    if (ctrl) keybd(vk::ctrl, true);
}

void ActionController::quick_ctrl_tab() {
    force_foreground();
    keybd(vk::ctrl, true);
    if (holds("SHIFT")) keybd(vk::shift, true);
    press(vk::tab);
    if (!holds("CTRL")) keybd(vk::ctrl, false);
}

}  // namespace kelmtor
