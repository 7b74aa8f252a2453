/*
 * Reads footage as a run of BGR frames, either from one video or from a list of pictures, one
 * frame each. The constructor checks the files and throws FootageError for unusable ones, and an
 * open video_ is what tells next() which kind it serves. Once next() has returned false it keeps
 * doing so until restart().
 */
#include "vision/footage_reader.h"

#include <cstdint>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <string_view>

#include "vision/video_backend.h"

namespace kelmtor {
namespace {

bool is_picture(const std::string& file) {
    return cv::haveImageReader(file);
}

// FFmpeg plays any text file as a video of its characters ("ansi"): no footage.
bool is_text(const cv::VideoCapture& video) {
    const auto code = static_cast<std::uint32_t>(video.get(cv::CAP_PROP_FOURCC));
    const char fourcc[4] = {static_cast<char>(code & 0xff), static_cast<char>((code >> 8) & 0xff),
                            static_cast<char>((code >> 16) & 0xff),
                            static_cast<char>((code >> 24) & 0xff)};
    return std::string_view(fourcc, 4) == "ansi";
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
    // A single picture skips this branch and becomes a list of one.
    if (files_.size() == 1 && !is_picture(files_[0])) {
        if (!video_.open(files_[0], video_file_backend()) || !video_.isOpened() || is_text(video_))
            throw FootageError("not a video or a picture: " + files_[0]);
        const double fps = video_.get(cv::CAP_PROP_FPS);
        if (fps > 1.0 && fps < 240.0) fps_ = fps;
        // Reading one frame now proves that the video decodes; it is kept in first_ for next() to
        // hand out, as the reader has already moved past it.
        if (!video_.read(first_) || first_.empty()) throw FootageError("no frames in " + files_[0]);
        current_ = files_[0];
        return;
    }
    for (const auto& file : files_) {
        if (!is_picture(file)) throw FootageError("not a picture: " + file);
    }
}

// frames_read_ is left alone, so it counts across passes.
void FootageReader::restart() {
    ended_ = false;
    next_picture_ = 0;
    if (video_.isOpened()) {
        video_.release();
        video_.open(files_[0], video_file_backend());
    }
}

bool FootageReader::next(cv::Mat& bgr) {
    if (ended_) return false;
    if (video_.isOpened()) {
        if (!first_.empty()) {
            // Shares the pixels without a copy; releasing first_ then makes the following call
            // read from the video.
            bgr = first_;
            first_.release();
        } else if (!video_.read(bgr) || bgr.empty()) {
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
    current_ = files_[next_picture_++];
    bgr = cv::imread(current_, cv::IMREAD_COLOR);
    // The constructor only asked whether a reader exists for the file, so damaged picture data
    // shows up here, with current_ already naming the file.
    if (bgr.empty()) throw FootageError("cannot read the picture " + current_);
    ++frames_read_;
    return true;
}

}  // namespace kelmtor
