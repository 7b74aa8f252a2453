#include "gui/pipeline_timer.h"

namespace kelmtor {

PipelineTimer::PipelineTimer(Parts parts) : p_(std::move(parts)) {
    profile_timer_.setInterval(500);
    QObject::connect(&profile_timer_, &QTimer::timeout, &p_.owner, [this] {
        p_.pipeline.poll_profile();
        if (!stopped_ && p_.every_half_second) p_.every_half_second();
    });
    tick_timer_.setSingleShot(true);
    QObject::connect(&tick_timer_, &QTimer::timeout, &p_.owner, [this] { tick(); });
}

void PipelineTimer::start() {
    profile_timer_.start();
    tick_timer_.start(FrameDispatcher::kTickMs);
}

void PipelineTimer::stop() {
    stopped_ = true;
    tick_timer_.stop();
    profile_timer_.stop();
}

void PipelineTimer::packet_arrived() {
    QMetaObject::invokeMethod(
        &p_.owner, [this] { take_packet_now(); }, Qt::QueuedConnection);
}

void PipelineTimer::tick() {
    if (stopped_) return;
    const int delay = p_.pipeline.tick();
    if (p_.practice) p_.practice->flush();
    if (frame_limit_reached()) return;
    // Asleep, the worker's few packets are each taken as they come, and the
    // cooldowns the timer counts ran out long before: it can wait longer.
    constexpr int kAsleepTickMs = 100;
    const bool asleep = p_.pipeline.worker().sleep_mode() && delay == FrameDispatcher::kTickMs;
    tick_timer_.start(asleep ? kAsleepTickMs : delay);
}

void PipelineTimer::take_packet_now() {
    // Never inside a running tick: the packet waits for the next.
    const FrameDispatcher& d = p_.pipeline.dispatcher();
    if (stopped_ || d.ticking() || d.error_delay() != FrameDispatcher::kTickMs) return;
    p_.pipeline.tick(false);
    if (p_.practice) p_.practice->flush();
    frame_limit_reached();
}

bool PipelineTimer::frame_limit_reached() {
    if (!p_.pipeline.dispatcher().last_tick_was_pass() || p_.frame_limit <= 0 ||
        ++passes_ < p_.frame_limit)
        return false;
    if (p_.limit_reached) p_.limit_reached();
    return true;
}

}  // namespace kelmtor
