#pragma once

// Pictures and reference landmarks of the shared hand footage, for the vision tests.

#include <cmath>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "support/reference_hands.h"
#include "vision/hand_results.h"

namespace kelmtor::test {

// An image of the footage folder ("images/mps_thumb_up.jpg") in RGB order.
inline cv::Mat load_rgb(const std::string& relative) {
    const auto path = testdata_dir() / "hands" / relative;
    cv::Mat bgr = cv::imread(path.string(), cv::IMREAD_COLOR);
    if (bgr.empty()) throw std::runtime_error("cannot read " + path.string());
    cv::Mat rgb;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    return rgb;
}

inline nlohmann::json load_json(const std::string& relative) {
    const auto path = testdata_dir() / "hands" / relative;
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return nlohmann::json::parse(in);
}

// Pixel distances between a hand and a reference hand (21 x [x, y, ...] normalised).
inline std::vector<double> landmark_distances(const HandLandmarks& hand,
                                              const nlohmann::json& reference, int width,
                                              int height) {
    std::vector<double> d;
    for (int i = 0; i < 21; ++i) {
        d.push_back(std::hypot((hand[i].x - reference[i][0].get<double>()) * width,
                               (hand[i].y - reference[i][1].get<double>()) * height));
    }
    return d;
}

inline double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

}  // namespace kelmtor::test
