#pragma once

#include <functional>
#include <memory>
#include <opencv2/core.hpp>
#include <string>

#include "core/clock.h"

namespace kelmtor {

// Where frames come from: a webcam by device index, or a video file played in
// real time and looped (for users without a webcam, demos and tests).
struct CameraSource {
    int index = 0;
    std::string file;  // when set, the file is played instead of the webcam
};

// One capture device as the camera manager uses it.
class CaptureDevice {
  public:
    virtual ~CaptureDevice() = default;
    virtual bool is_opened() const = 0;
    // Reads the next frame (BGR); false when none came.
    virtual bool read(cv::Mat& frame) = 0;
    // Only this part of the frames read from now on is looked at (an empty
    // region: all of them). A device may leave the rest of a frame black when
    // that saves it work.
    virtual void look_only_at(const cv::Rect& region) { (void)region; }
    virtual void release() = 0;
};

// Opens a device for a source, requesting a frame size.
using CaptureFactory = std::function<std::unique_ptr<CaptureDevice>(const CameraSource& source,
                                                                    int width, int height)>;

// Webcams through OpenCV's default backend; video files through FFmpeg's
// libraries (OpenCV's reader on Windows).
CaptureFactory opencv_capture_factory(Clock& clock = system_clock());

}  // namespace kelmtor
