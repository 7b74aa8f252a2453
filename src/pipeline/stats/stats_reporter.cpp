/*
 * Formats the pipeline's figures as text, one line per interval and one table for the whole run.
 * Rates come from the difference between two marks of clock, processor time and frame count:
 * second_line() measures from the previous call and then moves that mark, while run_table()
 * measures from construction. Both raise the same memory peak.
 */
#include "pipeline/stats/stats_reporter.h"

#include <algorithm>
#include <cstdio>

namespace kelmtor {
namespace {

std::string format(const char* pattern, auto... values) {
    // Longer results are cut to 255 characters, not overrun.
    char text[256];
    std::snprintf(text, sizeof(text), pattern, values...);
    return text;
}

double per_second(double amount, double seconds) {
    // No elapsed time gives a rate of 0 instead of a division by zero.
    return seconds > 0.0 ? amount / seconds : 0.0;
}

std::string row(const char* name, const DurationHistogram& h) {
    // A figure without samples shows dashes, so it is not mistaken for a measured 0.0 ms.
    if (h.count() == 0) return format("%-28s %10s %10s %8s\n", name, "-", "-", "0");
    return format("%-28s %7.1f ms %7.1f ms %8ld\n", name, h.median(), h.percentile(0.95),
                  h.count());
}

}  // namespace

StatsReporter::StatsReporter(Sources sources) : s_(std::move(sources)) {
    start_ = last_ = mark(s_.usage());
    // Puts the launch on the monotonic clock: at 500.0 with a process age of 2.0 s it is 498.0, so
    // a first hand shown at 501.5 reads "3.50 s after launch".
    launched_ = start_.wall - s_.process_age();
}

std::string StatsReporter::first_hand_text() const {
    const auto first = s_.stats.first_hands_time();
    if (!first) return "no hand seen yet";
    return format("%.2f s after launch", *first - launched_);
}

StatsReporter::Mark StatsReporter::mark(const ProcessUsage& usage) {
    // The frame counter is optional; without it the camera rate stays at 0.
    return {s_.clock.monotonic_seconds(), usage.cpu_seconds, s_.frames_read ? s_.frames_read() : 0};
}

std::string StatsReporter::second_line() {
    const ProcessUsage usage = s_.usage();
    const Mark now = mark(usage);
    // The peak covers only the moments a report was made; a rise and fall between two reports goes
    // unnoticed.
    peak_rss_kb_ = std::max(peak_rss_kb_, usage.rss_kb);
    const double seconds = now.wall - last_.wall;
    const auto& f = s_.stats.second();
    std::string line;
    // Told once, as an extra line ahead of the first report after a hand was shown.
    if (!first_hand_told_ && s_.stats.first_hands_time()) {
        line = "stats: first hand tracked and shown " + first_hand_text() + "\n";
        first_hand_told_ = true;
    }
    // Processor time is summed over the process, so 1.5 s used in 1 s prints as 150 %.
    line += format(
        "stats: camera %.1f fps | pass %.1f ms | wait %.1f ms | latency %.1f ms median, "
        "%.1f ms p95 (%ld) | cpu %.0f %% | memory %ld MB",
        per_second(static_cast<double>(now.frames - last_.frames), seconds), f.pass.median(),
        f.wait.median(), f.latency.median(), f.latency.percentile(0.95), f.latency.count(),
        per_second(now.cpu - last_.cpu, seconds) * 100.0, usage.rss_kb / 1024);
    // Only after the line is built: `f` refers to the live figures, which next_second() empties.
    last_ = now;
    s_.stats.next_second();
    return line;
}

std::string StatsReporter::run_table() {
    const ProcessUsage usage = s_.usage();
    peak_rss_kb_ = std::max(peak_rss_kb_, usage.rss_kb);
    // Leaves the per-second mark and figures alone, so a table made midway does not disturb the
    // next second_line().
    const Mark now = mark(usage);
    const double seconds = now.wall - start_.wall;
    const long frames = now.frames - start_.frames;
    const auto& f = s_.stats.run();
    std::string table = format("%-28s %10s %10s %8s\n", "figure", "median", "p95", "frames");
    table += row("worker pass", f.pass);
    table += row("  prepare picture", f.prepare);
    table += row("  motion mask + tracking", f.track);
    table += row("  hand-over", f.hand_over);
    table += row("wait in the queue", f.wait);
    table += row("dispatch (take to shown)", f.dispatch);
    table += row("frame to pointer", f.latency);
    table += format("%-28s %7.1f fps over %.0f s\n", "camera frame rate",
                    per_second(static_cast<double>(frames), seconds), seconds);
    table += format("%-28s %7.1f %% of one core\n", "processor",
                    per_second(now.cpu - start_.cpu, seconds) * 100.0);
    table += format("%-28s %7ld MB now, %ld MB at most\n", "resident memory", usage.rss_kb / 1024,
                    peak_rss_kb_ / 1024);
    table += format("%-28s %s\n", "first hand shown", first_hand_text().c_str());
    return table;
}

}  // namespace kelmtor
