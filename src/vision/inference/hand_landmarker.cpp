/*
 * Turns one rotated hand region of a picture into 21 landmarks, and turns those landmarks into the
 * region to read in the next frame. The constructor checks the tensor layout once, because `run`
 * then reads the outputs by position. `run` fills the input tensor, invokes the model and projects
 * the raw points back with the same region and letterbox that made the crop. `next_region` keeps
 * no state, so the caller carries its result to the following `run`.
 */
#include "vision/inference/hand_landmarker.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "vision/inference/image_to_tensor.h"
#include "vision/inference/runtime_files.h"

namespace kelmtor {
namespace {

constexpr int kInput = 224;

const char* model_file(int complexity) {
    return complexity == 0 ? "hand_landmark_lite.tflite" : "hand_landmark_full.tflite";
}

}  // namespace

HandLandmarker::HandLandmarker(int model_complexity)
    : model_(model_path(model_file(model_complexity))) {
    const auto& out = model_.outputs();
    // Two outputs have 63 values (21 points of 3) and two have one, so size alone cannot tell them
    // apart: `run` relies on this order, and its pointer steps stay in bounds because of this
    // check.
    if (model_.inputs().size() != 1 || model_.inputs()[0].size != kInput * kInput * 3 ||
        out.size() != 4 || out[0].size != 63 || out[1].size != 1 || out[2].size != 1 ||
        out[3].size != 63) {
        throw wrong_model(model_.file(), "hand landmark model");
    }
}

HandLandmarker::Hand HandLandmarker::run(const cv::Mat& rgb, const NormalizedRect& region) {
    // The crop is written straight into the model's input memory, so it has to come before
    // `model_.run()`. `pad` must reach the projection below, or the points would be off by the
    // bars.
    const Letterbox pad =
        image_to_tensor(rgb, region, {kInput, kInput, 0.0f, 1.0f, false}, model_.inputs()[0].data);
    model_.run();
    const auto& out = model_.outputs();
    Hand hand;
    hand.presence = out[1].data[0];
    hand.left_score = out[2].data[0];
    const RegionProjection projection(region, pad, kInput);
    const float c = std::cos(region.rotation);
    const float s = std::sin(region.rotation);
    for (int i = 0; i < 21; ++i) {
        const float* raw = out[0].data + 3 * i;
        auto& lm = hand.landmarks[i];
        std::tie(lm.x, lm.y) = projection.project(raw[0], raw[1]);
        // Depth gets the same scaling as x: out of tensor pixels, letterbox undone, then times the
        // region's width. With raw 22.4, no letterbox and a width of 0.5: 22.4 / 224 = 0.1, / 0.4
        // = 0.25, * 0.5 = 0.125.
        lm.z = raw[2] / kInput / 0.4f / projection.width_scale() * region.width;
        const float* world = out[3].data + 3 * i;
        auto& w = hand.world_landmarks[i];
        // World points have no place in the picture, so the crop's rotation alone is put back. It
        // turns within the picture plane, which leaves z as it is.
        w.x = c * world[0] - s * world[1];
        w.y = s * world[0] + c * world[1];
        w.z = world[2];
    }
    return hand;
}

NormalizedRect HandLandmarker::next_region(const HandLandmarks& all, int image_width,
                                           int image_height) {
    // Wrist, thumb base joints and the two lower joints of each finger: the
    // part of the hand that keeps its shape whatever the fingers do.
    static constexpr int kPartial[] = {0, 1, 2, 3, 5, 6, 9, 10, 13, 14, 17, 18};
    const float w = static_cast<float>(image_width);
    const float h = static_cast<float>(image_height);
    const auto& wrist = all[0];
    // A weighted point among the knuckles: landmark 9 counts half, 5 and 13 a quarter each. With x
    // of 0.4, 0.6 and 0.52 for 5, 13 and 9 it is (0.5 + 0.52) / 2 = 0.51.
    const float x1 = ((all[5].x + all[13].x) / 2.f + all[9].x) / 2.f;
    const float y1 = ((all[5].y + all[13].y) / 2.f + all[9].y) / 2.f;
    // The angle is taken in pixels, since normalised coordinates distort it when the picture is
    // not square.
    const float rotation = rotation_to_upright(wrist.x * w, wrist.y * h, x1 * w, y1 * h);
    const float reverse = normalize_radians(-rotation);

    float min_x = std::numeric_limits<float>::max(), min_y = min_x;
    float max_x = std::numeric_limits<float>::lowest(), max_y = max_x;
    // This first box, along the picture's axes, serves to find a pivot for the rotation below.
    for (int i : kPartial) {
        min_x = std::min(min_x, all[i].x);
        max_x = std::max(max_x, all[i].x);
        min_y = std::min(min_y, all[i].y);
        max_y = std::max(max_y, all[i].y);
    }
    const float axis_cx = (min_x + max_x) / 2.f;
    const float axis_cy = (min_y + max_y) / 2.f;
    // The limits start afresh because the second pass measures in pixels around the pivot, with
    // the hand turned upright, and not in normalised coordinates.
    min_x = min_y = std::numeric_limits<float>::max();
    max_x = max_y = std::numeric_limits<float>::lowest();
    for (int i : kPartial) {
        const float ox = (all[i].x - axis_cx) * w;
        const float oy = (all[i].y - axis_cy) * h;
        const float px = ox * std::cos(reverse) - oy * std::sin(reverse);
        const float py = ox * std::sin(reverse) + oy * std::cos(reverse);
        min_x = std::min(min_x, px);
        max_x = std::max(max_x, px);
        min_y = std::min(min_y, py);
        max_y = std::max(max_y, py);
    }
    const float pcx = (min_x + max_x) / 2.f;
    const float pcy = (min_y + max_y) / 2.f;
    NormalizedRect rect;
    // The box centre was found in the upright frame, so it is turned back by `rotation`, moved to
    // the pivot and normalised again.
    rect.x_center = (pcx * std::cos(rotation) - pcy * std::sin(rotation) + w * axis_cx) / w;
    rect.y_center = (pcx * std::sin(rotation) + pcy * std::cos(rotation) + h * axis_cy) / h;
    rect.width = (max_x - min_x) / w;
    rect.height = (max_y - min_y) / h;
    rect.rotation = rotation;
    // The shift is a tenth of the box height before squaring, towards the fingers. An upright box
    // of 100x80 pixels moves up by 8 and becomes 200x200.
    return transform_rect(rect,
                          {.scale_x = 2.0f, .scale_y = 2.0f, .shift_y = -0.1f, .square_long = true},
                          image_width, image_height);
}

}  // namespace kelmtor
