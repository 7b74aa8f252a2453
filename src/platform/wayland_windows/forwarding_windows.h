/*
 * Passes window calls to another window system, so that a derived class writes only the methods
 * that behave differently. Each method calls its namesake on the shared base_ and returns the
 * answer unchanged; nothing is cached or checked on the way. An override that handles some windows
 * itself can call the method here for the rest.
 */
#pragma once

#include <memory>

#include "platform/window_system.h"

namespace kelmtor {

// A window system that hands every call on to another; the Wayland sessions'
// window systems override what they do themselves.
class ForwardingWindows : public WindowSystem {
  public:
    // `base` must not be null, since the methods use it without a check. Sharing it keeps it alive
    // as long as this object holds it.
    explicit ForwardingWindows(std::shared_ptr<WindowSystem> base) : base_(std::move(base)) {}

    WindowId foreground_window() override { return base_->foreground_window(); }
    // Ids go through as they are: one that a derived class makes up reaches base_ by every method
    // that class leaves alone.
    std::optional<std::string> window_title(WindowId w) override { return base_->window_title(w); }
    bool is_minimized(WindowId w) override { return base_->is_minimized(w); }
    bool is_visible(WindowId w) override { return base_->is_visible(w); }
    bool minimize(WindowId w) override { return base_->minimize(w); }
    bool maximize(WindowId w) override { return base_->maximize(w); }
    bool restore(WindowId w) override { return base_->restore(w); }
    bool request_close(WindowId w) override { return base_->request_close(w); }
    bool activate(WindowId w) override { return base_->activate(w); }
    std::vector<WindowId> windows_below(WindowId w) override { return base_->windows_below(w); }
    WindowId top_level(WindowId w) override { return base_->top_level(w); }
    std::optional<ScreenRect> window_rect(WindowId w) override { return base_->window_rect(w); }
    bool set_always_on_top(WindowId w, bool on) override { return base_->set_always_on_top(w, on); }
    bool set_opacity(WindowId w, double opacity) override { return base_->set_opacity(w, opacity); }
    bool set_click_through(WindowId w, bool on) override { return base_->set_click_through(w, on); }
    bool shows_opacity() override { return base_->shows_opacity(); }
    bool knows_foreground_program() override { return base_->knows_foreground_program(); }
    bool show_desktop() override { return base_->show_desktop(); }
    bool focus_previous_window(bool backwards, WindowId passed_over) override {
        return base_->focus_previous_window(backwards, passed_over);
    }

  protected:
    std::shared_ptr<WindowSystem> base_;
};

}  // namespace kelmtor
