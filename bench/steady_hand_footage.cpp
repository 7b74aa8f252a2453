// Makes footage of a hand held still in front of a webcam, for measuring how
// steady the cursor stands: one frame of a clip (a raised index finger),
// scaled to the picture's height and centred on a plain background, slides in
// from below over the first second and then stays put, every frame with fresh
// sensor noise as a webcam's picture has. Written as a Motion-JPEG AVI file,
// the way many webcams deliver their frames.
//
//   kelmtor-steady-footage CLIP FRAME OUTPUT.avi [SECONDS_STILL]
#include <cstdio>
#include <cstdlib>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>
#include <string>

#include "vision/footage_reader.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr double kFps = 30.0;
constexpr int kSlideFrames = 30;              // the first second
constexpr double kNoiseSigma = 3.0;           // grey levels, per pixel and channel
const cv::Scalar kBackground(118, 124, 128);  // a plain wall (BGR)

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "kelmtor-steady-footage: %s\n", message.c_str());
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc > 5) {
        std::fprintf(stderr,
                     "usage: kelmtor-steady-footage CLIP FRAME OUTPUT.avi [SECONDS_STILL]\n");
        return 2;
    }
    const long wanted = std::strtol(argv[2], nullptr, 10);
    const double still_seconds = argc == 5 ? std::strtod(argv[4], nullptr) : 10.0;
    cv::Mat frame;
    try {
        kelmtor::FootageReader clip({argv[1]});
        for (long i = 0; i <= wanted; ++i) {
            if (!clip.next(frame)) fail("the clip has no frame " + std::to_string(wanted));
        }
    } catch (const kelmtor::FootageError& e) {
        fail(e.what());
    }
    cv::Mat hand;
    const int hand_width = static_cast<int>(std::lround(frame.cols * kHeight / double(frame.rows)));
    cv::resize(frame, hand, cv::Size(hand_width, kHeight), 0, 0, cv::INTER_AREA);
    const int left = (kWidth - hand_width) / 2;

    cv::VideoWriter out(argv[3], cv::CAP_OPENCV_MJPEG, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'),
                        kFps, cv::Size(kWidth, kHeight));
    if (!out.isOpened()) fail(std::string("cannot write ") + argv[3]);
    cv::RNG rng(140);  // the same footage on every run
    const int frames = kSlideFrames + static_cast<int>(std::lround(still_seconds * kFps));
    cv::Mat picture(kHeight, kWidth, CV_8UC3), noise(kHeight, kWidth, CV_16SC3), noisy;
    for (int f = 0; f < frames; ++f) {
        // Sliding in from below, slowing down as it arrives; then still.
        const double t = std::min(1.0, (f + 1) / double(kSlideFrames));
        const int top = static_cast<int>(std::lround(kHeight * (1.0 - t) * (1.0 - t)));
        picture.setTo(kBackground);
        if (top < kHeight) {
            hand(cv::Rect(0, 0, hand_width, kHeight - top))
                .copyTo(picture(cv::Rect(left, top, hand_width, kHeight - top)));
        }
        rng.fill(noise, cv::RNG::NORMAL, 0.0, kNoiseSigma);
        picture.convertTo(noisy, CV_16SC3);
        noisy += noise;
        noisy.convertTo(noisy, CV_8UC3);  // saturating
        out.write(noisy);
    }
    std::printf("%d frames of %dx%d at %.0f fps: %d sliding in, then still\n", frames, kWidth,
                kHeight, kFps, kSlideFrames);
    return 0;
}
