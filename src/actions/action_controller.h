#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "actions/action_host.h"
#include "actions/key_chord.h"
#include "core/clock.h"
#include "platform/desktop.h"

namespace kelmtor {

// The one place that injects input into the desktop and logs it: the pointer,
// the mouse buttons, both wheels, keys and modifier keys (input injection
// core); the shortcut, screenshot and window actions; and window switching with
// Alt+Tab and Ctrl+Tab. Injection failures are ignored: the state changes as if
// the injection had worked. Worker threads (the right click, the cursor's double
// click) never outlive the controller.
class ActionController {
  public:
    using EventSink = std::function<void(const std::string&)>;

    // `event_log` receives the "ACTION: ..." lines (the event log by default),
    // `error_log` the failures worth a record (the error log by default).
    ActionController(Desktop& desktop, Clock& clock = system_clock(), EventSink event_log = {},
                     EventSink error_log = {});
    ~ActionController();
    ActionController(const ActionController&) = delete;
    ActionController& operator=(const ActionController&) = delete;

    // The main window, once it exists (null to detach).
    void set_app_window(ActionHost* host);

    // ---- why ----
    // The gesture handlers say, just before they act, which gesture fires the
    // actions that follow and by which rule ("escape", "Pinky Only (Esc) held
    // 15 passes"); the tidy-ups of the pipeline say why they let input go
    // (with no gesture). Only the replay's explanation listens.
    using RuleListener = std::function<void(std::string_view gesture, const std::string& rule)>;
    void set_rule_listener(RuleListener listener) { rule_listener_ = std::move(listener); }
    void fired_by(std::string_view gesture, const std::string& rule) const {
        if (rule_listener_) rule_listener_(gesture, rule);
    }

    // ---- input injection core ----
    // Writes "ACTION: " and the text to the event log and the console; in
    // practice mode nothing (the practice desktop tells what would have been).
    void log_action(const std::string& msg);
    void move_cursor(double x, double y);
    void keybd(int vk, bool down = true);
    void press(int vk);
    void left_click_down();
    void left_click_up();
    void right_click();
    void scroll(int amount);
    void scroll_horizontal(int amount);
    void alt_down() { keybd(vk::alt, true); }
    void alt_up() { keybd(vk::alt, false); }
    void ctrl_down() { keybd(vk::ctrl, true); }
    void ctrl_up() { keybd(vk::ctrl, false); }
    void shift_down() { keybd(vk::shift, true); }
    void shift_up() { keybd(vk::shift, false); }
    void win_down() { keybd(vk::win, true); }
    void win_up() { keybd(vk::win, false); }

    // A chord through the key primitive: its modifiers down in order, a press
    // of its last key, the modifiers up in reverse order (each key logged).
    // A modifier the other hand holds is neither pressed nor released: it is
    // down before the chord and stays down after it.
    void press_chord(const KeyChord& chord);

    // ---- shortcut and window actions ----
    // The actions that send a key chord take the chord in force; left out, it
    // is the default one.
    void next_slide() { press(vk::right); }
    void prev_slide() { press(vk::left); }
    void navigate_back();
    void navigate_forward();
    void play_pause_media(const KeyChord& chord = {{vk::media_play_pause}}) { press_chord(chord); }
    void press_space(const KeyChord& chord = {{vk::space}});
    void press_enter(const KeyChord& chord = {{vk::enter}});
    void show_desktop(bool shift_held = false, const KeyChord& chord = {{vk::win, vk::d}});
    // A shortcut: "<what> Triggered (<chord>)", then the chord as one key
    // combination ("Paste", Ctrl+V).
    bool send_shortcut(std::string_view what, const KeyChord& chord);
    bool undo();
    // Saves the screen as "Screenshot_<time>.png" in `path` (a folder path ending
    // in a separator) and puts it on the clipboard; returns the file written, or
    // nothing when the file could not be written (with the reason in `why`,
    // "Permission denied"). Throws when the screen cannot be captured.
    std::optional<std::string> screenshot(const std::string& path, std::string* why = nullptr);
    void minimize_window();
    void close_window();
    void maximize_window();

    // ---- window switching ----
    void cycle_alt_tab();
    void confirm_alt_tab(bool with_enter = true);
    void quick_alt_tab();
    void cancel_alt_tab();
    void quick_ctrl_tab();

    // ---- state ----
    bool is_left_clicked() const;
    bool is_alt_tabbing() const;
    std::optional<WindowId> last_minimized_hwnd() const { return last_minimized_hwnd_; }
    std::optional<std::pair<int, int>> last_cursor_pos() const { return last_cursor_pos_; }
    // Pointer moves that reached the desktop so far, and when the last one
    // did (the clock's monotonic seconds).
    long cursor_moves() const { return cursor_moves_.load(); }
    double last_cursor_move_time() const { return last_cursor_move_time_.load(); }

    // Runs `work` on a short-lived worker thread that the controller joins at
    // the latest when it is destroyed.
    void run_worker(std::function<void()> work);
    // Waits for every worker started so far (tests, shutdown).
    void join_workers();

    Desktop& desktop() { return desktop_; }
    // Whether the desktop only stands in (practice mode): nothing reaches it.
    bool practising() const { return desktop_.practising(); }
    Clock& clock() { return clock_; }

  private:
    // The button lock. The main window's callbacks (console lines, modifier
    // queries) are never called while it is held: lines logged meanwhile wait
    // until the outermost lock of the thread is released.
    class ButtonLock {
      public:
        explicit ButtonLock(const ActionController& a);
        ~ButtonLock();
        ButtonLock(const ButtonLock&) = delete;
        ButtonLock& operator=(const ButtonLock&) = delete;

      private:
        const ActionController& a_;
        std::unique_lock<std::recursive_mutex> lock_;
    };

    // What the controller remembers of a desktop (the window it minimised, the
    // open window switcher, the held left button) belongs to the desktop it
    // was made on, practice's stand-in or the real one: once practice mode has
    // been switched, it is let go without a key or a click, so that practice
    // leaves nothing that acts on real windows later.
    void forget_the_other_desktop();
    bool holds(std::string_view modifier) const;
    // The modifier keys the other hand holds now.
    std::vector<int> held_keys() const;
    // A chord that leaves the keys of `held` as they are.
    void press_chord(const KeyChord& chord, const std::vector<int>& held);
    void confirm_alt_tab_locked(bool with_enter, bool ctrl_held);
    void tell_window(const std::string& line) const;
    // Puts the program's overlay in front before a window switch.
    void force_foreground();
    void force_foreground(WindowId overlay_window);

    Desktop& desktop_;
    Clock& clock_;
    EventSink event_log_;
    EventSink error_log_;
    ActionHost* app_window_ref_ = nullptr;
    RuleListener rule_listener_;
    std::atomic<long> cursor_moves_{0};
    std::atomic<double> last_cursor_move_time_{0.0};

    // The left button and the open Alt+Tab switch change in one exclusive step,
    // shared with the click workers.
    mutable std::recursive_mutex button_mutex_;
    bool is_left_clicked_ = false;
    bool is_alt_tabbing_ = false;
    bool remembered_in_practice_ = false;  // the desktop the state above is of

    std::optional<WindowId> last_minimized_hwnd_;
    std::optional<std::pair<int, int>> last_cursor_pos_;
    double last_wiggle_time_ = 0.0;

    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::mutex workers_mutex_;
    std::vector<Worker> workers_;
};

}  // namespace kelmtor
