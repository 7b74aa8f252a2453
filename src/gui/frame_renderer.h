#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <array>
#include <filesystem>
#include <map>
#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/config_manager.h"
#include "gestures/gesture_state_machine.h"
#include "pipeline/glow_signal.h"
#include "pointer/cursor_controller.h"
#include "vision/hand_results.h"

namespace kelmtor {

using Rgb = std::array<int, 3>;

// Everything one drawing of the display frame depends on.
struct RenderRequest {
    RenderRequest(const cv::Mat& image, const std::optional<HandResults>& results)
        : image(image), results(results) {}

    const cv::Mat& image;  // the display frame, RGB
    const std::optional<HandResults>& results;
    double now = 0.0;  // wall clock
    double app_start_time = 0.0;
    bool show_window_flag = false;  // the camera picture; otherwise the logo background
    bool hidden = false;            // minimised or behind other programs: no frame, no texts
    TrackpadBox bbox;
    bool track_flag = true;
    bool show_skeleton_flag = true;
    bool training_mode = false;
    std::vector<std::string> training_lines;
    GlowRequest glow;
    bool mediapipe_crashed = false;
    std::string validator_text;  // the person check's hint
    int light_score = 4;
    std::vector<std::string> light_issues;
    ModifierSet active_modifiers;
    bool is_3fp_ready = false;
    bool is_focused = true;  // the window is solid
    std::vector<std::string> training_checklist;
    std::map<std::string, double> training_completed;  // name -> wall-clock time
    // The part of the display frame to draw (empty: all of it).
    cv::Rect region;
};

// Draws the picture the preview shows: the camera picture (or the logo
// background), the trackpad frame in the colour of the program's state, the
// light warning, the person check's hint, the quick-start text, the training
// checklist and the hand skeleton. Drawing is anti-aliased, with the
// program's monospaced font.
class FrameRenderer {
  public:
    // `resource_dir` holds "consola.ttf" and "K-logo-glass.png" when they are there.
    FrameRenderer(const ConfigManager& config, const std::filesystem::path& resource_dir);

    // The finished picture (RGB: the request's region of the display frame,
    // clamped to it) and the trackpad frame's colour.
    std::pair<cv::Mat, Rgb> render_frame(const RenderRequest& r);

    // The trackpad frame's colour and whether a glow is running.
    static std::pair<Rgb, bool> get_bbox_color(const GlowRequest& glow, bool mediapipe_crashed,
                                               const ModifierSet& active_modifiers,
                                               bool is_3fp_ready, bool is_focused,
                                               double app_start_time, double now);
    // 120 + 100 sin(6t), truncated: 20 to 220 with a period of about a second.
    static int pulse(double now);

    // The logo background for a frame size and trackpad (black when unfocused
    // or without a logo); a fresh copy on every call.
    cv::Mat get_custom_bg(int width, int height, const TrackpadBox& bbox, bool focused);

    // The person check's hint cut into display lines of at most 10 words.
    static std::vector<std::string> hint_lines(const std::string& text);
    // The light warning's text, or empty when the light is good.
    static std::string light_warning(int score, const std::vector<std::string>& issues);

    static const std::vector<std::string>& quick_start_lines();
    bool has_logo() const { return !logo_image_.empty(); }
    const QFont& text_font() const { return text_font_; }

  private:
    // The cached logo background of a frame size and trackpad.
    const cv::Mat& background(int width, int height, const TrackpadBox& bbox);
    cv::Mat build_background(int width, int height, const TrackpadBox& bbox) const;
    // Text in the text font placed by the top-left corner of its tight box,
    // filled, with a 1-pixel outline.
    void outlined(QPainter& p, int x, int y, const std::string& text, const Rgb& fill,
                  const Rgb& outline);

    const ConfigManager& config_;
    QFont text_font_;
    QFont mono_;
    cv::Mat logo_image_;  // RGB
    std::map<std::tuple<int, int, int, int, int, int>, cv::Mat> resized_bgs_;
    std::map<std::string, QImage> outlined_texts_;  // text and colours -> drawn text
};

}  // namespace kelmtor
