/*
 * Finds the body landmarks of one person in a picture with two networks. `process` runs the
 * landmark model on the square held in `region_` and derives from its points the region for the
 * next call; only while `region_` is empty does `detect` look for a person. So `region_` ties one
 * call to the next, and pictures should come in the order they were taken. The constructor checks
 * the models' tensor sizes, because the later code reads raw floats at fixed offsets.
 */
#include "vision/inference/pose_model.h"

#include <cmath>

#include "vision/inference/detection.h"
#include "vision/inference/image_to_tensor.h"
#include "vision/inference/runtime_files.h"
#include "vision/inference/ssd_anchors.h"
#include "vision/scene/scene_content.h"

namespace kelmtor {
namespace {

constexpr int kDetectorInput = 224;
constexpr int kDetectorCoords = 12;
constexpr int kLandmarkInput = 256;
constexpr int kLandmarkCount = 39;  // 33 body points and the helper points after them
// One landmark's step in the raw output of 39 * 5 = 195 floats; `process` reads the first three of
// each five.
constexpr int kValuesPerLandmark = 5;

// A square region centred on `centre`, reaching out to `edge`, upright along
// the line between them and enlarged by a quarter.
NormalizedRect region_from(float cx, float cy, float ex, float ey, int width, int height) {
    // Fractions of width and height have different units, so the distance is measured in pixels.
    // On 640x480 a centre at (0.5, 0.5) and an edge at (0.5, 0.25) lie 120 pixels apart: size is
    // 240, which gives width 0.375 and height 0.5 before the enlargement.
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const float size = 2.0f * std::hypot((ex - cx) * w, (ey - cy) * h);
    NormalizedRect rect{cx, cy, size / w, size / h,
                        rotation_to_upright(cx * w, cy * h, ex * w, ey * h)};
    return transform_rect(rect, {.scale_x = 1.25f, .scale_y = 1.25f, .square_long = true}, width,
                          height);
}

}  // namespace

PoseModel::PoseModel(const PoseOptions& options)
    : options_(options),
      detector_(model_path("pose_detection.tflite")),
      landmarks_(model_path(options.model_complexity == 0 ? "pose_landmark_lite.tflite"
                                                          : "pose_landmark_full.tflite")) {
    const std::size_t anchors = pose_anchors().size();
    if (detector_.inputs().size() != 1 ||
        detector_.inputs()[0].size != kDetectorInput * kDetectorInput * 3) {
        throw wrong_model(detector_.file(), "pose detector");
    }
    detector_.output_of_size(anchors * kDetectorCoords);
    detector_.output_of_size(anchors);
    // `process` reads these outputs by position, so their order counts: the landmarks first, the
    // single presence value second.
    const auto& out = landmarks_.outputs();
    if (landmarks_.inputs().size() != 1 ||
        landmarks_.inputs()[0].size != kLandmarkInput * kLandmarkInput * 3 || out.size() < 2 ||
        out[0].size != kLandmarkCount * kValuesPerLandmark || out[1].size != 1) {
        throw wrong_model(landmarks_.file(), "pose landmark model");
    }
}

std::optional<NormalizedRect> PoseModel::detect(const cv::Mat& rgb) {
    ++detector_runs_;
    const Letterbox pad =
        image_to_tensor(rgb, NormalizedRect{}, {kDetectorInput, kDetectorInput, -1.0f, 1.0f, true},
                        detector_.inputs()[0].data);
    detector_.run();
    const auto& anchors = pose_anchors();
    auto people = weighted_nms(
        decode_detections(detector_.output_of_size(anchors.size() * kDetectorCoords).data,
                          detector_.output_of_size(anchors.size()).data, anchors,
                          {.num_keypoints = 4,
                           .input_size = static_cast<float>(kDetectorInput),
                           .min_score = options_.min_detection_confidence}),
        0.3f);
    if (people.empty()) return std::nullopt;
    Detection& person = people.front();
    // The keypoints still refer to the padded input and must be mapped back before `region_from`
    // multiplies them by the picture's own width and height.
    remove_letterbox(person, pad);
    // Keypoint 0 is the middle of the hips, keypoint 1 marks the body's extent.
    return region_from(person.keypoints[0].x, person.keypoints[0].y, person.keypoints[1].x,
                       person.keypoints[1].y, rgb.cols, rgb.rows);
}

PoseResults PoseModel::process(const cv::Mat& rgb) {
    PoseResults results;
    if (!has_visible_content(rgb)) {
        region_.reset();
        return results;
    }
    // The second pass is reached only when a followed region fails: the first clears it, the
    // second detects afresh and returns either way. One call therefore runs the detector at most
    // once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const bool followed = region_.has_value();
        if (!followed) region_ = detect(rgb);
        if (!region_) return results;
        const NormalizedRect region = *region_;
        const Letterbox pad =
            image_to_tensor(rgb, region, {kLandmarkInput, kLandmarkInput, 0.0f, 1.0f, false},
                            landmarks_.inputs()[0].data);
        landmarks_.run();
        const float presence = landmarks_.outputs()[1].data[0];  // already a probability
        if (presence < options_.min_tracking_confidence) {
            region_.reset();
            if (followed) continue;  // lost: look for the person afresh
            return results;
        }
        const float* raw = landmarks_.outputs()[0].data;
        const RegionProjection projection(region, pad, kLandmarkInput);
        std::vector<NormalizedLandmark> points(kLandmarkCount);
        for (int i = 0; i < kLandmarkCount; ++i) {
            const float* p = raw + i * kValuesPerLandmark;
            const auto [x, y] = projection.project(p[0], p[1]);
            // Depth goes from input pixels to the units of the region's width: 64 in a region 0.5
            // wide becomes 64 / 256 * 0.5 = 0.125.
            points[i] = {x, y, p[2] / kLandmarkInput * region.width};
        }
        // Points 33 and 34 give the centre and edge of the next region, so this must come before
        // the resize drops them.
        region_ =
            region_from(points[33].x, points[33].y, points[34].x, points[34].y, rgb.cols, rgb.rows);
        points.resize(33);
        results.pose_landmarks = std::move(points);
        return results;
    }
    return results;
}

}  // namespace kelmtor
