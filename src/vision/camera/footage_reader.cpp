/*
 * Hands out frames one call at a time from either a single video or a list of pictures; the
 * constructor settles which. It reads a video's first frame as a check, and next gives that frame
 * out before decoding more. Once the end is reached, next keeps returning false until restart.
 */
#include "vision/camera/footage_reader.h"

#include <filesystem>
#include <opencv2/imgcodecs.hpp>

namespace kelmtor {
namespace {

bool is_picture(const std::string& file) {
    return cv::haveImageReader(file);
}

}  // namespace

FootageReader::FootageReader(std::vector<std::string> files, double picture_fps)
    : files_(std::move(files)), fps_(picture_fps > 0 ? picture_fps : 30.0) {
    if (files_.empty()) throw FootageError("no footage given");
    for (const auto& file : files_) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec))
            throw FootageError("no such file: " + file);
    }
    if (files_.size() == 1 && !is_picture(files_[0])) {
        video_.emplace(files_[0], fps_);
        if (!video_->is_open()) throw FootageError("not a video or a picture: " + files_[0]);
        const double fps = video_->fps();
        // A rate outside this range is ignored and the given one kept: 25 is taken, 1000 is not.
        if (fps > 1.0 && fps < 240.0) fps_ = fps;
        if (!read_video(first_)) throw FootageError("no frames in " + files_[0]);
        current_ = files_[0];
        return;
    }
    for (const auto& file : files_) {
        if (!is_picture(file)) throw FootageError("not a picture: " + file);
    }
}

void FootageReader::restart() {
    ended_ = false;
    next_picture_ = 0;
    first_.release();  // the first frame comes again from the video itself
    // A video that cannot rewind is opened afresh. frames_read_ is not reset, so it counts on
    // across restarts.
    if (video_ && !video_->rewind()) video_.emplace(files_[0], fps_);
}

bool FootageReader::read_video(cv::Mat& bgr) {
    return video_->grab() && video_->retrieve(bgr) && !bgr.empty();
}

bool FootageReader::next(cv::Mat& bgr) {
    if (ended_) return false;
    if (video_) {
        if (!first_.empty()) {
            bgr = first_;
            first_.release();
        } else if (!read_video(bgr)) {
            ended_ = true;
            return false;
        }
        ++frames_read_;
        return true;
    }
    if (next_picture_ >= files_.size()) {
        ended_ = true;
        return false;
    }
    // The index moves on before the picture is read, so a call after a throw goes on with the next
    // one.
    current_ = files_[next_picture_++];
    bgr = cv::imread(current_, cv::IMREAD_COLOR);
    if (bgr.empty()) throw FootageError("cannot read the picture " + current_);
    ++frames_read_;
    return true;
}

}  // namespace kelmtor
