// Measures how closely the cursor follows the hand on footage made by
// kelmtor-moving-footage: replays it through the whole program but its window
// (a recording desktop with a 1920x1080 screen; with --landmarks, the hands
// `kelmtor-track --video` found in the footage, on blank frames of its size)
// and compares, frame by frame,
// where the cursor stands with where the hand model put the index fingertip
// before any smoothing, mapped onto the screen as the cursor maps it. So the
// figures are the smoothing's own (the tracker's and the cursor's), whatever
// the camera's delay.
//
//   kelmtor-cursor-lag FOOTAGE PLAN.json [--config FILE] [--label TEXT]
//                      [--landmarks FILE]
//
// Per move: its speed (screen pixels per second), the lag (the delay that best
// lays the fingertip's way onto the cursor's over the frames at full speed),
// the overshoot after the stop (how far the cursor went past where it came to
// rest) and the time from the stop until the cursor stays within 2 px of that
// place. Then the jitter at rest (the cursor's moves from frame to frame while
// the hand is held still) and the endpoint spread of the slow stops at one
// target (how far the places where the cursor came to rest lie from their mean).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/recording_desktop.h"
#include "replay/footage_replay.h"
#include "vision/camera/footage_reader.h"
#include "vision/camera/video_backend.h"
#include "vision/inference/runtime_files.h"

using namespace kelmtor;

namespace {

[[noreturn]] void fail(const std::string& message, int status = 2) {
    std::cerr << "kelmtor-cursor-lag: " << message << "\n";
    std::exit(status);
}

struct Point {
    double x = 0, y = 0;
};
double distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The replay's frames by footage frame number.
class Trace {
  public:
    void add(const ReplayPointerSample& s) {
        if (s.frame < 0) return;
        if (static_cast<std::size_t>(s.frame) >= samples_.size()) samples_.resize(s.frame + 1);
        samples_[s.frame] = s;
    }
    const ReplayPointerSample* at(long f) const {
        if (f < 0 || static_cast<std::size_t>(f) >= samples_.size()) return nullptr;
        const auto& s = samples_[f];
        return s ? &*s : nullptr;
    }
    std::optional<Point> cursor(long f) const {
        const auto* s = at(f);
        if (!s || !s->cursor) return std::nullopt;
        return Point{1.0 * s->cursor->first, 1.0 * s->cursor->second};
    }
    std::optional<Point> fingertip(long f) const {
        const auto* s = at(f);
        if (!s || !s->fingertip) return std::nullopt;
        return Point{s->fingertip->x, s->fingertip->y};
    }
    // The fingertip at a time between frames, from the frames on either side.
    std::optional<Point> fingertip_at(double frame) const {
        const long lo = static_cast<long>(std::floor(frame));
        const auto a = fingertip(lo), b = fingertip(lo + 1);
        if (!a || !b) return std::nullopt;
        const double u = frame - lo;
        return Point{a->x + (b->x - a->x) * u, a->y + (b->y - a->y) * u};
    }

  private:
    std::vector<std::optional<ReplayPointerSample>> samples_;
};

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const double rank = p * static_cast<double>(v.size() - 1);
    const auto lo = static_cast<std::size_t>(std::floor(rank));
    const auto hi = static_cast<std::size_t>(std::ceil(rank));
    return v[lo] + (v[hi] - v[lo]) * (rank - static_cast<double>(lo));
}

// Where the cursor came to rest: its median place over the last third of a
// second of the rest.
std::optional<Point> rest_place(const Trace& trace, long rest_end) {
    std::vector<double> xs, ys;
    for (long f = rest_end - 9; f <= rest_end; ++f) {
        if (const auto c = trace.cursor(f)) {
            xs.push_back(c->x);
            ys.push_back(c->y);
        }
    }
    if (xs.empty()) return std::nullopt;
    return Point{percentile(xs, 0.5), percentile(ys, 0.5)};
}

struct MoveFigures {
    double speed = 0;  // screen pixels per second
    std::optional<double> lag_ms, overshoot, settle_ms;
};

MoveFigures measure_move(const Trace& trace, const nlohmann::json& move, double fps) {
    MoveFigures out;
    const long first = move.at("steady")[0], last = move.at("steady")[1];
    const long stop = move.at("stop"), rest_end = move.at("rest_end");
    const auto a = trace.fingertip(first), b = trace.fingertip(last);
    if (!a || !b || last <= first) return out;
    out.speed = distance(*a, *b) / ((last - first) / fps);
    // The lag: the delay (in frames, to a tenth of a millisecond's worth)
    // that lays the fingertip's way best onto the cursor's.
    double best = std::numeric_limits<double>::infinity();
    for (double d = -0.05 * fps; d <= 0.4 * fps; d += 0.0001 * fps) {
        double sum = 0;
        int n = 0;
        for (long f = first; f <= last; ++f) {
            const auto c = trace.cursor(f);
            const auto t = trace.fingertip_at(f - d);
            const auto* s = trace.at(f);
            if (!c || !t || !s || !s->placed) continue;
            sum += std::pow(distance(*c, *t), 2);
            ++n;
        }
        if (n > 0 && sum / n < best) {
            best = sum / n;
            out.lag_ms = d / fps * 1000;
        }
    }
    const auto rest = rest_place(trace, rest_end);
    if (!rest) return out;
    // Overshoot: the furthest the cursor went past its resting place in the
    // direction of the move, from the moment the hand began to slow down.
    const double ux = (b->x - a->x) / distance(*a, *b), uy = (b->y - a->y) / distance(*a, *b);
    double overshoot = 0;
    for (long f = last; f <= rest_end; ++f) {
        if (const auto c = trace.cursor(f))
            overshoot = std::max(overshoot, (c->x - rest->x) * ux + (c->y - rest->y) * uy);
    }
    out.overshoot = overshoot;
    long settled = stop;
    for (long f = stop; f <= rest_end; ++f) {
        const auto c = trace.cursor(f);
        if (!c || distance(*c, *rest) > 2.0) settled = f + 1;
    }
    out.settle_ms = (settled - stop) / fps * 1000;
    return out;
}

