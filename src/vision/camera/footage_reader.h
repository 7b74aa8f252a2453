#pragma once

#include <memory>
#include <opencv2/core.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "vision/camera/video_frames.h"

namespace kelmtor {

// Footage that cannot be played: no such file, not a picture or a video, no frames.
class FootageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Frames of recorded footage in order, as fast as they are asked for: one
// video file, or an ordered list of pictures (one picture alone is a clip of
// one frame). Used where footage stands in for the webcam without its pace.
class FootageReader {
  public:
    // Throws FootageError for a file that is missing, unreadable or empty.
    // `picture_fps` is the rate given to a list of pictures.
    explicit FootageReader(std::vector<std::string> files, double picture_fps = 30.0);

    // The next frame (BGR), false at the end. Throws FootageError for a
    // picture of the list that cannot be read.
    bool next(cv::Mat& bgr);
    // Starts the footage again from its first frame.
    void restart();
    double fps() const { return fps_; }
    bool is_video() const { return video_.has_value(); }
    long frames_read() const { return frames_read_; }
    // The number of frames a video states; 0 when it states none or is pictures.
    long frame_count() const { return video_ ? video_->frame_count() : 0; }
    bool ended() const { return ended_; }
    // The file the last frame came from (the video, or the picture).
    const std::string& current_file() const { return current_; }

  private:
    bool read_video(cv::Mat& bgr);

    std::vector<std::string> files_;
    std::optional<VideoFrames> video_;
    std::size_t next_picture_ = 0;
    double fps_ = 30.0;
    long frames_read_ = 0;
    bool ended_ = false;
    std::string current_;
    cv::Mat first_;  // the first frame, read while opening to check the footage
};

}  // namespace kelmtor
