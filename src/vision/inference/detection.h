#pragma once

#include <vector>

#include "vision/inference/ssd_anchors.h"

namespace kelmtor {

struct Keypoint {
    float x;
    float y;
};

// One detected object: an axis-aligned box and keypoints, normalised to the
// detector's input picture (or, after `remove_letterbox`, to the original one).
struct Detection {
    float score = 0;
    float xmin = 0;
    float ymin = 0;
    float width = 0;
    float height = 0;
    std::vector<Keypoint> keypoints;
};

struct DetectionDecoding {
    int num_keypoints;
    float input_size;  // the detector's square input side, in pixels
    float min_score;   // after the sigmoid
    float score_clipping = 100.0f;
};

// Decodes box regressors (x, y, w, h, then keypoint x, y pairs per anchor, in
// input pixels relative to the anchor) and raw scores (sigmoid applied here).
std::vector<Detection> decode_detections(const float* boxes, const float* scores,
                                         const std::vector<Anchor>& anchors,
                                         const DetectionDecoding& options);

// Weighted non-maximum suppression: detections overlapping the best one by more
// than `min_suppression` (intersection over union) are merged into it, their
// boxes and keypoints averaged by score. Best first.
std::vector<Detection> weighted_nms(std::vector<Detection> detections, float min_suppression);

// Letterbox padding of a picture fitted into a square: left, top, right,
// bottom, as fractions of the square.
struct Letterbox {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
};

// Maps a detection from the letterboxed square back to the picture.
void remove_letterbox(Detection& detection, const Letterbox& padding);

float intersection_over_union(float ax, float ay, float aw, float ah, float bx, float by, float bw,
                              float bh);

}  // namespace kelmtor
