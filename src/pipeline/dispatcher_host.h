#pragma once

#include <array>
#include <map>
#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/settings.h"
#include "gestures/gesture_state_machine.h"
#include "pipeline/glow_signal.h"
#include "platform/window_system.h"
#include "vision/hand_results.h"

namespace kelmtor {

// The main window's flags that the dispatcher reads on every tick.
struct WindowFlags {
    bool track_flag = true;
    bool training_mode = false;
    bool two_hand_mode = true;
    bool always_on_top = true;
    bool show_overlay = true;
    bool is_solid_override = true;  // the window is in its solid state

    // The flags of settings just applied (tracking on as they say).
    static WindowFlags of(const Settings& s) {
        return {.track_flag = s.default_tracking,
                .training_mode = s.default_training_mode,
                .two_hand_mode = s.default_two_hand_mode,
                .always_on_top = s.default_always_on_top,
                .show_overlay = s.default_show_overlay};
    }
};

// The training checklist as the preview shows it.
struct TrainingView {
    std::vector<std::string> lines;  // what the hands are doing, for the preview
    std::vector<std::string> checklist;
    std::map<std::string, double> completed;  // name -> wall-clock time
    // What an entry's gesture does now when not as by default ("off", or the
    // chord it was bound to), by entry name.
    std::map<std::string, std::string> notes;
};

// The dwell click's ring: where the cursor rests, in display-frame pixels,
// and how far the wait has come (0 to 1).
struct DwellRing {
    cv::Point2d centre;
    double progress = 0.0;
};

// What the dispatcher hands to the window for drawing one display frame.
struct FrameView {
    const cv::Mat& image;  // the frame, RGB: the display frame scaled to its own size
    cv::Size display;      // the display frame's size
    const std::optional<HandResults>& results;
    bool hidden = false;  // the window is minimised or behind other programs
    const GlowRequest& glow;
    int light_score = 4;
    const std::vector<std::string>& light_issues;
    const ModifierSet& active_modifiers;
    bool is_3fp_ready = false;
    // The part of the display frame (display-frame pixels) that will be
    // shown: only that part needs drawing. Empty: all of it.
    cv::Rect region = {};
    // The light swatch's colour once the light was rated.
    std::optional<std::array<int, 3>> light_colour = {};
    // The tracker failed on the worker's last pass.
    bool tracker_crashed = false;
    // The person check's hint (empty: none).
    std::string person_text = {};
    // In training mode: the checklist and what the hands do.
    std::optional<TrainingView> training = {};
    // A dwell click that waits: its ring on the preview.
    std::optional<DwellRing> dwell = {};
    // Why the hands wait ("paused: mouse in use"), for the overlay.
    std::optional<std::string> paused = {};
};

// The drawn display frame (RGB; the asked region of it, which lies at
// `origin` of the display frame) and the trackpad frame's colour.
struct RenderedFrame {
    cv::Mat image;
    std::array<int, 3> frame_colour{0, 0, 0};
    cv::Point origin{0, 0};
};

// Everything the frame dispatcher needs of the main window, and nothing else.
// All calls come from the user-interface thread, except `log_message`, which
// the desktop actions' click workers may call from theirs.
class DispatcherHost {
  public:
    virtual ~DispatcherHost() = default;

    // ---- console and status line ----
    // A console line with the date and time, and "APP: " + text in the event log.
    virtual void log_message(const std::string& text) = 0;
    virtual void update_console_header(const std::string& status_text) = 0;
    // The light swatch's colour, "#rrggbb".
    virtual void set_light_swatch(const std::string& colour) = 0;
    // A gesture fired: the trackpad frame glows as asked.
    virtual void glow(const GlowRequest& request) = 0;

    // ---- flags and the window's own operations ----
    virtual WindowFlags flags() const = 0;
    // Flips `track_flag` (the vision worker follows it).
    virtual void toggle_tracking() = 0;
    virtual void toggle_skeleton() = 0;
    // Solid <-> click-through.
    virtual void toggle_transparency() = 0;
    virtual void bring_to_front() = 0;
    // Starts a new focus period now (the renderer replays its focus pulse).
    virtual void set_app_start_time(double wall_seconds) = 0;

    // ---- window state ----
    virtual WindowId main_window() = 0;
    virtual WindowId overlay_window() = 0;  // 0 when there is none
    virtual WindowId foreground_window() = 0;
    virtual bool is_iconic() = 0;
    virtual bool logical_minimized() = 0;

    // ---- drawing ----
    virtual RenderedFrame render(const FrameView& view) = 0;
    // The mini status overlay stands in for the hidden window.
    virtual void show_overlay(const RenderedFrame& frame, const FrameView& view) = 0;
    virtual bool overlay_shown() = 0;
    virtual void withdraw_overlay() = 0;
    // The trackpad part of the rendered frame, for the preview.
    virtual void show_preview(const cv::Mat& picture) = 0;
};

}  // namespace kelmtor
