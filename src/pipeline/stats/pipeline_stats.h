#pragma once

#include <optional>

#include "pipeline/stats/duration_histogram.h"
#include "pipeline/vision_packet.h"

namespace kelmtor {

// What is known of one frame the dispatcher took: the vision worker's stamps
// and the dispatcher's own, all monotonic seconds of the same clock.
struct FrameTiming {
    FrameTimes times;
    double taken = 0.0;                   // the dispatcher took the packet
    std::optional<double> pointer_moved;  // this frame's pointer move reached the desktop
    double shown = 0.0;                   // the frame was drawn and shown
    bool hands = false;                   // the tracker found a hand in it

    // The worker's work on the frame, camera read to hand-over.
    double pass_ms() const { return (times.queued - times.captured) * 1000.0; }
    // How long the packet waited in the one-slot queue.
    double wait_ms() const { return (taken - times.queued) * 1000.0; }
    // Camera read to pointer move; absent when the frame moved no pointer.
    std::optional<double> latency_ms() const {
        if (!pointer_moved) return std::nullopt;
        return (*pointer_moved - times.captured) * 1000.0;
    }
};

// The per-frame figures of the pipeline, over the current second and over the
// whole run. Used by one thread (the dispatcher's).
class PipelineStats {
  public:
    struct Figures {
        DurationHistogram pass;       // camera read to hand-over
        DurationHistogram prepare;    // crop, scale, equalise, mirror
        DurationHistogram track;      // motion masking and tracking
        DurationHistogram hand_over;  // person check request, timetables, queueing
        DurationHistogram wait;       // in the one-slot queue
        DurationHistogram latency;    // camera read to pointer move
        DurationHistogram dispatch;   // taken to drawn and shown
        void add(const FrameTiming& timing);
        void clear();
    };

    void record(const FrameTiming& timing) {
        second_.add(timing);
        run_.add(timing);
        if (timing.hands && !first_hands_) first_hands_ = timing.shown;
    }
    // When the first frame with a hand was shown (monotonic seconds).
    std::optional<double> first_hands_time() const { return first_hands_; }
    const Figures& second() const { return second_; }
    const Figures& run() const { return run_; }
    // Starts the next second's figures.
    void next_second() { second_.clear(); }

  private:
    Figures second_;
    Figures run_;
    std::optional<double> first_hands_;
};

}  // namespace kelmtor
