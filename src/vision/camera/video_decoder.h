#pragma once

#include <memory>
#include <opencv2/core.hpp>
#include <string>

namespace kelmtor {

// Frames of a video file (or of a numbered picture sequence such as
// "f_%03d.png") decoded with FFmpeg's libraries on the calling thread. Unlike
// a whole-frame reader it converts to BGR only the part of a frame that is
// asked for: a camera-shaped crop of a tall clip costs a third of the
// conversion. Decoding is single-threaded, which costs the least processor
// time and holds no frames back.
class VideoDecoder {
  public:
    // Opens the file; is_open() tells whether it holds a playable video. A
    // numbered picture sequence plays at `sequence_fps`.
    explicit VideoDecoder(const std::string& file, double sequence_fps = 30.0);
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    bool is_open() const;
    // Frames a second as the file states them; 0 when it states none.
    double fps() const;
    // The size of the frames as shown (after the file's rotation, if any).
    cv::Size frame_size() const;
    // The number of frames the file states; 0 when it states none.
    long frame_count() const;

    // Decodes the next frame; false at the end of the file or on an error.
    bool grab();
    // The frame grabbed last as BGR, turned as the file says. With a region,
    // only that part is converted (widened to whole chroma samples) and the
    // rest of `bgr` is black, where the converter gives a part the pixels it
    // gives the whole frame; otherwise the whole frame is. `bgr` is reused
    // when it has the size and nobody else holds it.
    bool retrieve(cv::Mat& bgr, cv::Rect region = {});
    // Back to the first frame.
    bool rewind();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// Makes FFmpeg's libraries keep their console messages to themselves.
void quiet_video_decoder();

}  // namespace kelmtor
