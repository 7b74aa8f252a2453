// What the footage makers for the cursor benchmarks share: one frame of a
// clip as the hand, placed on a plain wall, and a Motion-JPEG writer that
// gives every frame fresh sensor noise, as a webcam's pictures have.
#pragma once

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>
#include <string>

namespace kelmtor::bench {

inline constexpr int kFootageWidth = 1280;
inline constexpr int kFootageHeight = 720;
inline constexpr double kFootageFps = 30.0;

// Prints the message and ends the program with status 1.
[[noreturn]] void fail(const std::string& program, const std::string& message);

// Frame `index` of the clip, scaled to the footage's height (its proportions
// kept). Ends the program when the clip cannot give it.
cv::Mat hand_picture(const std::string& program, const std::string& clip, long index);

// Writes frames of the footage's size at its rate, each with fresh Gaussian
// noise (3 grey levels per pixel and channel) from a generator seeded the
// same on every run.
class NoisyFootageWriter {
  public:
    NoisyFootageWriter(const std::string& program, const std::string& path, unsigned seed);
    void write(const cv::Mat& picture);

    static const cv::Scalar kWall;  // a plain wall behind the hand (BGR)

  private:
    cv::VideoWriter out_;
    cv::RNG rng_;
    cv::Mat noise_, noisy_;
};

}  // namespace kelmtor::bench
