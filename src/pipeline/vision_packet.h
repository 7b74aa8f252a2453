#pragma once

#include <mutex>
#include <opencv2/core.hpp>
#include <optional>

#include "vision/hand_results.h"

namespace kelmtor {

// When one frame passed the stages of the vision worker: monotonic seconds.
struct FrameTimes {
    double captured = 0.0;  // the camera read returned it: where it enters the program
    double prepared = 0.0;  // cropped, scaled, equalised, mirrored
    double tracked = 0.0;   // motion masking and tracking done
    double queued = 0.0;    // handed over to the user-interface thread
};

// One processed frame for the user-interface thread. The pictures stand for
// the display frame: scaled to `display` they are it (see DisplayFrame); the
// worker keeps them at the camera's resolution (or the display frame's, when
// that is smaller) and nothing scales them until they are drawn.
struct VisionPacket {
    cv::Mat image;                       // the frame, RGB, mirrored (or the motion mask)
    std::optional<HandResults> results;  // absent when the tracker failed on this frame
    cv::Mat raw_image;                   // the same frame before sharpening, never the mask
    // The camera's own brightness before any equalisation (grey, mirrored,
    // the pictures' size): what the light analysis rates.
    cv::Mat camera_grey;
    cv::Size display;  // the display frame's size
    FrameTimes times;
};

// The same picture (one buffer, as a still scene asleep hands it over again),
// not merely an equal one. Whoever compares with an earlier picture keeps it,
// so that no other picture can take its buffer.
inline bool same_picture(const cv::Mat& a, const cv::Mat& b) {
    return !a.empty() && a.data == b.data && a.size() == b.size() && a.type() == b.type();
}

// The one-slot hand-over from the vision worker to the dispatcher: a newer
// packet replaces one that was not taken, so the dispatcher always sees the
// newest frame and slow drawing drops frames instead of adding latency.
class PacketSlot {
  public:
    void put_replacing(VisionPacket packet) {
        std::lock_guard lock(mutex_);
        slot_ = std::move(packet);
    }
    std::optional<VisionPacket> try_take() {
        std::lock_guard lock(mutex_);
        std::optional<VisionPacket> taken = std::move(slot_);
        slot_.reset();
        return taken;
    }
    bool full() const {
        std::lock_guard lock(mutex_);
        return slot_.has_value();
    }

  private:
    mutable std::mutex mutex_;
    std::optional<VisionPacket> slot_;
};

}  // namespace kelmtor
