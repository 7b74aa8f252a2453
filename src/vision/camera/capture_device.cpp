#include "vision/camera/capture_device.h"

#include <cmath>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>
#include <optional>

#include "vision/camera/video_frames.h"

namespace kelmtor {
namespace {

class WebcamDevice final : public CaptureDevice {
  public:
    WebcamDevice(int index, int width, int height) {
        capture_.open(index);  // the platform's default backend
        if (capture_.isOpened()) {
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

// A still picture as a camera: the same frame at 30 frames per second.
class PictureDevice final : public CaptureDevice {
  public:
    PictureDevice(const std::string& file, Clock& clock)
        : clock_(clock), picture_(cv::imread(file, cv::IMREAD_COLOR)) {}
    bool is_opened() const override { return !picture_.empty(); }
    bool read(cv::Mat& frame) override {
        if (picture_.empty()) return false;
        const double now = clock_.monotonic_seconds();
        if (next_due_ > now) clock_.sleep_for(next_due_ - now);
        next_due_ = std::max(next_due_ + 1.0 / 30, clock_.monotonic_seconds() - 1.0 / 30);
        frame = picture_.clone();
        return true;
    }
    void release() override { picture_.release(); }

  private:
    Clock& clock_;
    cv::Mat picture_;
    double next_due_ = 0.0;
};

// A video file (or a numbered picture sequence such as "frames/f_%03d.png")
// as a camera: frames come at the file's own rate (30 for a sequence) and the
// footage starts again at its end. The footage keeps to the clock as a camera
// does: frame n is due n intervals after the first read; a read that comes
// early waits for the next frame, and a read that comes late takes the newest
// frame due and passes over the ones before it (decoded, since the next frames
// are built on them, but never converted), as a camera drops the frames
// nobody took in time.
class VideoFileDevice final : public CaptureDevice {
  public:
    VideoFileDevice(const std::string& file, Clock& clock) : clock_(clock) {
        frames_.emplace(file);
        if (!frames_->is_open()) frames_.reset();
        const double fps = frames_ ? frames_->fps() : 0.0;
        interval_ = fps > 1.0 && fps < 240.0 ? 1.0 / fps : 1.0 / 30.0;
    }
    bool is_opened() const override { return frames_.has_value(); }
    bool read(cv::Mat& frame) override {
        if (!frames_) return false;
        const double now = clock_.monotonic_seconds();
        if (!started_) {
            start_ = now;
            started_ = true;
        }
        // The newest frame due now (a hair of tolerance for the sum of intervals).
        long due = static_cast<long>(std::floor((now - start_) / interval_ + 1e-6));
        if (due < next_) {
            clock_.sleep_for(start_ + static_cast<double>(next_) * interval_ - now);
            due = next_;
        } else if (due - next_ > max_skip()) {
            // After a long stall (a paused process) the footage plays on from
            // where it stood a second ago rather than decoding all it missed.
            start_ += static_cast<double>(due - next_ - max_skip()) * interval_;
            due = next_ + max_skip();
        }
        for (; next_ < due; ++next_) {
            if (!step(nullptr)) return false;
        }
        ++next_;
        if (!step(&picture_)) return false;
        frame = picture_;  // the next read writes into it again once the reader let it go
        return true;
    }
    void look_only_at(const cv::Rect& region) override { region_ = region; }
    void release() override { frames_.reset(); }

  private:
    long max_skip() const { return std::lround(1.0 / interval_); }
    // The next frame of the file, from its start again after its end; into
    // `frame` when given, otherwise passed over.
    bool step(cv::Mat* frame) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (frames_->grab()) return !frame || frames_->retrieve(*frame, region_);
            if (!frames_->rewind()) return false;
        }
        return false;
    }

    Clock& clock_;
    std::optional<VideoFrames> frames_;
    cv::Rect region_;
    cv::Mat picture_;
    double interval_ = 1.0 / 30.0;
    bool started_ = false;
    double start_ = 0.0;
    long next_ = 0;  // the number of the next frame the file gives
};

}  // namespace

CaptureFactory opencv_capture_factory(Clock& clock) {
    return [&clock](const CameraSource& source, int width,
                    int height) -> std::unique_ptr<CaptureDevice> {
        if (!source.file.empty()) {
            if (source.file.find('%') == std::string::npos && cv::haveImageReader(source.file))
                return std::make_unique<PictureDevice>(source.file, clock);
            return std::make_unique<VideoFileDevice>(source.file, clock);
        }
        return std::make_unique<WebcamDevice>(source.index, width, height);
    };
}

}  // namespace kelmtor
