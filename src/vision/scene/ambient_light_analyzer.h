#pragma once

#include <array>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

namespace kelmtor {

// How well the camera picture is lit and focused: a score from 0 (poor) to 4
// (excellent), the colour that stands for it, and the problems seen.
struct LightReport {
    int score = 0;
    std::array<int, 3> colour{255, 0, 0};  // red, green, blue
    std::vector<std::string> issues;
};

class AmbientLightAnalyzer {
  public:
    // `frame`: RGB (three channels) or grey, 8 bits.
    LightReport analyze(const cv::Mat& frame) const;
    // The measures the rating rests on, for a grey picture.
    struct Measures {
        double brightness;  // mean
        double contrast;    // population standard deviation
        double sharpness;   // variance of the Laplacian
    };
    static Measures measure(const cv::Mat& grey);
    static LightReport rate(const Measures& m);
};

}  // namespace kelmtor
