#pragma once

#include <functional>
#include <string>

#include "core/clock.h"
#include "core/process_usage.h"
#include "pipeline/stats/pipeline_stats.h"

namespace kelmtor {

// Puts the pipeline's figures into words for `--stats`: a console line once a
// second (camera rate, worker pass, wait in the queue, frame-to-pointer
// latency, the process' processor share and resident memory) and a table over
// the whole run at the end.
class StatsReporter {
  public:
    struct Sources {
        PipelineStats& stats;
        std::function<long()> frames_read;  // camera frames read so far
        Clock& clock;
        std::function<ProcessUsage()> usage = process_usage;
        std::function<double()> process_age = process_age_seconds;
    };

    explicit StatsReporter(Sources sources);

    // The figures since the last call (or the start) as one line; starts the
    // next second of the pipeline's figures. The first line after the first
    // hand was seen is preceded by one saying how long after the launch.
    std::string second_line();
    // The figures since the start as a table, one figure a line.
    std::string run_table();

  private:
    struct Mark {
        double wall = 0.0;
        double cpu = 0.0;
        long frames = 0;
    };
    Mark mark(const ProcessUsage& usage);

    Sources s_;
    std::string first_hand_text() const;

    Mark start_;
    Mark last_;
    double launched_ = 0.0;  // monotonic
    bool first_hand_told_ = false;
    long peak_rss_kb_ = 0;
};

}  // namespace kelmtor
