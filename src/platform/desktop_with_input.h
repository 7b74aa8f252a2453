/*
 * Presents two objects as one desktop: pointer, key, button and wheel calls go to input_, while
 * window, screen, clipboard, hot key and system calls go to desktop_. Arguments are handed on and
 * answers returned unchanged, so a failure value comes straight from the object that was asked.
 * Nothing is locked or cached here, so thread safety is that of the two objects. Both must use the
 * same screen coordinates, because a position worked out from monitors() or window_rect() reaches
 * set_cursor_pos() without conversion.
 */
#pragma once

#include <memory>

#include "platform/desktop.h"

namespace kelmtor {

// A desktop whose input role is another backend's (the kernel's virtual
// devices, a compositor's virtual pointer and keyboard) while the windows, the
// screen and the session services stay the desktop's own.
class DesktopWithInput final : public Desktop {
  public:
    // Both pointers must be non-null, since the methods below dereference them unchecked. A
    // ChosenInput with a null input stands for the X server's own input, so there is nothing to
    // wrap in that case.
    DesktopWithInput(std::shared_ptr<Desktop> desktop, std::unique_ptr<DesktopInput> input)
        : desktop_(std::move(desktop)), input_(std::move(input)) {}

    bool set_cursor_pos(int x, int y) override { return input_->set_cursor_pos(x, y); }
    bool move_pointer_relative(int dx, int dy) override {
        return input_->move_pointer_relative(dx, dy);
    }
    bool key_event(int code, bool down) override { return input_->key_event(code, down); }
    bool key_combination(const std::vector<int>& codes) override {
        return input_->key_combination(codes);
    }
    bool mouse_button(MouseButton button, bool down) override {
        return input_->mouse_button(button, down);
    }
    bool scroll(int amount) override { return input_->scroll(amount); }
    bool scroll_horizontal(int amount) override { return input_->scroll_horizontal(amount); }
    // Goes to input_ alone: keys and buttons pressed through this object went down there, and
    // desktop_ was never told of them.
    void release_held_input() override { input_->release_held_input(); }

    std::optional<ScreenSize> screen_size() override { return desktop_->screen_size(); }
    std::vector<Monitor> monitors() override { return desktop_->monitors(); }
    std::optional<ScreenImage> capture_screen() override { return desktop_->capture_screen(); }
    bool set_clipboard_image(const ClipboardImage& image) override {
        return desktop_->set_clipboard_image(image);
    }
    WindowId foreground_window() override { return desktop_->foreground_window(); }
    std::optional<std::string> window_title(WindowId window) override {
        return desktop_->window_title(window);
    }
    bool is_minimized(WindowId window) override { return desktop_->is_minimized(window); }
    bool is_visible(WindowId window) override { return desktop_->is_visible(window); }
    bool minimize(WindowId window) override { return desktop_->minimize(window); }
    bool maximize(WindowId window) override { return desktop_->maximize(window); }
    bool restore(WindowId window) override { return desktop_->restore(window); }
    bool request_close(WindowId window) override { return desktop_->request_close(window); }
    bool activate(WindowId window) override { return desktop_->activate(window); }
    std::vector<WindowId> windows_below(WindowId window) override {
        return desktop_->windows_below(window);
    }
    WindowId top_level(WindowId window) override { return desktop_->top_level(window); }
    std::optional<ScreenRect> window_rect(WindowId window) override {
        return desktop_->window_rect(window);
    }
    bool set_always_on_top(WindowId window, bool on) override {
        return desktop_->set_always_on_top(window, on);
    }
    bool set_opacity(WindowId window, double opacity) override {
        return desktop_->set_opacity(window, opacity);
    }
    bool set_click_through(WindowId window, bool on) override {
        return desktop_->set_click_through(window, on);
    }
    bool shows_opacity() override { return desktop_->shows_opacity(); }
    HotKeyStatus register_hot_key(std::function<void()> on_press) override {
        return desktop_->register_hot_key(std::move(on_press));
    }
    void unregister_hot_key() override { desktop_->unregister_hot_key(); }
    bool keep_awake(bool on) override { return desktop_->keep_awake(on); }
    std::optional<int> logical_processors() const override {
        return desktop_->logical_processors();
    }
    std::optional<std::uint64_t> physical_memory_bytes() const override {
        return desktop_->physical_memory_bytes();
    }

  private:
    // Members are destroyed in reverse order, so input_ goes before this share of desktop_ is
    // given up. An input that asks the desktop for its monitors or key layout, as EvdevInput can
    // through desktop_area_source() and desktop_key_layout(), needs it alive until then; swapping
    // the two declarations would break that.
    std::shared_ptr<Desktop> desktop_;
    std::unique_ptr<DesktopInput> input_;
};

}  // namespace kelmtor
