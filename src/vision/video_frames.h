#pragma once

#include <memory>
#include <opencv2/core.hpp>
#include <string>

namespace kelmtor {

class VideoDecoder;

// The frames of a video file or of a numbered picture sequence such as
// "f_%03d.png", one after the other: through FFmpeg's libraries on Linux
// (only the part of a frame asked for is converted to colour), through
// OpenCV's reader on Windows (whole frames).
class VideoFrames {
  public:
    // A numbered picture sequence plays at `sequence_fps` (on Windows at
    // OpenCV's rate for it).
    explicit VideoFrames(const std::string& file, double sequence_fps = 30.0);
    ~VideoFrames();
    VideoFrames(const VideoFrames&) = delete;
    VideoFrames& operator=(const VideoFrames&) = delete;

    // Whether the file holds a playable video (a text file does not).
    bool is_open() const;
    // Frames a second as the file states them; 0 when it states none.
    double fps() const;
    // The number of frames the file states; 0 when it states none.
    long frame_count() const;
    // Decodes the next frame; false at the end.
    bool grab();
    // The frame grabbed last as BGR; with a region, the rest may be black.
    // Never written into a picture someone else still holds.
    bool retrieve(cv::Mat& bgr, const cv::Rect& region = {});
    // Back to the first frame.
    bool rewind();

  private:
#ifdef _WIN32
    struct Capture;
    std::unique_ptr<Capture> capture_;
#else
    std::unique_ptr<VideoDecoder> decoder_;
#endif
};

}  // namespace kelmtor
