/*
 * Plays a file through one cv::VideoCapture, whose open state is all the state kept: the
 * constructor opens it, closes it again for text, and is_open(), fps() and frame_count() answer
 * from it. Each grab() steps forward, and retrieve() then fetches that frame's picture.
 */
#include "vision/camera/video_frames.h"

#include <cstdint>
#include <opencv2/videoio.hpp>
#include <string_view>

namespace kelmtor {

struct VideoFrames::Capture {
    cv::VideoCapture video;
};

namespace {

// A reader with FFmpeg plays any text file as a video of its characters ("ansi").
bool is_text(const cv::VideoCapture& video) {
    const auto code = static_cast<std::uint32_t>(video.get(cv::CAP_PROP_FOURCC));
    // The first character sits in the lowest byte: 0x69736e61 unpacks to 'a', 'n', 's', 'i'.
    const char fourcc[4] = {static_cast<char>(code & 0xff), static_cast<char>((code >> 8) & 0xff),
                            static_cast<char>((code >> 16) & 0xff),
                            static_cast<char>((code >> 24) & 0xff)};
    return std::string_view(fourcc, 4) == "ansi";
}

}  // namespace

VideoFrames::VideoFrames(const std::string& file, double) : capture_(std::make_unique<Capture>()) {
    if (file.find('%') != std::string::npos) {
        capture_->video.open(file, cv::CAP_IMAGES);
    } else {
        capture_->video.open(file);
    }
    if (capture_->video.isOpened() && is_text(capture_->video)) capture_->video.release();
}

// Defined here because unique_ptr needs the complete Capture to delete it.
VideoFrames::~VideoFrames() = default;

bool VideoFrames::is_open() const {
    return capture_->video.isOpened();
}

double VideoFrames::fps() const {
    return is_open() ? capture_->video.get(cv::CAP_PROP_FPS) : 0.0;
}

long VideoFrames::frame_count() const {
    return is_open() ? static_cast<long>(capture_->video.get(cv::CAP_PROP_FRAME_COUNT)) : 0;
}

bool VideoFrames::grab() {
    return capture_->video.grab();
}

bool VideoFrames::retrieve(cv::Mat& bgr, cv::Rect) {
    // On failure `bgr` keeps its old picture, since only a decoded frame is assigned.
    cv::Mat fresh;
    if (!capture_->video.retrieve(fresh) || fresh.empty()) return false;
    bgr = fresh;
    return true;
}

bool VideoFrames::rewind() {
    capture_->video.set(cv::CAP_PROP_POS_FRAMES, 0);  // some readers say no and still go back
    return true;
}

}  // namespace kelmtor
