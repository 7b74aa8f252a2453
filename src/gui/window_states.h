#pragma once

#include <QWidget>
#include <functional>

#include "core/settings.h"
#include "platform/session_services.h"
#include "platform/window_system.h"

namespace kelmtor {

// What the window states need of the main window besides its widget.
class WindowStatesHost {
  public:
    virtual ~WindowStatesHost() = default;
    // Lays the window out again and puts it at its home position.
    virtual void apply_window_size() = 0;
    // The window became solid: a new focus period starts.
    virtual void start_focus_period() = 0;
    // Shows or removes the corner buttons.
    virtual void show_corner_buttons(bool shown) = 0;
    virtual void log_message(const std::string& text) = 0;
};

// The main window's three looks and the moves between them: solid (opaque,
// takes clicks and keys), click-through (translucent, the mouse passes
// through, the foreground goes to the window below) and the logical minimise
// (practically invisible, the pipeline keeps running; withdrawn where opacity
// does not show); focus in and out, "z", "m", bring-to-front and the global
// hot key Alt+H.
class WindowStates {
  public:
    WindowStates(QWidget& window, WindowSystem& windows, SessionServices& session,
                 WindowStatesHost& host)
        : window_(window), windows_(windows), session_(session), host_(host) {}

    void apply_transparency(double opacity);
    void on_focus_in();
    void on_focus_out();
    // Catches up with a lost focus the toolkit did not report (a window shown
    // again while a global key grab is active is never told it got the focus,
    // nor later that it lost it): a solid window that the toolkit does not
    // take for active and that is not in front at two looks in a row (called
    // twice a second) goes the way of a focus out.
    void follow_focus();
    void toggle_transparency();
    void minimize_window();
    void bring_to_front();
    // Shortly after start: hides the window, shows it again 200 ms later and
    // registers the hot key.
    void set_appwindow();
    // The hot key's action on the user-interface thread; `how` names what
    // asked for it in the console ("Alt+H", "--toggle").
    void hotkey_action(const std::string& how = "Alt+H");
    void unregister_hot_key();

    // The top-level window as the desktop knows it.
    WindowId top_level();

    bool is_solid_override = true;
    bool logical_minimized = false;
    // As a new settings file has them until the window reads its settings.
    double opacity_val = Settings{}.default_opacity;
    bool always_on_top = Settings{}.default_always_on_top;

  private:
    // Runs a window step on the next turn of the event loop. The steps that
    // must follow the toolkit's pending work go there: nothing here spins the
    // event loop, so a caller inside a dispatcher tick never finds another tick
    // running within its own.
    void later(std::function<void()> step);
    void raise_once();
    void pass_foreground_below();

    QWidget& window_;
    WindowSystem& windows_;
    SessionServices& session_;
    WindowStatesHost& host_;
    bool hot_key_registered_ = false;
    int unfocused_looks_ = 0;
};

}  // namespace kelmtor
