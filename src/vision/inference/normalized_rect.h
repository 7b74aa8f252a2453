#pragma once

#include <utility>

namespace kelmtor {

// A rotated rectangle in normalised picture coordinates (centre, size as
// fractions of the picture's width and height, rotation in radians, clockwise
// on screen).
struct NormalizedRect {
    float x_center = 0.5f;
    float y_center = 0.5f;
    float width = 1.0f;
    float height = 1.0f;
    float rotation = 0.0f;
};

// Brings an angle into [-pi, pi).
float normalize_radians(float angle);

// The rotation that turns the vector from (x0, y0) to (x1, y1) (pixels) upright.
float rotation_to_upright(float x0, float y0, float x1, float y1);

struct RectTransform {
    float scale_x = 1.0f;
    float scale_y = 1.0f;
    float shift_x = 0.0f;
    float shift_y = 0.0f;
    bool square_long = true;
};

// Shifts (along the rectangle's own axes), squares on its long side and scales
// a rectangle, for a picture of the given size in pixels.
NormalizedRect transform_rect(const NormalizedRect& rect, const RectTransform& t, int image_width,
                              int image_height);

// Overlap of the axis-aligned extents of two rectangles (intersection over union).
float rect_iou(const NormalizedRect& a, const NormalizedRect& b);

}  // namespace kelmtor
