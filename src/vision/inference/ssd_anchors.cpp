/*
 * Computes the grid of reference boxes that belongs to a single-shot detector's outputs.
 * Neighbouring layers of equal stride are merged into one grid, whose cells carry the anchors of
 * all those layers. An anchor is matched to its output values by its position in the list, so the
 * loop order is part of the result. The two ready-made lists are built on first use and then
 * shared by reference.
 */
#include "vision/inference/ssd_anchors.h"

#include <cmath>

namespace kelmtor {
namespace {

float scale_of(float min_scale, float max_scale, int index, int count) {
    // A single layer would divide by zero below, so it takes the midpoint. With four layers from
    // 0.1484375 to 0.75, index 1 gives 0.1484375 + 0.6015625 / 3, about 0.349.
    if (count == 1) return (min_scale + max_scale) * 0.5f;
    return min_scale +
           (max_scale - min_scale) * static_cast<float>(index) / static_cast<float>(count - 1);
}

}  // namespace

std::vector<Anchor> generate_ssd_anchors(const SsdAnchorOptions& o) {
    std::vector<Anchor> anchors;
    int layer = 0;
    // `strides` must have an entry for each of the `num_layers` layers, since it is indexed by
    // layer without a check.
    while (layer < o.num_layers) {
        std::vector<float> widths;
        std::vector<float> heights;
        int last_same_stride = layer;
        while (last_same_stride < static_cast<int>(o.strides.size()) &&
               o.strides[last_same_stride] == o.strides[layer]) {
            const float scale = scale_of(o.min_scale, o.max_scale, last_same_stride,
                                         static_cast<int>(o.strides.size()));
            for (float ratio : o.aspect_ratios) {
                widths.push_back(scale * std::sqrt(ratio));
                heights.push_back(scale / std::sqrt(ratio));
            }
            if (o.interpolated_scale_aspect_ratio > 0.0f) {
                // The extra anchor's scale is the geometric mean of this layer's and the next
                // one's. The last layer has no next and uses 1.0: a scale of 0.75 gives
                // sqrt(0.75), about 0.866.
                const float next = last_same_stride == static_cast<int>(o.strides.size()) - 1
                                       ? 1.0f
                                       : scale_of(o.min_scale, o.max_scale, last_same_stride + 1,
                                                  static_cast<int>(o.strides.size()));
                const float interpolated = std::sqrt(scale * next);
                widths.push_back(interpolated * std::sqrt(o.interpolated_scale_aspect_ratio));
                heights.push_back(interpolated / std::sqrt(o.interpolated_scale_aspect_ratio));
            }
            ++last_same_stride;
        }
        const int stride = o.strides[layer];
        const int rows = static_cast<int>(std::ceil(static_cast<float>(o.input_height) / stride));
        const int cols = static_cast<int>(std::ceil(static_cast<float>(o.input_width) / stride));
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < cols; ++x) {
                for (std::size_t k = 0; k < widths.size(); ++k) {
                    Anchor a;
                    a.x_center =
                        (static_cast<float>(x) + o.anchor_offset_x) / static_cast<float>(cols);
                    a.y_center =
                        (static_cast<float>(y) + o.anchor_offset_y) / static_cast<float>(rows);
                    // With a fixed size the computed widths and heights matter only by their
                    // number, which sets how many anchors a cell gets.
                    a.width = o.fixed_anchor_size ? 1.0f : widths[k];
                    a.height = o.fixed_anchor_size ? 1.0f : heights[k];
                    anchors.push_back(a);
                }
            }
        }
        layer = last_same_stride;
    }
    return anchors;
}

const std::vector<Anchor>& palm_anchors() {
    // Stride 8 gives 24 * 24 * 2 = 1152 anchors, the three merged layers of stride 16 give 12 * 12
    // * 6 = 864.
    static const auto anchors = generate_ssd_anchors({.input_width = 192,
                                                      .input_height = 192,
                                                      .num_layers = 4,
                                                      .min_scale = 0.1484375f,
                                                      .max_scale = 0.75f,
                                                      .strides = {8, 16, 16, 16}});
    return anchors;
}

const std::vector<Anchor>& pose_anchors() {
    // 28 * 28 * 2 + 14 * 14 * 2 + 7 * 7 * 6 = 2254; `PoseModel` works out the detector's output
    // sizes from this count.
    static const auto anchors = generate_ssd_anchors({.input_width = 224,
                                                      .input_height = 224,
                                                      .num_layers = 5,
                                                      .min_scale = 0.1484375f,
                                                      .max_scale = 0.75f,
                                                      .strides = {8, 16, 32, 32, 32}});
    return anchors;
}

}  // namespace kelmtor
