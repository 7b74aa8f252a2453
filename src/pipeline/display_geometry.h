#pragma once

#include <string>

#include "core/settings.h"
#include "pipeline/vision_settings.h"
#include "platform/desktop_screen.h"
#include "pointer/cursor_controller.h"

namespace kelmtor {

// Where the pipeline's pictures lie: the part of the camera frame with the
// screen's aspect, the display frame it is scaled to (every landmark is given
// in its pixels), the trackpad region inside it and the preview around that.
struct DisplayGeometry {
    int screen_width = 1920;
    int screen_height = 1080;
    CropRect crop{0, 60, 640, 360};
    int disp_w = 1409;
    int disp_h = 793;
    TrackpadBox bbox{352, 118, 1057, 516};
    int vis_margin_x = 0;
    int vis_margin_top = 0;
    int vis_margin_bottom = 0;

    int box_w() const { return bbox.x2 - bbox.x1; }
    int box_h() const { return bbox.y2 - bbox.y1; }
    int vis_w() const { return box_w() + 2 * vis_margin_x; }
    int vis_h() const { return box_h() + vis_margin_top + vis_margin_bottom; }
    // Hands the crop and the display size to the vision worker's settings.
    void fill(VisionSettings& s) const {
        s.crop_x = crop.x;
        s.crop_y = crop.y;
        s.crop_w = crop.w;
        s.crop_h = crop.h;
        s.disp_w = disp_w;
        s.disp_h = disp_h;
    }
};

// The trackpad margins, fractions of the display frame (the first-run ones
// unless given).
struct TrackpadMargins {
    double x;
    double top;
    double bottom;
    static TrackpadMargins of(const Settings& s) {
        return {s.default_trackpad_margin_x, s.default_trackpad_margin_top,
                s.default_trackpad_margin_bottom};
    }
};

// The screen the window's geometry is laid out for: the desktop's primary
// monitor, or a full-HD screen when the desktop cannot tell.
ScreenRect primary_monitor(DesktopScreen& screen);

// The geometry for a screen and a camera frame size: the display frame is
// 0.7 x 1.05 of the screen's height with the screen's aspect, and the
// trackpad region leaves the margins around it.
DisplayGeometry compute_display_geometry(int screen_width, int screen_height, int camera_width,
                                         int camera_height,
                                         const TrackpadMargins& margins = TrackpadMargins::of({}));

}  // namespace kelmtor
