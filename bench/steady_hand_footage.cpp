// Makes footage of a hand held still in front of a webcam, for measuring how
// steady the cursor stands: one frame of a clip (a raised index finger),
// scaled to the picture's height and centred on a plain background, slides in
// from below over the first second and then stays put, every frame with fresh
// sensor noise as a webcam's picture has. Written as a Motion-JPEG AVI file,
// the way many webcams deliver their frames.
//
//   kelmtor-steady-footage CLIP FRAME OUTPUT.avi [SECONDS_STILL]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "hand_footage.h"

using namespace kelmtor::bench;

namespace {

constexpr const char* kProgram = "kelmtor-steady-footage";
constexpr int kSlideFrames = 30;  // the first second

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc > 5) {
        std::fprintf(stderr,
                     "usage: kelmtor-steady-footage CLIP FRAME OUTPUT.avi [SECONDS_STILL]\n");
        return 2;
    }
    const long wanted = std::strtol(argv[2], nullptr, 10);
    const double still_seconds = argc == 5 ? std::strtod(argv[4], nullptr) : 10.0;
    const cv::Mat hand = hand_picture(kProgram, argv[1], wanted);
    const int left = (kFootageWidth - hand.cols) / 2;

    NoisyFootageWriter out(kProgram, argv[3], 140);  // the same footage on every run
    const int frames = kSlideFrames + static_cast<int>(std::lround(still_seconds * kFootageFps));
    cv::Mat picture(kFootageHeight, kFootageWidth, CV_8UC3);
    for (int f = 0; f < frames; ++f) {
        // Sliding in from below, slowing down as it arrives; then still.
        const double t = std::min(1.0, (f + 1) / double(kSlideFrames));
        const int top = static_cast<int>(std::lround(kFootageHeight * (1.0 - t) * (1.0 - t)));
        picture.setTo(NoisyFootageWriter::kWall);
        if (top < kFootageHeight) {
            hand(cv::Rect(0, 0, hand.cols, kFootageHeight - top))
                .copyTo(picture(cv::Rect(left, top, hand.cols, kFootageHeight - top)));
        }
        out.write(picture);
    }
    std::printf("%d frames of %dx%d at %.0f fps: %d sliding in, then still\n", frames,
                kFootageWidth, kFootageHeight, kFootageFps, kSlideFrames);
    return 0;
}
