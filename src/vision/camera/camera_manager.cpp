/*
 * Keeps one capture device usable while a worker reads frames and another thread may swap the
 * channel or end the waiting. device_mutex_ guards the device, and pause_mutex_ guards the stop
 * flag and the count of channel changes, which a pausing reconnect watches. Failed reads add up in
 * read_frame until it calls reconnect, which releases the device, pauses and opens the source
 * again. Where both locks are needed, device_mutex_ is taken first, and new code must keep that
 * order to avoid a deadlock.
 */
#include "vision/camera/camera_manager.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include "core/app_logger.h"
#include "core/c_runtime.h"
#include "core/paths.h"

namespace kelmtor {

int CameraManager::parse_channel(const std::string& text) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // Trailing characters, negatives and numbers above 1000 give channel 0: "12" is 12, "12a" is
    // 0. Overflow ends here too, since strtol then returns a limit of long.
    if (end == text.c_str() || *end != '\0' || value < 0 || value > 1000) return 0;
    return static_cast<int>(value);
}

CameraManager::CameraManager(CameraSource source, int width, int height, std::string directory,
                             CaptureFactory factory, Clock& clock, EventSink event_log)
    : source_(std::move(source)),
      width_(width),
      height_(height),
      directory_(std::move(directory)),
      factory_(std::move(factory)),
      clock_(clock),
      event_log_(std::move(event_log)) {
    if (!event_log_) event_log_ = [](const std::string& line) { log_event(line); };
    std::lock_guard lock(device_mutex_);
    open_locked();
    cv::Mat frame;
    // One frame is taken as a test, and its size replaces the requested one, which a device need
    // not honour.
    if (cap_ && cap_->is_opened() && cap_->read(frame) && !frame.empty()) {
        is_working = true;
        height_ = frame.rows;
        width_ = frame.cols;
    }
    failed_reads_ = 0;
}

std::unique_ptr<CaptureDevice> CameraManager::open_device(const CameraSource& source) const {
    try {
        return factory_(source, width_, height_);
    } catch (...) {
        return nullptr;
    }
}

void CameraManager::open_locked() {
    cap_ = open_device(source_);
}

bool CameraManager::is_opened() const {
    std::lock_guard lock(device_mutex_);
    return cap_ && cap_->is_opened();
}

bool CameraManager::read_direct(cv::Mat& frame) {
    std::lock_guard lock(device_mutex_);
    return cap_ && cap_->read(frame) && !frame.empty();
}

std::pair<bool, cv::Mat> CameraManager::read_frame(const cv::Rect& region) {
    cv::Mat frame;
    bool ok = false;
    {
        std::lock_guard lock(device_mutex_);
        try {
            // Set again before each read, so a device swapped in since the last one gets the
            // region too.
            if (cap_) cap_->look_only_at(region);
            ok = cap_ && cap_->read(frame) && !frame.empty();
        } catch (...) {
            ok = false;
        }
    }
    if (!ok) {
        // This runs after the device lock is let go, since reconnect locks the same non-recursive
        // mutex. If reopening fails, the count stays at 30 or more and the next failed read
        // reconnects again.
        if (++failed_reads_ >= max_failed_reads) reconnect();
        return {false, cv::Mat()};
    }
    failed_reads_ = 0;
    reconnect_attempts_ = 0;
    return {true, frame};
}

void CameraManager::reconnect() {
    try {
        event_log_("APP: Camera disconnected or sleeping, attempting reconnection...");
    } catch (...) {
    }
    ++reconnect_attempts_;
    // The pause grows as 1.5, 2.25, 3.375 seconds and so on; the sixth would be 11.39 and is cut
    // to 10.
    const double pause = std::min(10.0, std::pow(1.5, reconnect_attempts_));
    long changes_before;
    {
        std::lock_guard lock(device_mutex_);
        if (cap_) cap_->release();
    }
    {
        std::unique_lock lock(pause_mutex_);
        changes_before = channel_changes_;
        // No device lock is held during the wait, so change_channel can swap the device and end
        // it.
        clock_.wait_for(pause_ended_, lock, pause,
                        [&] { return stopping_ || channel_changes_ != changes_before; });
        if (stopping_) return;
    }
    std::lock_guard lock(device_mutex_);
    {
        std::lock_guard pause_lock(pause_mutex_);
        // A channel change during the pause has opened its device already.
        if (channel_changes_ == changes_before) open_locked();
    }
    if (cap_ && cap_->is_opened()) {
        failed_reads_ = 0;
        reconnect_attempts_ = 0;
    }
}

void CameraManager::change_channel(int new_channel) {
    // Opening a webcam takes a while. It happens outside the device lock, which
    // the worker holds across each blocking read: the worker reads on from the
    // old device meanwhile, and this thread waits at most one read for the swap.
    CameraSource source{new_channel, {}};
    std::unique_ptr<CaptureDevice> opened = open_device(source);
    std::unique_ptr<CaptureDevice> old;
    {
        std::lock_guard lock(device_mutex_);
        old = std::exchange(cap_, std::move(opened));
        source_ = std::move(source);
        std::lock_guard pause_lock(pause_mutex_);
        // Counted while the device lock is still held, so reconnect sees the new device and the
        // new count together and does not open the source a second time.
        ++channel_changes_;
    }
    pause_ended_.notify_all();
    // The old device is closed after the swap, when no reader can reach it and none has to wait
    // for it.
    if (old) old->release();
}

void CameraManager::stop_waiting() {
    {
        std::lock_guard lock(pause_mutex_);
        // Nothing resets this, so later pauses end at once and reconnect returns with the device
        // released.
        stopping_ = true;
    }
    pause_ended_.notify_all();
}

void CameraManager::release() {
    std::lock_guard lock(device_mutex_);
    if (cap_) cap_->release();
}

std::string unplayable_video_reason(const std::string& file) {
    namespace fs = std::filesystem;
    const fs::path path = path_from_utf8(file);
    std::error_code ec;
    const auto status = fs::status(path, ec);
    // A folder on the way that may not be entered hides whether the file is there.
    if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
        return file + " cannot be read (" + ec.message() + ")";
    if (!fs::exists(status)) return "there is no file " + file;
    if (fs::is_directory(status)) return file + " is a folder, not a video file";
    // Opening the file tells a refused read from a file that opens but does not play.
    if (std::FILE* in = open_c_file(path, "rb")) {
        std::fclose(in);
        return file + " is no video Kelmtor can play";
    }
    return file + " cannot be read (" + std::strerror(errno) + ")";
}

}  // namespace kelmtor
