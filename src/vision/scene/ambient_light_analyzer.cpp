/*
 * Rates a camera picture in two steps: `measure` reduces it to three numbers, and `rate` turns
 * those into points, issues and a colour. Brightness and contrast earn up to two points each,
 * while sharpness earns none and can only lower the score through an issue. No state is kept
 * between pictures.
 */
#include "vision/scene/ambient_light_analyzer.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

namespace kelmtor {

AmbientLightAnalyzer::Measures AmbientLightAnalyzer::measure(const cv::Mat& grey) {
    cv::Scalar mean, stddev;
    cv::meanStdDev(grey, mean, stddev);
    cv::Mat at_scale = grey;
    if (grey.cols > kSharpnessWidth) {
        // A 1920x1080 picture becomes 640x360. The lower bound of 1 keeps a very flat picture from
        // being rounded to a height of zero, which `resize` rejects.
        const int height = std::max(
            1, static_cast<int>(std::lround(static_cast<double>(grey.rows) * kSharpnessWidth /
                                            static_cast<double>(grey.cols))));
        cv::resize(grey, at_scale, cv::Size(kSharpnessWidth, height), 0, 0, cv::INTER_AREA);
    }
    cv::Mat laplacian;
    // The Laplacian has negative values, which an 8-bit result would cut off; hence the
    // floating-point depth.
    cv::Laplacian(at_scale, laplacian, CV_64F);
    cv::Scalar lap_mean, lap_stddev;
    cv::meanStdDev(laplacian, lap_mean, lap_stddev);
    return {mean[0], stddev[0], lap_stddev[0] * lap_stddev[0]};
}

LightReport AmbientLightAnalyzer::rate(const Measures& m) {
    LightReport r;
    int score = 0;
    if (m.brightness >= 80 && m.brightness <= 180) {
        score += 2;
    } else if (m.brightness >= 40 && m.brightness <= 220) {
        score += 1;
    }
    if (m.brightness < 10) {
        r.issues.push_back("Zero Visibility");
    } else if (m.brightness < 40) {
        r.issues.push_back("Too Dark");
    } else if (m.brightness > 200) {
        r.issues.push_back("Strong Backlight/Glare");
    }
    if (m.contrast >= 50) {
        score += 2;
    } else if (m.contrast >= 30) {
        score += 1;
    }
    if (m.contrast < 30) r.issues.push_back("Poor Contrast");
    // A nearly uniform picture has little edge response even in focus, so blur is judged only
    // above a contrast of 15. The sharpness needed grows with contrast: about 40 at contrast 50.
    // At contrast 16 the ratio would ask for only 12.8, so the floor of 15 decides.
    if (m.contrast > 15) {
        const double normalised = m.sharpness / (m.contrast + 0.00001);
        if (normalised < 0.8 || m.sharpness < 15) r.issues.push_back("Blurry Image");
    }
    // Compares by text, so the names used below must match the ones pushed above exactly.
    const auto has = [&](const char* issue) {
        return std::find(r.issues.begin(), r.issues.end(), issue) != r.issues.end();
    };
    // The gravest issue sets the cap. Brightness 120 and contrast 55 earn 4 points, but with a
    // sharpness of 10 the picture counts as blurry and ends at 1.
    if (has("Zero Visibility")) {
        score = 0;
    } else if (has("Too Dark") || has("Blurry Image")) {
        score = std::min(score, 1);
    } else if (has("Strong Backlight/Glare") || has("Poor Contrast")) {
        score = std::min(score, 2);
    }
    r.score = std::clamp(score, 0, 4);
    static constexpr std::array<std::array<int, 3>, 5> kColours{
        {{255, 0, 0}, {255, 165, 0}, {255, 255, 0}, {0, 255, 0}, {0, 100, 255}}};
    r.colour = kColours[r.score];
    return r;
}

LightReport AmbientLightAnalyzer::analyze(const cv::Mat& frame) const {
    cv::Mat grey = frame;
    if (frame.channels() == 3) cv::cvtColor(frame, grey, cv::COLOR_RGB2GRAY);
    return rate(measure(grey));
}

}  // namespace kelmtor
