/*
 * Finds palms in a whole picture and turns each into the region the landmark model should read.
 * `detect` letterboxes the picture into the model, decodes scores and boxes against the anchors,
 * merges overlapping detections and maps the rest back to the picture. `hand_region` is a separate
 * step that needs no model, so a caller can filter palms in between.
 */
#include "vision/inference/palm_detector.h"

#include "vision/inference/image_to_tensor.h"
#include "vision/inference/runtime_files.h"
#include "vision/inference/ssd_anchors.h"

namespace kelmtor {
namespace {

constexpr int kInput = 192;
constexpr int kCoords = 18;

const char* model_file(int complexity) {
    return complexity == 0 ? "palm_detection_lite.tflite" : "palm_detection_full.tflite";
}

}  // namespace

PalmDetector::PalmDetector(int model_complexity, float min_score)
    : model_(model_path(model_file(model_complexity))), min_score_(min_score) {
    const auto anchors = palm_anchors().size();
    if (model_.inputs().size() != 1 || model_.inputs()[0].size != kInput * kInput * 3) {
        throw wrong_model(model_.file(), "palm detector");
    }
    // Called for their exceptions: a model without outputs of these sizes is refused at load and
    // not at the first `detect`.
    model_.output_of_size(anchors * kCoords);
    model_.output_of_size(anchors);
}

std::vector<Detection> PalmDetector::detect(const cv::Mat& rgb) {
    // A default rectangle covers the whole picture without rotation. A picture of 640x480 is
    // widened to 640x640, with black bars of (1 - 0.75) / 2 = 0.125 above and below.
    const Letterbox pad = image_to_tensor(rgb, NormalizedRect{}, {kInput, kInput, 0.0f, 1.0f, true},
                                          model_.inputs()[0].data);
    model_.run();
    const auto& anchors = palm_anchors();
    const auto& boxes = model_.output_of_size(anchors.size() * kCoords);
    const auto& scores = model_.output_of_size(anchors.size());
    auto detections = weighted_nms(decode_detections(boxes.data, scores.data, anchors,
                                                     {.num_keypoints = 7,
                                                      .input_size = static_cast<float>(kInput),
                                                      .min_score = min_score_}),
                                   0.3f);
    // Up to here the detections are fractions of the tensor, bars included; this makes them
    // fractions of the picture.
    for (auto& d : detections) remove_letterbox(d, pad);
    return detections;
}

NormalizedRect PalmDetector::hand_region(const Detection& palm, int image_width, int image_height) {
    NormalizedRect rect;
    rect.x_center = palm.xmin + palm.width / 2;
    rect.y_center = palm.ymin + palm.height / 2;
    rect.width = palm.width;
    rect.height = palm.height;
    const float w = static_cast<float>(image_width);
    const float h = static_cast<float>(image_height);
    // The direction runs from keypoint 0 to keypoint 2, in pixels so that the picture's aspect
    // does not bend the angle.
    rect.rotation = rotation_to_upright(palm.keypoints[0].x * w, palm.keypoints[0].y * h,
                                        palm.keypoints[2].x * w, palm.keypoints[2].y * h);
    // The centre moves by half the palm's height towards the fingers before the box is squared and
    // enlarged. An upright palm of 100x100 pixels moves up by 50 and becomes 260x260.
    return transform_rect(rect,
                          {.scale_x = 2.6f, .scale_y = 2.6f, .shift_y = -0.5f, .square_long = true},
                          image_width, image_height);
}

}  // namespace kelmtor
