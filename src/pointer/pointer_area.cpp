/*
 * Chooses the screen rectangle the pointer moves over and caches the choice. The free functions
 * work purely on the rectangles given to them; PointerArea supplies these from the desktop and
 * reuses the result between readings.
 */
#include "pointer/pointer_area.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace kelmtor {
namespace {

std::int64_t overlap(const ScreenRect& a, const ScreenRect& b) {
    const std::int64_t w =
        std::min<std::int64_t>(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const std::int64_t h =
        std::min<std::int64_t>(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    // Both sides are tested, since two negative ones would multiply to a positive area. Rectangles
    // that only touch give 0.
    return w > 0 && h > 0 ? w * h : 0;
}

// Squared distance from a point to the nearest pixel of a rectangle.
std::int64_t distance2(const ScreenRect& r, std::int64_t x, std::int64_t y) {
    // The right edge is exclusive: for a width of 1920 at 0, x = 1919 is inside and x = 1920 is 1
    // away.
    const std::int64_t dx = x < r.x ? r.x - x : (x >= r.x + r.width ? x - (r.x + r.width - 1) : 0);
    const std::int64_t dy =
        y < r.y ? r.y - y : (y >= r.y + r.height ? y - (r.y + r.height - 1) : 0);
    return dx * dx + dy * dy;
}

}  // namespace

std::optional<PointerScreen> parse_pointer_screen(std::string_view text) {
    if (text == "window") return PointerScreen::window;
    if (text == "all") return PointerScreen::all;
    return std::nullopt;
}

std::optional<ScreenRect> pointer_area(const std::vector<Monitor>& monitors,
                                       const std::optional<ScreenRect>& window,
                                       PointerScreen mode) {
    if (monitors.empty()) return std::nullopt;
    if (mode == PointerScreen::all) {
        int left = std::numeric_limits<int>::max(), top = left;
        int right = std::numeric_limits<int>::min(), bottom = right;
        for (const auto& m : monitors) {
            left = std::min(left, m.area.x);
            top = std::min(top, m.area.y);
            right = std::max(right, m.area.x + m.area.width);
            bottom = std::max(bottom, m.area.y + m.area.height);
        }
        // Monitors at 0 (1920 wide) and at -1280 (1280 wide) give left -1280 and width 3200. Gaps
        // between monitors of unequal size are included.
        return ScreenRect{left, top, right - left, bottom - top};
    }
    const auto primary =
        std::find_if(monitors.begin(), monitors.end(), [](const Monitor& m) { return m.primary; });
    // With no monitor marked primary, the first one listed stands in.
    const Monitor* best = primary != monitors.end() ? &*primary : &monitors.front();
    if (!window || window->width <= 0 || window->height <= 0) return best->area;
    // Ties go to the monitor listed first (the primary one).
    std::int64_t best_overlap = 0;
    // A window 400 by 300 at x = 1800 covers 120 * 300 = 36000 of a monitor that ends at 1920 and
    // 84000 of its right-hand neighbour, which wins.
    for (const auto& m : monitors) {
        const std::int64_t o = overlap(m.area, *window);
        if (o > best_overlap) {
            best_overlap = o;
            best = &m;
        }
    }
    if (best_overlap > 0) return best->area;
    // With no overlap, the window's centre decides by distance.
    const std::int64_t cx = window->x + window->width / 2;
    const std::int64_t cy = window->y + window->height / 2;
    std::int64_t nearest = std::numeric_limits<std::int64_t>::max();
    for (const auto& m : monitors) {
        const std::int64_t d = distance2(m.area, cx, cy);
        if (d < nearest) {
            nearest = d;
            best = &m;
        }
    }
    return best->area;
}

void PointerArea::set_mode(PointerScreen mode) {
    // Dropping the read time makes the next area() call read afresh instead of returning the old
    // mode's area.
    if (mode != mode_) read_at_.reset();
    mode_ = mode;
}

ScreenRect PointerArea::area(WindowId window, const ScreenRect& fallback) {
    const double now = clock_.monotonic_seconds();
    // A clock that went backwards also forces a reading. Otherwise, one made at 10.0 serves until
    // 10.5, even if another window is passed.
    if (!read_at_ || now - *read_at_ >= kRefreshSeconds || now < *read_at_) {
        read_at_ = now;
        const auto monitors = screen_.monitors();
        std::optional<ScreenRect> place;
        // With a single monitor the window's place cannot change the answer, so it is not asked
        // for.
        if (mode_ == PointerScreen::window && window != 0 && monitors.size() > 1)
            place = windows_.window_rect(window);
        area_ = pointer_area(monitors, place, mode_);
    }
    return area_.value_or(fallback);
}

}  // namespace kelmtor
