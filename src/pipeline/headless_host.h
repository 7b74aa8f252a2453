#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "pipeline/dispatcher_host.h"

namespace kelmtor {

// The main window's stand-in where there is no window (tests, the replay): it
// records the console messages, status lines, glows and window operations,
// answers the window-state questions from fields a caller sets, and renders
// by handing the display frame back unchanged.
class HeadlessHost : public DispatcherHost {
  public:
    // ---- what a caller sets ----
    WindowFlags window_flags;
    WindowId main = 100;
    WindowId overlay = 200;
    WindowId foreground = 100;
    bool iconic = false;
    bool logical_minimized_flag = false;
    // Called for every console message as it is written (from any thread).
    std::function<void(const std::string&)> on_message;

    // ---- what it recorded ----
    std::vector<std::string> messages() const;
    std::vector<std::string> status_lines;
    std::vector<GlowRequest> glows;
    std::vector<std::string> light_swatches;
    // "toggle_tracking", "toggle_skeleton", "toggle_transparency", "bring_to_front",
    // "set_app_start_time", "show_overlay", "withdraw_overlay", in order.
    std::vector<std::string> calls;
    int renders = 0;
    int previews = 0;
    cv::Size last_preview_size;
    bool overlay_visible = false;
    double app_start_time = 0.0;
    void clear();

    // ---- DispatcherHost ----
    void log_message(const std::string& text) override;
    void update_console_header(const std::string& status_text) override {
        status_lines.push_back(status_text);
    }
    void set_light_swatch(const std::string& colour) override { light_swatches.push_back(colour); }
    void glow(const GlowRequest& request) override { glows.push_back(request); }
    WindowFlags flags() const override { return window_flags; }
    void toggle_tracking() override;
    void toggle_skeleton() override { calls.push_back("toggle_skeleton"); }
    void toggle_transparency() override;
    void bring_to_front() override;
    void set_app_start_time(double wall_seconds) override;
    WindowId main_window() override { return main; }
    WindowId overlay_window() override { return overlay; }
    WindowId foreground_window() override { return foreground; }
    bool is_iconic() override { return iconic; }
    bool logical_minimized() override { return logical_minimized_flag; }
    RenderedFrame render(const FrameView& view) override;
    void show_overlay(const RenderedFrame& frame, const FrameView& view) override;
    bool overlay_shown() override { return overlay_visible; }
    void withdraw_overlay() override;
    void show_preview(const cv::Mat& picture) override;

  private:
    mutable std::mutex messages_mutex_;
    std::vector<std::string> messages_;
};

}  // namespace kelmtor
