#pragma once

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "platform/desktop.h"

namespace kelmtor {

// The Windows desktop: input through SendInput, windows through user32, the
// clipboard as CF_DIB, capture through BitBlt, the hot key registered on a
// thread of its own, keep-awake through the thread execution state.
class Win32Desktop final : public DesktopInput,
                           public WindowSystem,
                           public DesktopScreen,
                           public SessionServices,
                           public Desktop {
public:
    Win32Desktop();
    ~Win32Desktop() override;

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

    // The absolute pointer coordinate (0..65535) that lands exactly on pixel
    // `pixel` of a screen `size` pixels wide.
    static int absolute_coordinate(int pixel, int size);

private:
    bool send_key(int code, bool down);

    std::mutex mutex_;
    std::set<int> held_keys_;
    std::set<MouseButton> held_buttons_;
    std::thread hot_key_thread_;
    std::atomic<unsigned long> hot_key_thread_id_{0};
};

}  // namespace kelmtor
