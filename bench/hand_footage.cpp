/*
 * Pulls one frame out of a clip as the hand picture, and writes finished pictures to a video with
 * fresh noise on each; whatever goes wrong with clip or output ends the program through one exit
 * path.
 */
#include "hand_footage.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <opencv2/imgproc.hpp>

#include "vision/camera/footage_reader.h"

namespace kelmtor::bench {

const cv::Scalar NoisyFootageWriter::kWall(118, 124, 128);

void fail(const std::string& program, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), message.c_str());
    std::exit(1);
}

cv::Mat hand_picture(const std::string& program, const std::string& clip, long index) {
    cv::Mat frame;
    try {
        FootageReader reader({clip});
        // Frames are read in turn from the start, counting from 0: index 2 takes three reads, and
        // the last one stays in the picture.
        for (long i = 0; i <= index; ++i) {
            if (!reader.next(frame))
                fail(program, "the clip has no frame " + std::to_string(index));
        }
    } catch (const FootageError& e) {
        fail(program, e.what());
    }
    cv::Mat hand;
    // A 1080x1920 frame becomes 405x720.
    const int width = static_cast<int>(
        std::lround(frame.cols * kFootageHeight / static_cast<double>(frame.rows)));
    cv::resize(frame, hand, cv::Size(width, kFootageHeight), 0, 0, cv::INTER_AREA);
    return hand;
}

NoisyFootageWriter::NoisyFootageWriter(const std::string& program, const std::string& path,
                                       unsigned seed)
    : out_(path, cv::CAP_OPENCV_MJPEG, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), kFootageFps,
           cv::Size(kFootageWidth, kFootageHeight)),
      rng_(seed),
      noise_(kFootageHeight, kFootageWidth, CV_16SC3) {
    if (!out_.isOpened()) fail(program, "cannot write " + path);
}

void NoisyFootageWriter::write(const cv::Mat& picture) {
    rng_.fill(noise_, cv::RNG::NORMAL, 0.0, 3.0);
    // Signed 16-bit values match the noise's type and hold sums outside 0 to 255 until the
    // conversion back clips them: 254 + 5 ends as 255, 1 - 4 as 0. The caller's picture stays
    // unchanged.
    picture.convertTo(noisy_, CV_16SC3);
    noisy_ += noise_;
    noisy_.convertTo(noisy_, CV_8UC3);  // saturating
    out_.write(noisy_);
}

}  // namespace kelmtor::bench
