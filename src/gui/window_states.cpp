#include "gui/window_states.h"

#include <QTimer>
#include <algorithm>

namespace kelmtor {

WindowId WindowStates::top_level() {
    return windows_.top_level(static_cast<WindowId>(window_.winId()));
}

void WindowStates::later(std::function<void()> step) {
    QTimer::singleShot(0, &window_, std::move(step));
}

void WindowStates::raise_once() {
    windows_.set_always_on_top(top_level(), true);
    // Unpinned once the toolkit has done its pending work: on the next turn of
    // the event loop, with the setting as it is then.
    later([this] {
        if (!always_on_top) windows_.set_always_on_top(top_level(), false);
    });
}

void WindowStates::pass_foreground_below() {
    try {
        const WindowId window = top_level();
        if (windows_.foreground_window() != window) return;
        for (const WindowId below : windows_.windows_below(window)) {
            if (!windows_.is_visible(below) || windows_.is_minimized(below)) continue;
            if (windows_.window_title(below).value_or("").empty()) continue;
            windows_.activate(below);
            return;
        }
    } catch (...) {
    }
}

void WindowStates::apply_transparency(double opacity) {
    const WindowId window = top_level();
    windows_.set_click_through(window, !is_solid_override);
    windows_.set_opacity(window, std::max(0.01, opacity / 100.0));
    raise_once();
    // After the raise, by the look the window has by then.
    later([this] {
        if (!is_solid_override) {
            pass_foreground_below();
        } else {
            windows_.set_click_through(top_level(), false);
        }
    });
}

void WindowStates::on_focus_in() {
    host_.show_corner_buttons(true);
    is_solid_override = true;
    if (!logical_minimized) apply_transparency(100);
    host_.start_focus_period();
}

void WindowStates::on_focus_out() {
    host_.show_corner_buttons(false);
    is_solid_override = false;
    if (!logical_minimized) apply_transparency(opacity_val);
}

void WindowStates::follow_focus() {
    bool behind = false;
    if (!logical_minimized && is_solid_override && !window_.isHidden() &&
        !window_.isActiveWindow()) {
        try {
            behind = windows_.foreground_window() != top_level();
        } catch (...) {
        }
    }
    unfocused_looks_ = behind ? unfocused_looks_ + 1 : 0;
    if (unfocused_looks_ < 2) return;
    unfocused_looks_ = 0;
    on_focus_out();
}

void WindowStates::toggle_transparency() {
    is_solid_override = !is_solid_override;
    apply_transparency(is_solid_override ? 100 : opacity_val);
    if (is_solid_override) host_.start_focus_period();
}

void WindowStates::minimize_window() {
    logical_minimized = true;
    is_solid_override = false;
    if (windows_.shows_opacity()) {
        apply_transparency(1);
    } else {
        // Where opacity shows nothing (no compositing manager), a window at
        // 1 % would stay in full view: it goes instead, and the overlay stands
        // in for it until it is brought back.
        window_.hide();
    }
    try {
        session_.keep_awake(true);
    } catch (...) {
    }
}

void WindowStates::bring_to_front() {
    logical_minimized = false;
    try {
        session_.keep_awake(true);
    } catch (...) {
    }
    if (window_.isHidden() || window_.isMinimized()) window_.showNormal();
    host_.apply_window_size();
    is_solid_override = true;
    apply_transparency(100);
    host_.start_focus_period();
    raise_once();
    // Once the toolkit has shown and raised the window.
    later([this] {
        windows_.activate(top_level());
        window_.activateWindow();
        window_.setFocus(Qt::ActiveWindowFocusReason);
    });
}

void WindowStates::set_appwindow() {
    window_.hide();
    QTimer::singleShot(200, &window_, [this] {
        if (!window_.isHidden()) return;
        window_.show();
        // Withdrawn, the window lost its place above the others; it takes it
        // again once the window manager has it back, focused or not.
        QTimer::singleShot(150, &window_, [this] {
            if (!window_.isHidden()) raise_once();
        });
    });
    QWidget* target = &window_;
    const HotKeyStatus status = session_.register_hot_key([this, target] {
        // From the hot key's thread to the user-interface thread, then once more
        // to the next turn of the event loop.
        QMetaObject::invokeMethod(
            target, [this, target] { QTimer::singleShot(0, target, [this] { hotkey_action(); }); },
            Qt::QueuedConnection);
    });
    hot_key_registered_ = status == HotKeyStatus::registered;
    if (!hot_key_registered_) host_.log_message("Failed to register global hotkey Alt+H");
}

void WindowStates::unregister_hot_key() {
    if (hot_key_registered_) session_.unregister_hot_key();
    hot_key_registered_ = false;
}

void WindowStates::hotkey_action(const std::string& how) {
    try {
        const WindowId window = top_level();
        const bool minimised = windows_.is_minimized(window) || logical_minimized;
        if (minimised || windows_.foreground_window() != window) {
            bring_to_front();
            host_.log_message("Kelmtor Focused (" + how + ")");
        } else {
            toggle_transparency();
            host_.log_message(std::string("Kelmtor ") +
                              (is_solid_override ? "Solid" : "Click-Through") + " (" + how + ")");
        }
    } catch (...) {
    }
}

}  // namespace kelmtor
