#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>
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
#include "pipeline/dispatcher_host.h"
#include "pipeline/display_frame.h"
#include "pipeline/glow_signal.h"
#include "pointer/cursor_controller.h"
#include "vision/hand_results.h"

namespace kelmtor {

using Rgb = std::array<int, 3>;

// Everything one drawing of the display frame depends on.
struct RenderRequest {
    RenderRequest(const cv::Mat& image, const std::optional<HandResults>& results)
        : image(image), results(results) {}

    const cv::Mat& image;  // the frame, RGB: the display frame scaled to its own size
    const std::optional<HandResults>& results;
    cv::Size display;  // the display frame's size (empty: the image's own)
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
    // What a checklist entry's gesture does now when not as by default
    // ("off", or the chord it was bound to), by entry name.
    std::map<std::string, std::string> training_notes;
    // Practice mode: where the pointer would be, in display-frame pixels.
    std::optional<cv::Point> practice_pointer;
    // A dwell click that waits: a ring around where the cursor rests, filled
    // as far as the wait has come.
    std::optional<DwellRing> dwell;
    // The part of the display frame to draw, in its pixels (empty: all of it).
    cv::Rect region;
};

// Where the training checklist goes on the display frame: each shown entry's
// text, cut to its column, and the panel behind each column.
struct ChecklistLayout {
    struct Cell {
        int entry = -1;  // index into the checklist; -1: the line that counts the hidden ones
        QString text;    // as drawn: "- " and the name
        QPoint baseline;
    };
    std::vector<Cell> cells;
    std::vector<QRect> panels;  // one per column that shows anything
};

// Draws the picture the preview shows: the camera picture (or the logo
// background), the trackpad frame in the colour of the program's state, the
// light warning, the person check's hint, the quick-start text, the training
// checklist, the hand skeleton and the dwell click's ring. Drawing is
// anti-aliased, with the program's monospaced font; fonts that have the
// glyphs stand in for the characters it lacks. The quick-start text, the
// training texts and the checklist sit on dark translucent panels, so that
// they read on light pictures as on dark ones. Texts and their panels lie
// above the skeleton and practice mode's arrow, so that a hand never hides
// what they say; the dwell click's ring lies above them all.
class FrameRenderer {
  public:
    // The panels behind texts and the entries of the checklist not yet done.
    static constexpr Rgb kPanelColour{14, 11, 8};
    static constexpr int kPanelAlpha = 209;  // of 255
    static constexpr Rgb kOpenEntryColour{198, 154, 110};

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

    // The checklist's two columns inside the trackpad region: entries cut to
    // their column's width, rows that would reach below the frame or into one
    // of the `keep_clear` boxes (the light warning, the person check's hint)
    // replaced by one line that counts them.
    ChecklistLayout layout_checklist(const std::vector<std::string>& names, const TrackpadBox& bbox,
                                     const std::vector<QRect>& keep_clear) const;
    bool has_logo() const { return !logo_image_.empty(); }
    const QFont& text_font() const { return text_font_; }
    // The font of the checklist's entries.
    const QFont& list_font() const { return list_font_; }

  private:
    // The part `area` of the display frame, scaled from `image`, in a picture of its own.
    cv::Mat scaled_region(const DisplayFrame& display, const cv::Mat& image, cv::Rect area);
    // The cached logo background of a frame size and trackpad.
    const cv::Mat& background(int width, int height, const TrackpadBox& bbox);
    cv::Mat build_background(int width, int height, const TrackpadBox& bbox) const;
    // Text in the text font placed by the top-left corner of its tight box,
    // filled, with a 1-pixel outline.
    void outlined(QPainter& p, int x, int y, const std::string& text, const Rgb& fill,
                  const Rgb& outline);
    // The layout of the last checklist drawn, kept while nothing it depends on changes.
    const ChecklistLayout& checklist(const std::vector<std::string>& names, const TrackpadBox& bbox,
                                     const std::vector<QRect>& keep_clear);

    const ConfigManager& config_;
    QFont text_font_;
    QFont mono_;
    QFont list_font_;
    cv::Mat logo_image_;  // RGB
    std::map<std::tuple<int, int, int, int, int, int>, cv::Mat> resized_bgs_;
    std::map<std::string, QImage> outlined_texts_;  // text and colours -> drawn text
    struct ChecklistKey {
        std::vector<std::string> names;
        std::array<int, 4> bbox{};
        std::vector<QRect> keep_clear;
        bool operator==(const ChecklistKey&) const = default;
    };
    std::optional<ChecklistKey> checklist_key_;
    ChecklistLayout checklist_layout_;
    // The picture scaled last, and its scaled part once it came twice.
    cv::Mat last_source_;
    cv::Rect last_area_;
    cv::Size last_display_;
    cv::Mat still_scaled_;
};

}  // namespace kelmtor
