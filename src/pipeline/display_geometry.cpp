#include "pipeline/display_geometry.h"

#include <cmath>
#include <cstdlib>

namespace kelmtor {
namespace {

double fraction(const std::string& text, double fallback) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || end == text.c_str() || *end != '\0' || !std::isfinite(value))
        return fallback;
    return value;
}

}  // namespace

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
    g.disp_h = static_cast<int>(screen_height * 0.7 * 1.05);
    g.disp_w = static_cast<int>(g.disp_h * target_ratio);
    double mx = fraction(margins.x, 0.25);
    double mt = fraction(margins.top, 0.15);
    double mb = fraction(margins.bottom, 0.35);
    // Margins that leave no trackpad (or lie outside the frame) would make the
    // pointer mapping divide by nothing: the first-run margins stand in for them.
    if (mx < 0 || mx >= 0.5) mx = 0.25;
    if (mt < 0 || mb < 0 || mt + mb >= 1.0) {
        mt = 0.15;
        mb = 0.35;
    }
    const int left = static_cast<int>(g.disp_w * mx);
    const int top = static_cast<int>(g.disp_h * mt);
    const int bottom = static_cast<int>(g.disp_h * mb);
    g.bbox = {left, top, g.disp_w - left, g.disp_h - bottom};
    return g;
}

}  // namespace kelmtor