std::string or_dash(const std::optional<double>& v, const char* format) {
    if (!v) return "-";
    char text[32];
    std::snprintf(text, sizeof(text), format, *v);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    std::string footage, plan_file, label = "first-run settings";
    ReplayOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) fail(a + " needs a value");
            return argv[++i];
        };
        if (a == "--config") {
            options.config_file = value();
        } else if (a == "--label") {
            label = value();
        } else if (a == "--landmarks") {
            options.landmarks_file = value();
        } else if (!a.empty() && a[0] == '-') {
            fail("unknown option " + a);
        } else if (footage.empty()) {
            footage = a;
        } else if (plan_file.empty()) {
            plan_file = a;
        } else {
            fail("usage: kelmtor-cursor-lag FOOTAGE PLAN.json [--config FILE] [--label TEXT]");
        }
    }
    if (plan_file.empty())
        fail("usage: kelmtor-cursor-lag FOOTAGE PLAN.json [--config FILE] [--label TEXT]");
    nlohmann::json plan;
    try {
        std::ifstream in(plan_file);
        plan = nlohmann::json::parse(in);
    } catch (const std::exception& e) {
        fail("cannot read the plan " + plan_file + ": " + e.what(), 1);
    }
    const double fps = plan.at("fps");

    quiet_video_libraries();
    RecordingDesktop desktop;
    desktop.set_screen(1920, 1080);
    // Recorded hands need no pictures: blank frames of the footage's size
    // stand in for its frames, which spares decoding and preparing them.
    if (options.landmarks_file.empty()) {
        options.files = {footage};
    } else {
        options.frame_size = cv::Size(plan.at("width"), plan.at("height"));
        options.picture_fps = fps;
    }
    options.max_hands = 1;
    Trace trace;
    long with_fingertip = 0;
    try {
        FootageReplay().run(options, desktop, {}, {}, [&](const ReplayPointerSample& s) {
            trace.add(s);
            if (s.fingertip) ++with_fingertip;
        });
    } catch (const FootageError& e) {
        fail(e.what(), 1);
    } catch (const ModelError& e) {
        fail(e.what(), 3);
    }

    std::printf("-- %s --\n", label.c_str());
    std::printf("frames with the fingertip: %ld of %ld\n", with_fingertip,
                static_cast<long>(plan.at("frames")));
    std::printf("%-22s %10s %16s %20s\n", "speed (screen px/s)", "lag (ms)", "overshoot (px)",
                "settle to 2 px (ms)");
    for (const auto& move : plan.at("moves")) {
        const MoveFigures m = measure_move(trace, move, fps);
        std::printf("%-22.0f %10s %16s %20s\n", m.speed, or_dash(m.lag_ms, "%.0f").c_str(),
                    or_dash(m.overshoot, "%.1f").c_str(), or_dash(m.settle_ms, "%.0f").c_str());
    }

    std::vector<double> moves;
    for (const auto& rest : plan.at("rests")) {
        for (long f = rest[0]; f < static_cast<long>(rest[1]); ++f) {
            const auto* s = trace.at(f + 1);
            const auto a = trace.cursor(f), b = trace.cursor(f + 1);
            if (a && b && s && s->placed) moves.push_back(distance(*a, *b));
        }
    }
    if (moves.empty()) {
        std::printf("jitter at rest: no samples\n");
    } else {
        std::printf("jitter at rest: median %.2f px, p95 %.2f px over %zu frames\n",
                    percentile(moves, 0.5), percentile(moves, 0.95), moves.size());
    }

    std::vector<Point> ends;
    for (const auto& target : plan.at("targets")) {
        if (const auto p = rest_place(trace, target.at("rest_end"))) ends.push_back(*p);
    }
    if (ends.size() < 2) {
        std::printf("endpoint spread: too few stops\n");
    } else {
        Point mean;
        for (const auto& p : ends) {
            mean.x += p.x / ends.size();
            mean.y += p.y / ends.size();
        }
        double sum = 0, widest = 0;
        for (const auto& p : ends) {
            sum += std::pow(distance(p, mean), 2);
            widest = std::max(widest, distance(p, mean));
        }
        std::printf(
            "endpoint spread of %zu slow stops at one target: %.1f px (root mean square from "
            "their mean), widest %.1f px\n",
            ends.size(), std::sqrt(sum / ends.size()), widest);
    }
    return 0;
}
