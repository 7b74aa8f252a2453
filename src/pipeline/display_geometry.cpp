/*
 * Works out the display frame and the trackpad box inside it, in display pixels, for a given
 * screen and camera size. Products are cut to whole pixels, so sizes round down.
 */
#include "pipeline/display_geometry.h"

#include <cmath>
#include <cstdlib>

namespace kelmtor {

ScreenRect primary_monitor(DesktopScreen& screen) {
    const auto monitors = screen.monitors();
    if (!monitors.empty()) return monitors.front().area;
    const ScreenSize size = screen.screen_size().value_or(ScreenSize{1920, 1080});
    return {0, 0, size.width, size.height};
}

DisplayGeometry compute_display_geometry(int screen_width, int screen_height, int camera_width,
                                         int camera_height, const TrackpadMargins& margins) {
    DisplayGeometry g;
    g.screen_width = screen_width;
    g.screen_height = screen_height;
    g.crop = centred_crop(camera_width, camera_height, screen_width, screen_height);
    const double target_ratio = static_cast<double>(screen_width) / screen_height;
    // A 1920x1080 screen gives 1080 * 0.735 = 793.8, cut to 793, and a width of 793 * 16 / 9 =
    // 1409.
    g.disp_h = static_cast<int>(screen_height * 0.7 * 1.05);
    g.disp_w = static_cast<int>(g.disp_h * target_ratio);
    double mx = margins.x;
    double mt = margins.top;
    double mb = margins.bottom;
    // Margins that leave no trackpad (or lie outside the frame) would make the
    // pointer mapping divide by nothing: the first-run margins stand in for them.
    const TrackpadMargins first_run = TrackpadMargins::of({});
    // The x margin is taken off both sides, so 0.5 would already leave no width.
    if (!std::isfinite(mx) || mx < 0 || mx >= 0.5) mx = first_run.x;
    // Top and bottom are replaced as a pair, because only their sum tells whether any height is
    // left.
    if (!std::isfinite(mt) || !std::isfinite(mb) || mt < 0 || mb < 0 || mt + mb >= 1.0) {
        mt = first_run.top;
        mb = first_run.bottom;
    }
    const int left = static_cast<int>(g.disp_w * mx);
    const int top = static_cast<int>(g.disp_h * mt);
    const int bottom = static_cast<int>(g.disp_h * mb);
    g.bbox = {left, top, g.disp_w - left, g.disp_h - bottom};
    return g;
}

}  // namespace kelmtor
