#pragma once

#include <memory>
#include <opencv2/core.hpp>
#include <string>

#ifndef _WIN32
#include "vision/camera/video_decoder.h"
#endif

namespace kelmtor {

#ifdef _WIN32
// The frames of a video file or of a numbered picture sequence such as
// "f_%03d.png", one after the other, through OpenCV's reader (there is no
// FFmpeg in the Windows build): the same calls as the decoder Linux uses,
// with whole frames always.
class VideoFrames {
  public:
    // The sequence rate is OpenCV's own for a picture sequence.
    explicit VideoFrames(const std::string& file, double sequence_fps = 30.0);
    ~VideoFrames();
    VideoFrames(const VideoFrames&) = delete;
    VideoFrames& operator=(const VideoFrames&) = delete;

    bool is_open() const;
    double fps() const;
    long frame_count() const;
    bool grab();
    // The whole frame, whatever the region; never into a picture someone
    // else still holds.
    bool retrieve(cv::Mat& bgr, cv::Rect region = {});
    bool rewind();

  private:
    struct Capture;
    std::unique_ptr<Capture> capture_;
};
#else
// The frames of a video file or of a numbered picture sequence: FFmpeg's
// libraries, converting only the part of a frame asked for.
using VideoFrames = VideoDecoder;
#endif

}  // namespace kelmtor
