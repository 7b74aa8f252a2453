#pragma once

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/desktop.h"

namespace kelmtor {

// A desktop that plays all four roles itself and records every call, in
// order, as a line of text ("key ctrl down", "button left up", "cursor 100
// 200", "wheel -60", "minimize 7"...), and whose screen, windows and failures
// a test scripts. Safe to call from several threads (click workers).
class RecordingDesktop : public DesktopInput,
                         public WindowSystem,
                         public DesktopScreen,
                         public SessionServices,
                         public Desktop {
  public:
    RecordingDesktop() : Desktop(*this, *this, *this, *this) {}
    RecordingDesktop(const RecordingDesktop&) = delete;
    RecordingDesktop& operator=(const RecordingDesktop&) = delete;

    // ---- script ----
    void set_screen(int width, int height) { screen_ = {width, height}; }
    // The monitor layout; until it is set, one primary monitor of the screen's size.
    void set_monitors(std::vector<Monitor> monitors);
    void set_window_rect(WindowId window, ScreenRect rect);
    void set_foreground(WindowId window) { foreground_ = window; }
    void add_window(WindowId window, std::string title, bool minimized = false);
    // Windows from top to bottom of the stacking order.
    void set_stacking(std::vector<WindowId> top_to_bottom) { stacking_ = std::move(top_to_bottom); }
    void set_top_level(WindowId window, WindowId top) { top_level_[window] = top; }
    // Whether window opacity shows (a compositing manager runs); true at first.
    void set_shows_opacity(bool on) { shows_opacity_ = on; }
    // Whether the session shows the desktop by its own means ("show desktop"
    // is recorded); false at first: the caller presses keys.
    void set_shows_desktop(bool on) { shows_desktop_ = on; }
    // Whether the session switches windows by its own means ("focus previous
    // window", "... backwards", passing over a window: "... not 7" recorded);
    // false at first: the caller presses keys.
    void set_switches_windows(bool on) { switches_windows_ = on; }
    // Makes the named operation ("key", "button", "minimize", ...) report failure.
    void fail(const std::string& operation) { failing_.insert(operation); }

    // ---- record ----
    // Keeps only the last `calls` calls (0: every call, the first setting),
    // for a recording that stands in for a desktop for as long as a program runs.
    void keep_only_the_last(std::size_t calls);
    std::vector<std::string> events() const;
    void clear_events();
    // Fires the registered hot key as if Alt+H were pressed.
    void press_hot_key();
    bool minimized(WindowId window) const;
    bool maximized(WindowId window) const;
    bool awake() const { return awake_; }

    // ---- DesktopInput ----
    bool set_cursor_pos(int x, int y) override;
    bool move_pointer_relative(int dx, int dy) override;
    bool key_event(int code, bool down) override;
    bool key_combination(const std::vector<int>& codes) override;
    bool mouse_button(MouseButton button, bool down) override;
    bool scroll(int amount) override;
    bool scroll_horizontal(int amount) override;
    void release_held_input() override;
    // ---- DesktopScreen ----
    std::optional<ScreenSize> screen_size() override;
    std::vector<Monitor> monitors() override;
    std::optional<ScreenImage> capture_screen() override;
    // ---- WindowSystem ----
    WindowId foreground_window() override;
    std::optional<std::string> window_title(WindowId window) override;
    bool is_minimized(WindowId window) override;
    bool is_visible(WindowId window) override;
    bool minimize(WindowId window) override;
    bool maximize(WindowId window) override;
    bool restore(WindowId window) override;
    bool request_close(WindowId window) override;
    bool activate(WindowId window) override;
    std::vector<WindowId> windows_below(WindowId window) override;
    WindowId top_level(WindowId window) override;
    std::optional<ScreenRect> window_rect(WindowId window) override;
    bool set_always_on_top(WindowId window, bool on) override;
    bool set_opacity(WindowId window, double opacity) override;
    bool set_click_through(WindowId window, bool on) override;
    bool shows_opacity() override { return shows_opacity_; }
    bool show_desktop() override;
    bool focus_previous_window(bool backwards, WindowId passed_over) override;
    // ---- SessionServices ----
    bool set_clipboard_image(const ClipboardImage& image) override;
    HotKeyStatus register_hot_key(std::function<void()> on_press) override;
    void unregister_hot_key() override;
    bool keep_awake(bool on) override;

    ClipboardImage clipboard() const;

  private:
    struct Window {
        std::string title;
        bool minimized = false;
        bool maximized = false;
    };

    bool record(const std::string& operation, const std::string& line);

    mutable std::mutex mutex_;
    std::deque<std::string> events_;
    std::size_t event_limit_ = 0;
    std::set<std::string> failing_;
    ScreenSize screen_{1920, 1080};
    WindowId foreground_ = 0;
    std::map<WindowId, Window> windows_;
    std::vector<WindowId> stacking_;
    std::map<WindowId, WindowId> top_level_;
    std::optional<std::vector<Monitor>> monitors_;
    std::map<WindowId, ScreenRect> window_rects_;
    std::set<int> held_keys_;
    std::set<MouseButton> held_buttons_;
    std::function<void()> hot_key_;
    ClipboardImage clipboard_;
    bool awake_ = false;
    std::atomic<bool> shows_opacity_{true};
    std::atomic<bool> shows_desktop_{false};
    std::atomic<bool> switches_windows_{false};
};

}  // namespace kelmtor
