#pragma once

#include <vector>

namespace kelmtor {

// An anchor box of a single-shot detector, in normalised input coordinates.
struct Anchor {
    float x_center;
    float y_center;
    float width;
    float height;
};

struct SsdAnchorOptions {
    int input_width;
    int input_height;
    int num_layers;
    float min_scale;
    float max_scale;
    std::vector<int> strides;
    float anchor_offset_x = 0.5f;
    float anchor_offset_y = 0.5f;
    std::vector<float> aspect_ratios{1.0f};
    float interpolated_scale_aspect_ratio = 1.0f;
    bool fixed_anchor_size = true;
};

// The anchors in the order the detector's outputs list them: layer by layer
// (layers of the same stride share a feature map), row by row, cell by cell.
std::vector<Anchor> generate_ssd_anchors(const SsdAnchorOptions& options);

// The palm detector's anchors (192x192 input, strides 8, 16, 16, 16: 2016 anchors).
const std::vector<Anchor>& palm_anchors();
// The pose detector's anchors (224x224 input, strides 8, 16, 32, 32, 32: 2254 anchors).
const std::vector<Anchor>& pose_anchors();

}  // namespace kelmtor
