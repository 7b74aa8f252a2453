#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/recording_desktop.h"

namespace kelmtor {

// The desktop the gestures act on: the real one, or, in practice mode, a
// recording that stands in for it, chosen call by call so that practice mode
// can be switched at any time. It wraps the real desktop's input, guards its
// window system and its clipboard, and shares its screen. In practice mode
// nothing that would change the desktop reaches it (pointer, keys, buttons,
// wheels, the clipboard, other windows' minimise, maximise, restore, close and
// activation); each such call is told as a sentence ("would press Ctrl+V").
// What the program only looks at (the screen, the windows, the foreground) and
// its own window's styling, hot key and keep-awake request always go to the
// real desktop.
class PracticeDesktop : public DesktopInput,
                        public WindowSystem,
                        public SessionServices,
                        public Desktop {
  public:
    using Reporter = std::function<void(const std::string&)>;

    explicit PracticeDesktop(const Desktop& real);
    PracticeDesktop(const PracticeDesktop&) = delete;
    PracticeDesktop& operator=(const PracticeDesktop&) = delete;

    // Switching into practice mode first lets go of every key and button held
    // on the real desktop; switching out drops what practice held.
    void set_practice(bool on);
    bool practice() const { return practice_.load(); }
    // Receives each "would ..." sentence, on the thread that made the call.
    void set_reporter(Reporter reporter);
    // Tells the modifier keys pressed since the last call that went on to no
    // key press ("would hold Alt"); the window calls it after every tick.
    void flush();
    // The last calls practice mode kept from the desktop, call by call.
    std::vector<std::string> recorded() const { return recording_.events(); }
    static constexpr std::size_t kKeptCalls = 256;

    bool practising() const override { return practice(); }

    // ---- DesktopInput ----
    bool set_cursor_pos(int x, int y) override;
    bool move_pointer_relative(int dx, int dy) override;
    bool key_event(int code, bool down) override;
    bool key_combination(const std::vector<int>& codes) override;
    bool mouse_button(MouseButton button, bool down) override;
    bool scroll(int amount) override;
    bool scroll_horizontal(int amount) override;
    void release_held_input() override;

    // ---- WindowSystem ----
    WindowId foreground_window() override { return real_.windows().foreground_window(); }
    std::optional<std::string> window_title(WindowId window) override {
        return real_.windows().window_title(window);
    }
    bool is_minimized(WindowId window) override { return real_.windows().is_minimized(window); }
    bool is_visible(WindowId window) override { return real_.windows().is_visible(window); }
    bool minimize(WindowId window) override;
    bool maximize(WindowId window) override;
    bool restore(WindowId window) override;
    bool request_close(WindowId window) override;
    bool activate(WindowId window) override;
    std::vector<WindowId> windows_below(WindowId window) override {
        return real_.windows().windows_below(window);
    }
    WindowId top_level(WindowId window) override { return real_.windows().top_level(window); }
    std::optional<ScreenRect> window_rect(WindowId window) override {
        return real_.windows().window_rect(window);
    }
    bool set_always_on_top(WindowId window, bool on) override {
        return real_.windows().set_always_on_top(window, on);
    }
    bool set_opacity(WindowId window, double opacity) override {
        return real_.windows().set_opacity(window, opacity);
    }
    bool set_click_through(WindowId window, bool on) override {
        return real_.windows().set_click_through(window, on);
    }
    bool shows_opacity() override { return real_.windows().shows_opacity(); }
    bool knows_foreground_program() override { return real_.windows().knows_foreground_program(); }

    // ---- SessionServices ----
    bool set_clipboard_image(const ClipboardImage& image) override;
    HotKeyStatus register_hot_key(std::function<void()> on_press) override {
        return real_.session().register_hot_key(std::move(on_press));
    }
    void unregister_hot_key() override { real_.session().unregister_hot_key(); }
    bool keep_awake(bool on) override { return real_.session().keep_awake(on); }
    std::optional<int> layout_key(int code) override { return real_.session().layout_key(code); }

  private:
    // The modifiers held in practice, in the order they went down.
    struct Held {
        int code;
        bool told;  // "would hold" was said (else it went into a chord, or waits)
        bool in_chord;
    };

    // Tells the held modifiers that went into no chord; with `mutex_` held.
    void flush_locked(std::vector<std::string>& out);
    void tell(const std::vector<std::string>& sentences);
    // " with Ctrl+Alt held" while practice holds modifiers, else empty.
    std::string held_suffix();
    std::string window_name(WindowId window);
    // Records a window operation in practice; false when it goes to the real desktop.
    bool practise_window(const std::string& verb, WindowId window);

    const Desktop real_;
    RecordingDesktop recording_;
    std::atomic<bool> practice_{false};
    mutable std::mutex mutex_;
    Reporter reporter_;
    std::vector<Held> held_;
};

}  // namespace kelmtor
