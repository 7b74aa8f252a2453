// Writes the X screen as a PNG file, for looking at what the program shows:
//   kelmtor_screen_capture FILE.png [X Y W H]
#include <cstdio>
#include <cstdlib>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/desktop.h"

int main(int argc, char** argv) {
    if (argc != 2 && argc != 6) {
        std::fprintf(stderr, "usage: kelmtor_screen_capture FILE.png [X Y W H]\n");
        return 2;
    }
    auto desktop = kelmtor::create_desktop();
    const auto shot = desktop ? desktop->screen().capture_screen() : std::nullopt;
    if (!shot) {
        std::fprintf(stderr, "kelmtor_screen_capture: no screen to capture\n");
        return 1;
    }
    cv::Mat rgb(shot->height, shot->width, CV_8UC3, const_cast<std::uint8_t*>(shot->rgb.data()));
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    if (argc == 6) {
        const cv::Rect r(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                         std::atoi(argv[5]));
        bgr = bgr(r & cv::Rect(0, 0, bgr.cols, bgr.rows));
    }
    return cv::imwrite(argv[1], bgr) ? 0 : 1;
}
