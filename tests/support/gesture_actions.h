#pragma once

// What a replay acted on: the rules of gestures that sent something to the
// desktop or the console, one action per gesture and burst (a gesture that
// fires again and again, as scrolling and a held arrow key do, is one
// action), and the
// performances of the deliberate gestures replayed as recorded hands.

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "replay/footage_replay.h"
#include "platform/recording_desktop.h"
#include "support/deliberate_gestures.h"
#include "support/temp_dir.h"

namespace kelmtor::test {

struct Acted {
    long frame = 0;
    double time = 0.0;
    std::string gesture;  // its `[gestures]` key
    std::string rule;
};

// A frame's rules that acted: a gesture's, switched on and not held back,
// with something sent after it.
inline bool acted_rule(const FiredRule& f) {
    return !f.gesture.empty() && !f.lines.empty() &&
           f.rule.find("(switched off)") == std::string::npos &&
           f.rule.find("(held back") == std::string::npos;
}

// The actions of a replay's explained frames, in order. A gesture acting
// again within half a second of its last acting frame continues that action.
inline std::vector<Acted> actions_of(const std::vector<FrameExplanation>& frames) {
    std::vector<Acted> out;
    std::map<std::string, double> last;
    for (const auto& e : frames) {
        for (const auto& f : e.fired) {
            if (!acted_rule(f)) continue;
            const auto it = last.find(f.gesture);
            const bool burst = it != last.end() && e.time - it->second <= 0.5;
            last[f.gesture] = e.time;
            if (!burst) out.push_back({e.frame, e.time, f.gesture, f.rule});
        }
    }
    return out;
}

struct ActedReplay {
    ReplaySummary summary;
    std::vector<Acted> actions;
};

// Replays with every frame explained, on a recording desktop with a
// 1920x1080 screen; `config`: a settings file's text (none: first-run settings).
inline ActedReplay replay_actions(ReplayOptions options, const std::string& config = "") {
    TempDir dir;
    if (!config.empty()) {
        std::ofstream(dir / "configfile.ini") << config;
        options.config_file = (dir / "configfile.ini").string();
    }
    options.explain = true;
    RecordingDesktop desktop;
    desktop.set_screen(1920, 1080);
    std::vector<FrameExplanation> frames;
    ActedReplay r;
    r.summary = FootageReplay().run(
        options, desktop, [](const ReplayEvent&) {},
        [&](const FrameExplanation& e) { frames.push_back(e); });
    r.actions = actions_of(frames);
    return r;
}

// A deliberate gesture's performance replayed as recorded hands, on blank
// 640x360 frames at 30 a second.
inline ActedReplay replay_performance(const DeliberateGesture& g, const std::string& config = "") {
    TempDir dir;
    const auto hands = dir / "hands.json";
    std::ofstream(hands) << recorded(g).dump();
    ReplayOptions options;
    options.landmarks_file = hands.string();
    options.frame_size = cv::Size(640, 360);
    options.picture_fps = 30;
    return replay_actions(options, config);
}

// Whether the performance made its gesture act.
inline bool performed(const DeliberateGesture& g, const ActedReplay& r) {
    for (const auto& a : r.actions)
        if (a.gesture == g.key) return true;
    return false;
}

}  // namespace kelmtor::test
