#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <opencv2/core.hpp>
#include <string>

#include "core/clock.h"
#include "vision/camera/capture_device.h"

namespace kelmtor {

// Why a video file given as the camera gives no frames, in words for the user:
// "there is no file F", "F is a folder, not a video file", "F cannot be read
// (Permission denied)", or, for a file that opens, "F is no video Kelmtor can
// play".
std::string unplayable_video_reason(const std::string& file);

// Owns the webcam (or the video file standing in for it): opens it, reports
// whether it delivers frames, reads frames for the vision worker, reopens it
// with a growing pause after a run of failed reads, and switches to another
// device when the settings change. Reading, releasing and replacing the device
// exclude each other (a new device is opened beside the old one and swapped in);
// a reconnection pause never holds up a channel change, which ends the pause at
// once.
class CameraManager {
  public:
    using EventSink = std::function<void(const std::string&)>;

    CameraManager(CameraSource source, int width = 640, int height = 480,
                  std::string directory = ".", CaptureFactory factory = opencv_capture_factory(),
                  Clock& clock = system_clock(), EventSink event_log = {});
    // The channel as text, as the configuration holds it ("0" when it is not a number).
    static int parse_channel(const std::string& text);

    bool is_opened() const;
    // (success, frame); counts failures and reconnects after 30 in a row.
    // Only `region` of the frame is looked at (empty: all of it); outside it
    // the frame may be black.
    std::pair<bool, cv::Mat> read_frame(const cv::Rect& region = {});
    // Reads straight from the device (the start-up's check of the fallback channel).
    bool read_direct(cv::Mat& frame);
    void change_channel(int new_channel);
    void reconnect();
    void release();
    // Ends a reconnection pause in progress and keeps later ones from waiting
    // (shutdown: stopping the worker must not wait out a pause).
    void stop_waiting();

    int channel() const { return source_.index; }
    const CameraSource& source() const { return source_; }
    int width() const { return width_; }
    int height() const { return height_; }
    const std::string& directory() const { return directory_; }
    bool is_working = false;
    int failed_reads() const { return failed_reads_; }
    int reconnect_attempts() const { return reconnect_attempts_; }
    static constexpr int max_failed_reads = 30;

  private:
    // A device for the source (none when opening threw).
    std::unique_ptr<CaptureDevice> open_device(const CameraSource& source) const;
    void open_locked();

    CameraSource source_;
    int width_;
    int height_;
    std::string directory_;
    CaptureFactory factory_;
    Clock& clock_;
    EventSink event_log_;

    mutable std::mutex device_mutex_;
    std::unique_ptr<CaptureDevice> cap_;

    std::mutex pause_mutex_;
    std::condition_variable pause_ended_;
    long channel_changes_ = 0;
    bool stopping_ = false;

    int failed_reads_ = 0;
    int reconnect_attempts_ = 0;
};

}  // namespace kelmtor
