/*
 * Supplies frames from a webcam or from a looping video file behind one interface; the factory's
 * function picks the file when the source names one. Both devices open in their constructors, and
 * is_opened() tells whether that worked.
 */
#include "vision/capture_device.h"

#include <opencv2/videoio.hpp>

namespace kelmtor {
namespace {

class WebcamDevice final : public CaptureDevice {
  public:
    WebcamDevice(int index, int width, int height) {
        capture_.open(index);  // the platform's default backend
        if (capture_.isOpened()) {
            // Only requests: the camera may deliver another size.
            capture_.set(cv::CAP_PROP_FRAME_WIDTH, width);
            capture_.set(cv::CAP_PROP_FRAME_HEIGHT, height);
        }
    }
    bool is_opened() const override { return capture_.isOpened(); }
    bool read(cv::Mat& frame) override { return capture_.read(frame) && !frame.empty(); }
    void release() override { capture_.release(); }

  private:
    cv::VideoCapture capture_;
};

// A video file as a camera: frames come at the file's own rate and the file
// starts again at its end.
class VideoFileDevice final : public CaptureDevice {
  public:
    VideoFileDevice(const std::string& file, Clock& clock) : clock_(clock) {
        capture_.open(file);
        const double fps = capture_.isOpened() ? capture_.get(cv::CAP_PROP_FPS) : 0.0;
        // A rate outside 1 to 240 counts as 30; 25 fps gives 0.04 s.
        interval_ = fps > 1.0 && fps < 240.0 ? 1.0 / fps : 1.0 / 30.0;
    }
    bool is_opened() const override { return capture_.isOpened(); }
    bool read(cv::Mat& frame) override {
        if (!capture_.isOpened()) return false;
        const double now = clock_.monotonic_seconds();
        if (next_due_ > now) clock_.sleep_for(next_due_ - now);
        // Due times advance by whole intervals, so small delays even out, but lag the clock by at
        // most one. At 100 s with 0.04 s frames, a due time of 90 becomes 99.96, which avoids a
        // long rush after a stall.
        next_due_ = std::max(next_due_ + interval_, clock_.monotonic_seconds() - interval_);
        if (capture_.read(frame) && !frame.empty()) return true;
        // Any failed read counts as the end; a second failure is reported.
        capture_.set(cv::CAP_PROP_POS_FRAMES, 0);
        return capture_.read(frame) && !frame.empty();
    }
    void release() override { capture_.release(); }

  private:
    Clock& clock_;
    cv::VideoCapture capture_;
    double interval_ = 1.0 / 30.0;
    double next_due_ = 0.0;
};

}  // namespace

// `clock` is held by reference and must outlive the function and its file devices.
CaptureFactory opencv_capture_factory(Clock& clock) {
    return [&clock](const CameraSource& source, int width,
                    int height) -> std::unique_ptr<CaptureDevice> {
        if (!source.file.empty()) return std::make_unique<VideoFileDevice>(source.file, clock);
        return std::make_unique<WebcamDevice>(source.index, width, height);
    };
}

}  // namespace kelmtor
