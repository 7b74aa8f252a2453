#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "platform/desktop.h"

namespace kelmtor {

class X11HotKey;
class X11ClipboardOwner;
class X11ScreenCapture;

// The desktop of an X11 session with an EWMH window manager: input through
// XTest, window operations through the window manager's protocol, capture
// through MIT-SHM, keep-awake through the screen-saver extension. The hot key
// and the clipboard owner each run on a connection and thread of their own.
class X11KeyGuardian;

class X11Desktop final : public DesktopInput,
                         public WindowSystem,
                         public DesktopScreen,
                         public SessionServices,
                         public Desktop {
  public:
    // Connects to the display (null: $DISPLAY); null when none answers.
    static std::unique_ptr<X11Desktop> open(const char* display_name = nullptr);
    // Why `open` finds no desktop here, in one sentence that names the display
    // tried (and says so when a Wayland session offers no X display); empty
    // when the display answers with what the program needs.
    static std::string unavailable_reason(const char* display_name = nullptr);
    ~X11Desktop() override;

    bool set_cursor_pos(int x, int y) override;
    bool move_pointer_relative(int dx, int dy) override;
    bool key_event(int code, bool down) override;
    bool key_combination(const std::vector<int>& codes) override;
    bool mouse_button(MouseButton button, bool down) override;
    bool scroll(int amount) override;
    bool scroll_horizontal(int amount) override;
    void release_held_input() override;

    std::optional<ScreenSize> screen_size() override;
    std::vector<Monitor> monitors() override;
    std::optional<ScreenImage> capture_screen() override;
    bool set_clipboard_image(const ClipboardImage& image) override;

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
    bool shows_opacity() override;

    HotKeyStatus register_hot_key(std::function<void()> on_press) override;
    void unregister_hot_key() override;
    bool keep_awake(bool on) override;
    // From the server's keymap (under Xwayland the compositor's), read afresh
    // each time: the user may switch layouts at any moment.
    std::optional<int> layout_key(int code) override;

    // Whether captures use shared memory (else the slower plain image request).
    bool capture_uses_shared_memory() const;

  private:
    struct Connection;
    explicit X11Desktop(std::unique_ptr<Connection> connection, std::string display_name);

    bool key_event_locked(int code, bool down);
    // The keycode for a key symbol: letters and digits by the layout as it is now.
    unsigned char keycode_locked(int code, unsigned long keysym);
    unsigned char lent_keycode_locked(unsigned long keysym);
    void give_back_keycodes_locked();
    bool click_wheel(int button, int notches);
    bool wm_state(WindowId window, bool add, const char* first, const char* second = nullptr);

    std::unique_ptr<Connection> x_;
    std::string display_name_;
    mutable std::mutex mutex_;
    // Held keys by code, with the keycode each went down on.
    std::map<int, unsigned char> held_keys_;
    // Keycodes lent to keys the keymap lacks, by key symbol.
    std::map<unsigned long, unsigned char> lent_keycodes_;
    std::set<MouseButton> held_buttons_;
    // Wheel units not yet sent as whole notches, per direction: up, down, left, right.
    int wheel_rest_[4] = {0, 0, 0, 0};
    std::unique_ptr<X11HotKey> hot_key_;
    std::unique_ptr<X11KeyGuardian> guardian_;
    std::unique_ptr<X11ClipboardOwner> clipboard_;
    std::unique_ptr<X11ScreenCapture> capture_;
};

}  // namespace kelmtor
