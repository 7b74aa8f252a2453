/*
 * Splits one frame's timestamps into consecutive stages, converts them to milliseconds and adds
 * each to its own histogram.
 */
#include "pipeline/stats/pipeline_stats.h"

namespace kelmtor {

void PipelineStats::Figures::add(const FrameTiming& t) {
    constexpr double ms = 1000.0;
    pass.add(t.pass_ms());
    prepare.add((t.times.prepared - t.times.captured) * ms);
    track.add((t.times.tracked - t.times.prepared) * ms);
    hand_over.add((t.times.queued - t.times.tracked) * ms);
    wait.add(t.wait_ms());
    // Frames that moved no pointer add nothing here, so this count can be lower than the others.
    if (const auto l = t.latency_ms()) latency.add(*l);
    dispatch.add((t.shown - t.taken) * ms);
}

void PipelineStats::Figures::clear() {
    for (DurationHistogram* h : {&pass, &prepare, &track, &hand_over, &wait, &latency, &dispatch})
        h->clear();
}

}  // namespace kelmtor
