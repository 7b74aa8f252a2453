// The figures of `--stats`: percentiles of frame durations and the console
// line and run table made of them, with a fake clock and fake process figures.
#include "pipeline/stats/stats_reporter.h"

#include <gtest/gtest.h>

#include "support/fake_clock.h"

namespace kelmtor {
namespace {

using test::FakeClock;

// Checks how frame durations become percentiles and how a reporter turns recorded frames into
// console lines and a table for the whole run. Made-up frames go into the statistics, the clock
// and process figures are moved on by hand, and then a line is asked for. Each line covers the
// time since the line before it, while the table adds up everything since the reporter was made.
TEST(DurationHistogram, PercentilesToTheTenthOfAMillisecond) {
    DurationHistogram h;
    EXPECT_EQ(h.median(), 0.0) << "empty";
    for (double ms : {5.0, 1.0, 3.0, 2.0, 4.0}) h.add(ms);
    EXPECT_DOUBLE_EQ(h.median(), 3.0);
    // With five samples, 0.8 lands on the fourth smallest, 4.0, while 0.95 gives 4.75 and goes up
    // to the fifth, 5.0.
    EXPECT_DOUBLE_EQ(h.percentile(0.8), 4.0);
    EXPECT_DOUBLE_EQ(h.percentile(0.95), 5.0);
    EXPECT_DOUBLE_EQ(h.percentile(0.0), 1.0);
    h.add(12.34);
    EXPECT_DOUBLE_EQ(h.percentile(1.0), 12.3);
    h.add(-2.0);    // a clock step backwards counts as nothing
    h.add(5000.0);  // longer than the scale: its end
    // Samples outside the scale are clamped but still counted: 5 + 1 + 2 = 8.
    EXPECT_EQ(h.count(), 8);
    EXPECT_DOUBLE_EQ(h.percentile(0.0), 0.0);
    EXPECT_DOUBLE_EQ(h.percentile(1.0), 1000.0);
    h.clear();
    EXPECT_EQ(h.count(), 0);
}

// The stages sit at fixed offsets, so a pass takes 17 ms and the wait is 20 - 17 = 3 ms; only the
// latency differs between frames.
FrameTiming frame(double captured, double latency_ms, bool hands = true) {
    FrameTiming t;
    t.times = {captured, captured + 0.004, captured + 0.016, captured + 0.017};
    t.taken = captured + 0.020;
    t.pointer_moved = captured + latency_ms / 1000.0;
    t.shown = captured + 0.024;
    t.hands = hands;
    return t;
}

// The reporter stays the last member: it refers to the others and takes the 10.0 CPU seconds as
// its starting figure while being built.
struct ReporterRig {
    FakeClock clock{1'700'000'000.0, 500.0};
    PipelineStats stats;
    long frames = 0;
    ProcessUsage usage{.cpu_seconds = 10.0, .rss_kb = 200 * 1024};
    StatsReporter reporter{{.stats = stats,
                            .frames_read = [this] { return frames; },
                            .clock = clock,
                            .usage = [this] { return usage; },
                            .process_age = [] { return 0.3; }}};
};

TEST(StatsReporter, OneLineASecondFromTheFramesOfThatSecond) {
    ReporterRig r;
    // Latencies run from 20 to 24 ms, five frames each, so the 13th of 25 is 22 and the 24th is
    // 24.
    for (int i = 0; i < 25; ++i) r.stats.record(frame(500.0 + i * 0.04, 20.0 + i % 5));
    r.frames = 25;
    r.clock.advance(1.0);
    r.usage.cpu_seconds += 0.35;
    r.usage.rss_kb = 210 * 1024;
    // The launch figure is the process age at the start plus the first frame's shown time: 0.3 +
    // 0.024, printed as 0.32.
    const std::string first = r.reporter.second_line();
    EXPECT_EQ(first,
              "stats: first hand tracked and shown 0.32 s after launch\n"
              "stats: camera 25.0 fps | pass 17.0 ms | wait 3.0 ms | latency 22.0 ms median, "
              "24.0 ms p95 (25) | cpu 35 % | memory 210 MB");

    // The next second has no frames: nothing of the last one carries over.
    r.clock.advance(2.0);
    // The share is taken over the time that really passed: 0.1 CPU seconds in 2 s is 5 %.
    r.usage.cpu_seconds += 0.1;
    EXPECT_EQ(r.reporter.second_line(),
              "stats: camera 0.0 fps | pass 0.0 ms | wait 0.0 ms | latency 0.0 ms median, "
              "0.0 ms p95 (0) | cpu 5 % | memory 210 MB");

    const std::string table = r.reporter.run_table();
    EXPECT_NE(table.find("worker pass                     17.0 ms    17.0 ms       25"),
              std::string::npos)
        << table;
    EXPECT_NE(table.find("frame to pointer                22.0 ms    24.0 ms       25"),
              std::string::npos)
        << table;
    // Run figures span both lines: 25 frames in 3 s, and below 0.35 + 0.1 CPU seconds in 3 s.
    EXPECT_NE(table.find("8.3 fps over 3 s"), std::string::npos) << table;
    EXPECT_NE(table.find("15.0 % of one core"), std::string::npos) << table;
    EXPECT_NE(table.find("210 MB now, 210 MB at most"), std::string::npos) << table;
    EXPECT_NE(table.find("0.32 s after launch"), std::string::npos) << table;
}

TEST(StatsReporter, SaysSoWhileNoHandWasSeen) {
    ReporterRig r;
    r.stats.record(frame(500.0, 20.0, false));
    r.clock.advance(1.0);
    EXPECT_EQ(r.reporter.second_line().rfind("stats: camera", 0), 0u);
    EXPECT_NE(r.reporter.run_table().find("no hand seen yet"), std::string::npos);
}

}  // namespace
}  // namespace kelmtor
