/*
 * Turns a detector's raw output into a short list of boxes with keypoints. decode_detections()
 * drops weak scores and places the rest by their anchors, weighted_nms() merges overlapping boxes,
 * and remove_letterbox() maps one detection from the padded square to the picture. Apart from the
 * detection that remove_letterbox() changes in place, the functions share no state.
 */
#include "vision/inference/detection.h"

#include <algorithm>
#include <cmath>

namespace kelmtor {

std::vector<Detection> decode_detections(const float* boxes, const float* scores,
                                         const std::vector<Anchor>& anchors,
                                         const DetectionDecoding& o) {
    std::vector<Detection> out;
    // Floats per anchor: with 7 keypoints, 18. `boxes` must hold this many for each anchor, and
    // `scores` one, in the anchors' order.
    const int coords = 4 + 2 * o.num_keypoints;
    for (std::size_t i = 0; i < anchors.size(); ++i) {
        float raw = std::clamp(scores[i], -o.score_clipping, o.score_clipping);
        // The sigmoid maps a raw 0 to 0.5.
        const float score = 1.0f / (1.0f + std::exp(-raw));
        if (score < o.min_score) continue;
        const float* b = boxes + i * coords;
        const Anchor& a = anchors[i];
        // Offsets are scaled by the anchor's size and added to its centre. With an input side of
        // 200, an anchor 1 wide centred at 0.5 and b[0] = 20, xc is 0.6; b[2] = 40 gives w = 0.2
        // and so xmin = 0.5.
        const float xc = b[0] / o.input_size * a.width + a.x_center;
        const float yc = b[1] / o.input_size * a.height + a.y_center;
        const float w = b[2] / o.input_size * a.width;
        const float h = b[3] / o.input_size * a.height;
        Detection d;
        d.score = score;
        d.xmin = xc - w / 2;
        d.ymin = yc - h / 2;
        d.width = w;
        d.height = h;
        for (int k = 0; k < o.num_keypoints; ++k) {
            // Keypoints are relative to the anchor's centre too, not to the decoded box.
            d.keypoints.push_back({b[4 + 2 * k] / o.input_size * a.width + a.x_center,
                                   b[5 + 2 * k] / o.input_size * a.height + a.y_center});
        }
        out.push_back(std::move(d));
    }
    return out;
}

float intersection_over_union(float ax, float ay, float aw, float ah, float bx, float by, float bw,
                              float bh) {
    // Without the clamp, boxes apart on both axes would multiply two negative lengths into a false
    // overlap. Two 2 x 2 boxes shifted by 1 along x share 2 of 6, which gives 1/3.
    const float ix = std::max(0.0f, std::min(ax + aw, bx + bw) - std::max(ax, bx));
    const float iy = std::max(0.0f, std::min(ay + ah, by + bh) - std::max(ay, by));
    const float intersection = ix * iy;
    const float united = aw * ah + bw * bh - intersection;
    return united > 0 ? intersection / united : 0.0f;
}

std::vector<Detection> weighted_nms(std::vector<Detection> detections, float min_suppression) {
    // Equal scores keep their input order, and `rest` preserves the order below, so the front is
    // the best one left in every round.
    std::stable_sort(detections.begin(), detections.end(),
                     [](const Detection& a, const Detection& b) { return a.score > b.score; });
    std::vector<Detection> kept;
    std::vector<Detection> remaining = std::move(detections);
    while (!remaining.empty()) {
        const Detection top = remaining.front();
        std::vector<Detection> rest;
        float total = 0, xmin = 0, ymin = 0, xmax = 0, ymax = 0;
        std::vector<Keypoint> keypoints(top.keypoints.size(), Keypoint{0, 0});
        for (const auto& d : remaining) {
            // Compared with the top box as detected, not with the running average, so merging
            // cannot drift along a chain of boxes.
            const float iou = intersection_over_union(top.xmin, top.ymin, top.width, top.height,
                                                      d.xmin, d.ymin, d.width, d.height);
            if (iou > min_suppression) {
                total += d.score;
                xmin += d.score * d.xmin;
                ymin += d.score * d.ymin;
                // Corners are averaged, and the size follows from them. Scores 0.75 and 0.25 with
                // xmin 0.1 and 0.3 give 0.15.
                xmax += d.score * (d.xmin + d.width);
                ymax += d.score * (d.ymin + d.height);
                for (std::size_t k = 0; k < keypoints.size(); ++k) {
                    // Each merged detection needs at least as many keypoints as the top one;
                    // decode_detections() gives all the same number.
                    keypoints[k].x += d.score * d.keypoints[k].x;
                    keypoints[k].y += d.score * d.keypoints[k].y;
                }
            } else {
                rest.push_back(d);
            }
        }
        // The merged detection keeps the top score; only its position and size are averaged.
        Detection merged = top;
        if (total > 0) {
            merged.xmin = xmin / total;
            merged.ymin = ymin / total;
            merged.width = xmax / total - merged.xmin;
            merged.height = ymax / total - merged.ymin;
            for (std::size_t k = 0; k < keypoints.size(); ++k) {
                merged.keypoints[k] = {keypoints[k].x / total, keypoints[k].y / total};
            }
        }
        kept.push_back(std::move(merged));
        remaining = std::move(rest);
    }
    return kept;
}

void remove_letterbox(Detection& d, const Letterbox& p) {
    // The share of the square that the picture fills; it must be above 0 on both axes. With 0.125
    // padding at top and bottom, sy is 0.75: a ymin of 0.5 stays 0.5, and a height of 0.3 becomes
    // 0.4.
    const float sx = 1.0f - p.left - p.right;
    const float sy = 1.0f - p.top - p.bottom;
    d.xmin = (d.xmin - p.left) / sx;
    d.ymin = (d.ymin - p.top) / sy;
    // Sizes are only scaled, as the padding offset cancels between two edges.
    d.width /= sx;
    d.height /= sy;
    for (auto& k : d.keypoints) {
        k.x = (k.x - p.left) / sx;
        k.y = (k.y - p.top) / sy;
    }
}

}  // namespace kelmtor
