#pragma once

#include <QLabel>
#include <QWidget>
#include <functional>
#include <string>

#include "actions/action_controller.h"
#include "core/config_manager.h"
#include "gui/frame_renderer.h"
#include "gui/overlay_canvas.h"
#include "gui/overlay_window.h"
#include "gui/window_states.h"
#include "pipeline/dispatcher_host.h"
#include "pipeline/display_geometry.h"
#include "platform/practice_desktop.h"

namespace kelmtor {

class GesturePipeline;

// The main window's side of the frame dispatcher: the status line, the light
// swatch, the preview and the mini overlay it fills; the frame it draws; the
// window's state it reports; and the switches the keys and the gestures flip
// (tracking, the skeleton, the camera picture behind it).
class WindowHost : public DispatcherHost {
  public:
    struct Parts {
        QWidget& window;
        WindowStates& states;
        WindowSystem& windows;
        const ActionController& actions;
        ConfigManager& config;
        std::filesystem::path resource_dir;
        // The widgets it fills.
        QLabel& preview;
        QLabel& status;
        QLabel& swatch;
        // Console lines (any thread).
        std::function<void(const std::string&)> log_message;
        // Practice mode's switch (null: none).
        const PracticeDesktop* practice = nullptr;
    };

    explicit WindowHost(Parts parts);

    // The pipeline it hosts (the tracking switch reaches its worker).
    void attach(GesturePipeline* pipeline) { pipeline_ = pipeline; }
    // New settings: the flags they set.
    void apply(const Settings& s);
    // The geometry the window is laid out for, and the monitor it is on.
    void set_geometry(const DisplayGeometry& geometry, const ScreenRect& home) {
        geometry_ = geometry;
        home_ = home;
    }

    // ---- the switches ----
    bool track_flag() const { return flags_.track_flag; }
    bool show_window_flag() const { return show_window_flag_; }
    bool show_skeleton_flag() const { return show_skeleton_flag_; }
    // "v": the camera picture behind the skeleton, or the logo; "c": the
    // worker's motion mask in place of the camera picture. Each says so.
    void toggle_video();
    void toggle_camera_feed();
    // A standing word at the end of the status line (" | INPUT: X11 PROGRAMS
    // ONLY" while the pointer and keys reach fewer programs than the session
    // has); empty for none. It shows from the next status line on.
    void set_status_note(const std::string& note) { status_note_ = note; }
    // A new focus period: the renderer replays its focus pulse.
    void start_focus_period();

    // ---- DispatcherHost ----
    void log_message(const std::string& text) override { p_.log_message(text); }
    void update_console_header(const std::string& status_text) override;
    void set_light_swatch(const std::string& colour) override;
    void glow(const GlowRequest&) override {}
    WindowFlags flags() const override;
    void toggle_tracking() override;
    void toggle_skeleton() override { show_skeleton_flag_ = !show_skeleton_flag_; }
    void toggle_transparency() override { p_.states.toggle_transparency(); }
    void bring_to_front() override { p_.states.bring_to_front(); }
    void set_app_start_time(double wall_seconds) override { app_start_time_ = wall_seconds; }
    WindowId main_window() override { return p_.states.top_level(); }
    WindowId overlay_window() override;
    WindowId foreground_window() override { return p_.windows.foreground_window(); }
    bool is_iconic() override { return p_.window.isMinimized(); }
    bool logical_minimized() override { return p_.states.logical_minimized; }
    RenderedFrame render(const FrameView& view) override;
    void show_overlay(const RenderedFrame& frame, const FrameView& view) override;
    bool overlay_shown() override { return overlay_.shown(); }
    void withdraw_overlay() override { overlay_.withdraw(); }
    void show_preview(const cv::Mat& picture) override;

    OverlayWindow& overlay() { return overlay_; }

  private:
    // Where the pointer would be in practice mode, in display-frame pixels.
    std::optional<cv::Point> practice_pointer();

    Parts p_;
    GesturePipeline* pipeline_ = nullptr;
    FrameRenderer renderer_;
    OverlayWindow overlay_;
    OverlayCanvas overlay_canvas_;
    DisplayGeometry geometry_;
    ScreenRect home_;
    WindowFlags flags_;
    bool show_window_flag_ = false;
    bool show_skeleton_flag_ = true;
    double app_start_time_;
    std::string status_note_;
};

}  // namespace kelmtor
