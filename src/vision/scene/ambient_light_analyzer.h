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
        double sharpness;   // variance of the Laplacian, at the sharpness scale
    };
    // Sharpness is read at one scale whatever the picture's size, so that the
    // same lens rates the same at any resolution and a picture is never
    // rated by how much it was scaled: a picture wider than this is first
    // brought to this width (by area), a narrower one is read as it is
    // (scaling it up would blur it). A sharp 640x480 webcam frame reads 250
    // to 400; the same frame scaled up 2.2 times, as the display frame of a
    // 1920x1080 screen shows it, read 13 to 43, under the blur threshold.
    static constexpr int kSharpnessWidth = 640;
    static Measures measure(const cv::Mat& grey);
    static LightReport rate(const Measures& m);
};

}  // namespace kelmtor
