#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

#include "pipeline/gesture_pipeline.h"
#include "platform/practice_desktop.h"

namespace kelmtor {

// Runs the pipeline on the window's thread: a dispatcher tick every 10 ms (or
// the back-off delay after failures; 100 ms while the worker sleeps), a
// packet taken as soon as it arrives between ticks, the profile poll twice a
// second, practice mode's sentences after each tick, and the end of a run
// limited to a number of frames.
class PipelineTimer {
  public:
    struct Parts {
        QObject& owner;  // the window: the timers live on its thread
        GesturePipeline& pipeline;
        PracticeDesktop* practice = nullptr;
        // Passes before the program ends (0: never), and what ends it.
        long frame_limit = 0;
        std::function<void()> limit_reached;
        // Twice a second, after the profile poll.
        std::function<void()> every_half_second;
    };

    explicit PipelineTimer(Parts parts);

    void start();
    void stop();
    // A packet has just arrived (the worker's thread): it is taken between
    // the timer's ticks, unless the dispatcher is backing off after failures.
    void packet_arrived();

  private:
    void tick();
    void take_packet_now();
    bool frame_limit_reached();

    Parts p_;
    QTimer tick_timer_;
    QTimer profile_timer_;
    long passes_ = 0;
    bool stopped_ = false;
};

}  // namespace kelmtor
