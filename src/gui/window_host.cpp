/*
 * Turns each FrameView into a drawn frame, which then goes to the overlay or the preview, and
 * answers the dispatcher's questions about the window. Switches come from the settings and are
 * flipped here, while solidity and always-on-top are read from the shared WindowStates. Until a
 * pipeline is attached, the calls that need one skip that part. The pointer mapping and the
 * overlay's place rely on the last set_geometry.
 */
#include "gui/window_host.h"

#include <QFontDatabase>
#include <QImage>
#include <QPixmap>
#include <algorithm>
#include <opencv2/imgproc.hpp>

#include "core/clock.h"
#include "pipeline/display_frame.h"
#include "pipeline/gesture_pipeline.h"
#include "pointer/cursor_motion.h"

namespace kelmtor {

// The renderer is built from p_, not from the moved-from argument, so p_ must stay declared before
// renderer_.
WindowHost::WindowHost(Parts parts)
    : p_(std::move(parts)),
      renderer_(p_.config, p_.resource_dir),
      overlay_canvas_(QFontDatabase::systemFont(QFontDatabase::FixedFont)),
      app_start_time_(system_clock().wall_seconds()) {
    apply(*p_.config.values());
}

// Replaces all flags at once, so a tracking switch flipped by key gives way to the setting; the
// skeleton switch is kept.
void WindowHost::apply(const Settings& s) {
    flags_ = WindowFlags::of(s);
    show_window_flag_ = s.default_bg_video;
}

void WindowHost::start_focus_period() {
    app_start_time_ = system_clock().wall_seconds();
}

// Focus changes and keys alter these two in WindowStates, which leaves the copies in flags_ stale,
// so they are overwritten on every call.
WindowFlags WindowHost::flags() const {
    WindowFlags f = flags_;
    f.always_on_top = p_.states.always_on_top;
    f.is_solid_override = p_.states.is_solid_override;
    return f;
}

// The flip comes before the publishing, so the new value is in place when the worker's settings go
// out.
void WindowHost::toggle_tracking() {
    flags_.track_flag = !flags_.track_flag;
    if (pipeline_) pipeline_->publish_vision_settings();
}

void WindowHost::toggle_video() {
    show_window_flag_ = !show_window_flag_;
    log_message(show_window_flag_ ? "[V] Background Video: VISIBLE"
                                  : "[V] Background Video: HIDDEN");
}

void WindowHost::toggle_camera_feed() {
    if (!pipeline_) return;
    const bool raw = !pipeline_->show_raw_camera();
    pipeline_->set_show_raw_camera(raw);
    // Set, the worker shows the motion mask; clear, the camera picture.
    log_message(raw ? "[C] Camera View: B&W MASK" : "[C] Camera View: RAW RGB");
}

// The note is joined without a separator and has to bring its own, such as " | ".
void WindowHost::update_console_header(const std::string& status_text) {
    p_.status.setText(QString::fromStdString(status_text + status_note_));
}

// Visibility is tested first because winId() would create a native window for a widget that has
// none yet.
WindowId WindowHost::overlay_window() {
    return overlay_.isVisible() ? static_cast<WindowId>(overlay_.winId()) : 0;
}

void WindowHost::set_light_swatch(const std::string& colour) {
    // A new style sheet polishes the swatch anew: only when the colour changes.
    const QString sheet = QString("background: %1;").arg(colour.c_str());
    if (p_.swatch.styleSheet() != sheet) p_.swatch.setStyleSheet(sheet);
}

// Maps the last cursor position from the screen back into the trackpad box, the reverse of
// pointing. There is no result unless practice mode is on, a pipeline is attached and a position
// is known. Fractions are cut off: 10.9 becomes 10.
std::optional<cv::Point> WindowHost::practice_pointer() {
    if (!p_.practice || !p_.practice->practice() || !pipeline_) return std::nullopt;
    const auto pos = p_.actions.last_cursor_pos();
    if (!pos) return std::nullopt;
    const ScreenRect area = pipeline_->pointer_area().area(
        main_window(), {0, 0, geometry_.screen_width, geometry_.screen_height});
    const PrecisePoint at =
        screen_to_trackpad({1.0 * pos->first, 1.0 * pos->second}, geometry_.bbox, area);
    return cv::Point(static_cast<int>(at.x), static_cast<int>(at.y));
}

RenderedFrame WindowHost::render(const FrameView& view) {
    RenderRequest request(view.image, view.results);
    request.display = view.display;
    request.now = system_clock().wall_seconds();
    request.app_start_time = app_start_time_;
    request.show_window_flag = show_window_flag_;
    request.hidden = view.hidden;
    request.bbox = geometry_.bbox;
    request.track_flag = flags_.track_flag;
    request.show_skeleton_flag = show_skeleton_flag_;
    request.training_mode = flags_.training_mode;
    request.glow = view.glow;
    request.mediapipe_crashed = view.tracker_crashed;
    request.validator_text = view.person_text;
    request.light_score = view.light_score;
    request.light_issues = view.light_issues;
    request.active_modifiers = view.active_modifiers;
    request.is_3fp_ready = view.is_3fp_ready;
    // Read from the states, since flags_ does not follow the solid switch.
    request.is_focused = p_.states.is_solid_override;
    request.region = view.region;
    request.dwell = view.dwell;
    if (view.training) {
        request.training_lines = view.training->lines;
        request.training_checklist = view.training->checklist;
        request.training_completed = view.training->completed;
        request.training_notes = view.training->notes;
    }
    request.practice_pointer = practice_pointer();
    auto [image, colour] = renderer_.render_frame(request);
    const cv::Rect full(cv::Point(), DisplayFrame(view.image.size(), view.display).display());
    // The origin is the region's corner after clipping to the display frame: with a 640x480
    // display, a region at (-10, 20) sized 100x100 gives (0, 20). An empty region means the whole
    // frame, hence (0, 0).
    return {image, colour, view.region.empty() ? cv::Point() : (view.region & full).tl()};
}

void WindowHost::show_overlay(const RenderedFrame& frame, const FrameView& view) {
    OverlayState state;
    state.two_hand_mode = flags_.two_hand_mode;
    state.track_flag = flags_.track_flag;
    state.active_modifiers = view.active_modifiers;
    state.light_colour = view.light_colour;
    // An unrated light has no colour and is passed as -1; otherwise the view's default score of 4
    // would pass for a rating.
    state.light_score = view.light_colour ? view.light_score : -1;
    state.light_issues = view.light_issues;
    state.paused = view.paused;
    overlay_.show_picture(
        overlay_canvas_.draw(frame.image, view.results, frame.frame_colour, state), home_);
}

void WindowHost::show_preview(const cv::Mat& picture) {
    // Straight into the pixel format the screen's pixmaps use, in a picture
    // the pixmap then takes over: no second conversion, no copy.
    QImage image(picture.cols, picture.rows, QImage::Format_RGB32);
    // This Mat only borrows the image's memory, with Qt's own row stride. Its size and type must
    // match what cvtColor produces, or OpenCV would allocate a new buffer and leave the image
    // unfilled. Red (255, 0, 0) is stored as the bytes 0, 0, 255, 255.
    cv::Mat pixels(picture.rows, picture.cols, CV_8UC4, image.bits(),
                   static_cast<std::size_t>(image.bytesPerLine()));
    cv::cvtColor(picture, pixels, cv::COLOR_RGB2BGRA);
    p_.preview.setPixmap(QPixmap::fromImage(std::move(image)));
}

}  // namespace kelmtor
