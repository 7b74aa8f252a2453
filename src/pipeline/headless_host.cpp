/*
 * Stands in for the window layer by appending operations to `calls` and updating the fields that
 * the window-state queries read, so a caller can check both the order of events and the state they
 * leave. Console messages sit behind a mutex because they may come from any thread; the other
 * records are plain fields without a lock. Rendering crops the display frame and draws nothing on
 * it.
 */
#include "pipeline/headless_host.h"

#include "pipeline/display_frame.h"

namespace kelmtor {

std::vector<std::string> HeadlessHost::messages() const {
    std::lock_guard lock(messages_mutex_);
    return messages_;
}

// Empties the records and counters only: window flags, foreground, overlay visibility, start time
// and last preview size keep their values.
void HeadlessHost::clear() {
    {
        std::lock_guard lock(messages_mutex_);
        messages_.clear();
    }
    status_lines.clear();
    glows.clear();
    light_swatches.clear();
    calls.clear();
    renders = 0;
    previews = 0;
}

void HeadlessHost::log_message(const std::string& text) {
    {
        std::lock_guard lock(messages_mutex_);
        messages_.push_back(text);
    }
    // Called after the lock is released: the mutex is not recursive, so a callback that reads
    // messages() would otherwise deadlock.
    if (on_message) on_message(text);
}

void HeadlessHost::toggle_tracking() {
    window_flags.track_flag = !window_flags.track_flag;
    calls.push_back("toggle_tracking");
}

void HeadlessHost::toggle_transparency() {
    window_flags.is_solid_override = !window_flags.is_solid_override;
    calls.push_back("toggle_transparency");
}

void HeadlessHost::bring_to_front() {
    iconic = false;
    logical_minimized_flag = false;
    foreground = main;
    calls.push_back("bring_to_front");
}

void HeadlessHost::set_app_start_time(double wall_seconds) {
    app_start_time = wall_seconds;
    calls.push_back("set_app_start_time");
}

RenderedFrame HeadlessHost::render(const FrameView& view) {
    ++renders;
    const DisplayFrame frame(view.image.size(), view.display);
    const cv::Rect full(cv::Point(), frame.display());
    // An empty region means the whole frame; any other is clipped to it, so on a 640x480 display a
    // 100 wide region at x = 600 comes back 40 wide.
    const cv::Rect area = view.region.empty() ? full : view.region & full;
    return {frame.region(view.image, area), {0, 0, 0}, area.tl()};
}

void HeadlessHost::show_overlay(const RenderedFrame&, const FrameView&) {
    // Logged only on the change from hidden to shown, not for each frame.
    if (!overlay_visible) calls.push_back("show_overlay");
    overlay_visible = true;
}

void HeadlessHost::withdraw_overlay() {
    overlay_visible = false;
    calls.push_back("withdraw_overlay");
}

void HeadlessHost::show_preview(const cv::Mat& picture) {
    ++previews;
    last_preview_size = picture.size();
}

}  // namespace kelmtor
