/*
 * Maps the fingertip from the trackpad region to the screen area, smooths it with the chosen
 * filter and moves the cursor there. The adaptive and classic filters keep separate state, and a
 * change from one to the other clears both.
 */
#include "pointer/cursor_motion.h"

#include <algorithm>
#include <cmath>

namespace kelmtor {

// Needs x1 < x2 and y1 < y2, as it divides by the differences. With x from 100 to 500 and an area
// 1920 wide at 1920, x = 200 gives 1920 + 100 / 400 * 1920 = 2400.
PrecisePoint trackpad_to_screen(PrecisePoint p, const TrackpadBox& box, const ScreenRect& area) {
    const double cx = std::clamp(p.x, 1.0 * box.x1, 1.0 * box.x2);
    const double cy = std::clamp(p.y, 1.0 * box.y1, 1.0 * box.y2);
    return {area.x + (cx - box.x1) / (box.x2 - box.x1) * area.width,
            area.y + (cy - box.y1) / (box.y2 - box.y1) * area.height};
}

// Unlike the way there, this does not clamp, so a point off the area lands outside the region. An
// area of no size divides by 1.
PrecisePoint screen_to_trackpad(PrecisePoint p, const TrackpadBox& box, const ScreenRect& area) {
    return {box.x1 + (p.x - area.x) * (box.x2 - box.x1) / std::max(1, area.width),
            box.y1 + (p.y - area.y) * (box.y2 - box.y1) / std::max(1, area.height)};
}

void CursorMotion::reset_filters() {
    filter_x.reset();
    filter_y.reset();
    filter_.reset();
}

void CursorMotion::set_settings(const PointerSettings& settings) {
    // Compared before settings_ is overwritten; a change within the same filter keeps its state,
    // so the cursor does not jump.
    if (settings.filter != settings_.filter) reset_filters();
    settings_ = settings;
    filter_.set_settings(settings.adaptive);
}

std::optional<std::pair<int, int>> CursorMotion::update(const CursorFrame& f, bool hold_still) {
    const LandmarkMap& lm = f.lm;
    if (!gr_.is_index_extended(lm) || gr_.is_middle_extended(lm) || f.blocked())
        return std::nullopt;
    const ScreenRect area{f.screen_x, f.screen_y, f.screen_width, f.screen_height};
    const double now = clock_.monotonic_seconds();
    double x = 0, y = 0;
    if (settings_.filter == PointerSettings::Filter::adaptive) {
        const PrecisePoint tip = f.fingertip.value_or(PrecisePoint{1.0 * lm[8].x, 1.0 * lm[8].y});
        const auto place = filter_.place(now, trackpad_to_screen(tip, f.bbox, area), area);
        x = place.first;
        y = place.second;
    } else {
        const PrecisePoint target =
            trackpad_to_screen({1.0 * lm[8].x, 1.0 * lm[8].y}, f.bbox, area);
        x = target.x;
        y = target.y;
        // The first sample only seeds the pair, and the cursor goes straight to the target.
        if (!filter_x || !filter_y) {
            filter_x.emplace(now, x, 0.0, 1.0, 0.1);
            filter_y.emplace(now, y, 0.0, 1.0, 0.1);
        } else {
            x = (*filter_x)(now, x);
            y = (*filter_y)(now, y);
        }
        // The far edges stop on the area's last pixel, not on the first
        // pixel of the monitor beyond it.
        x = std::max(std::min(x, f.screen_x + f.screen_width - 1.0), 1.0 * f.screen_x);
        y = std::max(std::min(y, f.screen_y + f.screen_height - 1.0), 1.0 * f.screen_y);
    }
    // Checked after filtering, so the filters are up to date when the hold ends.
    if (hold_still) return std::nullopt;
    action_controller_.move_cursor(x, y);
    ++placements_;
    return std::pair{static_cast<int>(std::trunc(x)), static_cast<int>(std::trunc(y))};
}

}  // namespace kelmtor
