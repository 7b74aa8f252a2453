#pragma once

// How well a text reads on what lies behind it, measured on drawn pictures:
// the contrast ratio of two colours as the Web Content Accessibility
// Guidelines define it (1 for equal colours, 21 for black on white; 4.5 is
// their least for ordinary text).

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <opencv2/core.hpp>

namespace kelmtor::test {

using Colour = std::array<int, 3>;

inline double relative_luminance(const Colour& c) {
    const auto linear = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c[0]) + 0.7152 * linear(c[1]) + 0.0722 * linear(c[2]);
}

inline double contrast_ratio(const Colour& a, const Colour& b) {
    const double la = relative_luminance(a), lb = relative_luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

inline Colour pixel(const cv::Mat& rgb, int x, int y) {
    const auto p = rgb.at<cv::Vec3b>(y, x);
    return {p[0], p[1], p[2]};
}

// The colour most pixels of a region have: behind a line of text, its background.
inline Colour commonest(const cv::Mat& rgb, const cv::Rect& r) {
    std::map<Colour, int> counts;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) ++counts[pixel(rgb, x, y)];
    return std::max_element(counts.begin(), counts.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
}

// The pixel of a region nearest to a colour (largest channel difference), and
// that difference: where a text in that colour is drawn at full strength.
inline std::pair<Colour, int> nearest(const cv::Mat& rgb, const cv::Rect& r, const Colour& c) {
    std::pair<Colour, int> best{{0, 0, 0}, 256};
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) {
            const Colour p = pixel(rgb, x, y);
            int d = 0;
            for (int i = 0; i < 3; ++i) d = std::max(d, std::abs(p[i] - c[i]));
            if (d < best.second) best = {p, d};
        }
    return best;
}

}  // namespace kelmtor::test
