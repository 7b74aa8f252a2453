/*
 * Geometry for rotated regions stored as fractions of the picture. Width and height fractions are
 * different units unless the picture is square, so steps that mix the axes go through pixels and
 * back.
 */
#include "vision/inference/normalized_rect.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "vision/inference/detection.h"

namespace kelmtor {

float normalize_radians(float angle) {
    const float pi = std::numbers::pi_v<float>;
    // Subtracts whole turns: 3π/2 gives floor(1.25) = 1 turn and becomes -π/2, while π itself
    // becomes -π.
    return angle - 2 * pi * std::floor((angle - (-pi)) / (2 * pi));
}

float rotation_to_upright(float x0, float y0, float x1, float y1) {
    // y grows downwards in a picture, hence the minus sign. A vector pointing up has angle π/2 and
    // needs no rotation; one pointing right gives π/2.
    return normalize_radians(std::numbers::pi_v<float> / 2 - std::atan2(-(y1 - y0), x1 - x0));
}

NormalizedRect transform_rect(const NormalizedRect& rect, const RectTransform& t, int image_width,
                              int image_height) {
    NormalizedRect out = rect;
    const float w = rect.width;
    const float h = rect.height;
    const float r = rect.rotation;
    if (r == 0.0f) {
        out.x_center += w * t.shift_x;
        out.y_center += h * t.shift_y;
    } else {
        const float iw = static_cast<float>(image_width);
        const float ih = static_cast<float>(image_height);
        // The shift is a fraction of the rectangle's size before squaring and scaling, turned into
        // the picture's axes in pixels.
        out.x_center += (iw * w * t.shift_x * std::cos(r) - ih * h * t.shift_y * std::sin(r)) / iw;
        out.y_center += (iw * w * t.shift_x * std::sin(r) + ih * h * t.shift_y * std::cos(r)) / ih;
    }
    float nw = w;
    float nh = h;
    if (t.square_long) {
        // The long side is chosen in pixels: 0.2x0.3 of a 640x480 picture is 128x144, so both
        // sides become 144, or 0.225x0.3. Scaling follows.
        const float long_side = std::max(w * image_width, h * image_height);
        nw = long_side / image_width;
        nh = long_side / image_height;
    }
    out.width = nw * t.scale_x;
    out.height = nh * t.scale_y;
    return out;
}

float rect_iou(const NormalizedRect& a, const NormalizedRect& b) {
    return intersection_over_union(a.x_center - a.width / 2, a.y_center - a.height / 2, a.width,
                                   a.height, b.x_center - b.width / 2, b.y_center - b.height / 2,
                                   b.width, b.height);
}

}  // namespace kelmtor
