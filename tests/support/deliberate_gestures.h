#pragma once

// Every gesture of the training checklist that acts, performed as the help
// describes: the pose held and the hand steady, a second or so, between
// moments without a hand. Told as recorded hands (`kelmtor-track --video`'s
// form) for a 640x360 camera on a 1920x1080 screen, 30 frames a second, each
// landmark jittering by up to half a pixel as the tracker's do, so that the
// replay runs them through the whole pipeline but the hand model.

#include <algorithm>
#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/poses.h"

namespace kelmtor::test {

// One stretch of a performance: the right and the left hand (either may be
// absent) for a number of frames.
struct Stretch {
    std::function<std::optional<LandmarkMap>()> right;
    std::function<std::optional<LandmarkMap>()> left;
    int frames;
};

struct DeliberateGesture {
    const char* name;  // the checklist's, and what the help tells
    const char* key;   // the gesture that must act (its `[gestures]` key)
    std::vector<Stretch> stretches;
    // Display-frame pixels a frame the hands move across the picture while
    // shown, to and fro (0: held steady, as the help asks).
    double sweep = 0.0;
};

namespace deliberate {

using namespace poses;

// A hand where a user holds it, the size of the reference hand, wholly in
// the picture: its palm (the wrist and the knuckles) centred on (x, y), the
// right hand's at the middle of the trackpad, the left hand's beside it. A
// hand that changes its pose keeps its palm where it was.
inline LandmarkMap centred(const HandBuilder& pose, double x, double y) {
    LandmarkMap lm = pose.build();
    double cx = 0.0, cy = 0.0;
    for (const int id : {0, 5, 9, 13, 17}) {
        cx += lm[id].x / 5.0;
        cy += lm[id].y / 5.0;
    }
    const int dx = static_cast<int>(std::lround(x - cx));
    const int dy = static_cast<int>(std::lround(y - cy));
    for (auto& p : lm) p = {p.x + dx, p.y + dy};
    return lm;
}
inline std::function<std::optional<LandmarkMap>()> right(std::function<HandBuilder()> pose) {
    return [pose] {
        return std::optional<LandmarkMap>(centred(pose().size(kReferenceSize), 800, 420));
    };
}
inline std::function<std::optional<LandmarkMap>()> left(std::function<HandBuilder()> pose) {
    return [pose] {
        return std::optional<LandmarkMap>(
            centred(pose().size(kReferenceSize).left_hand(), 420, 420));
    };
}
inline const std::function<std::optional<LandmarkMap>()> nobody = [] {
    return std::optional<LandmarkMap>();
};

// A pose held for a second, on its own.
inline DeliberateGesture held(const char* name, const char* key, std::function<HandBuilder()> pose,
                              int frames = 30) {
    return {name, key, {{nobody, nobody, 10}, {right(pose), nobody, frames}, {nobody, nobody, 10}}};
}
// The left hand's modifier pose held while the right hand points.
inline DeliberateGesture modifier(const char* name, const char* key,
                                  std::function<HandBuilder()> pose) {
    return {name,
            key,
            {{nobody, nobody, 10},
             {right(pointing), nobody, 15},
             {right(pointing), left(pose), 30},
             {nobody, nobody, 10}}};
}

inline std::vector<DeliberateGesture> gestures() {
    const auto hanging = [] { return spider_man().rotate(180); };
    const auto pinch = [] {
        return fist().thumb_tip_on(10, 11, 0.5, 0);  // thumb, index and middle tips together
    };
    const auto right_pinch = [] { return v_sign().thumb_tip_on(19, 20, 1.0, 0); };
    // The thumb on the ring finger, the middle raised.
    const auto double_tap = [] {
        return HandBuilder().fingers({R}, kHalf).fingers({P}, kCurled).thumb_tip_on(14, 15, 0.5, 0);
    };
    // The thumb on the middle finger's last bone, the middle a little bent.
    const auto tap = [] {
        return HandBuilder()
            .finger(M, Bend{0, 20, 10})
            .fingers({R, P}, kCurled)
            .thumb_tip_on(11, 12, 0.5, -20);
    };
    const auto spread = [] {
        return open_palm().splay(Finger::index, -12).splay(Finger::pinky, 20);
    };
    return {
        held("Spider-Man (Alt-Tab Menu)", "alt_tab_menu", spider_man),
        held("Horns (Quick Alt-Tab)", "quick_alt_tab", horns),
        held("V-Sign (Paste)", "paste", v_sign),
        held("Pinky-Ring V (Copy)", "copy", pinky_ring_v),
        held("Pinky Only (Esc)", "escape", pinky_only),
        {"3FP Pinch",
         "minimize",
         {{nobody, nobody, 10},
          {right(three_finger_open), nobody, 15},
          {right(pinch), nobody, 15},
          {nobody, nobody, 10}}},
        {"Enter (Ready, Curled, Ready)",
         "enter",
         {{nobody, nobody, 10},
          {right(enter_ready), nobody, 15},
          {right(thumb_only), nobody, 15},
          {right(enter_ready), nobody, 15},
          {nobody, nobody, 10}}},
        held("DPad (LEFT)", "dpad_left", thumb_only),
        held("DPad (RIGHT)", "dpad_right", [] { return thumb_only().rotate(180); }),
        held("DPad (UP)", "dpad_up", [] { return thumb_only().rotate(90); }),
        held("DPad (DOWN)", "dpad_down", [] { return thumb_only().rotate(-90); }),
        held("Vulcan (Salute)", "pause_salute", vulcan),
        held("Play/Pause", "play_pause", play_pause),
        held("Focus Toggle", "focus_toggle", focus_toggle),
        {"Double Click",
         "double_click",
         {{nobody, nobody, 10},
          {right(pointing), nobody, 15},
          {right(double_tap), nobody, 10},
          {right(pointing), nobody, 10},
          {nobody, nobody, 10}}},
        {"Right Click",
         "right_click",
         {{nobody, nobody, 10},
          {right(v_sign), nobody, 10},
          {right(right_pinch), nobody, 15},
          {nobody, nobody, 10}}},
        {"Left Click (Hold)",
         "left_click",
         {{nobody, nobody, 10},
          {right(pointing), nobody, 15},
          {right(tap), nobody, 8},
          {right(pointing), nobody, 10},
          {nobody, nobody, 10}}},
        held("Shift (Scroll Mode)", "scroll", shaka),
        held("Spider-Man (Space)", "space", hanging),
        {"Fist -> Open Palm",
         "maximize",
         {{nobody, nobody, 10},
          {right(fist), nobody, 20},
          {right(spread), nobody, 10},
          {nobody, nobody, 10}}},
        modifier("ALT+CTRL+SHIFT", "modifier_alt_ctrl_shift", alt_ctrl_shift),
        modifier("ALT+CTRL", "modifier_alt_ctrl",
                 [] { return enter_ready().splay(Finger::index, -10); }),
        modifier("ALT+SHIFT", "modifier_alt_shift", spider_man),
        modifier("CTRL+SHIFT", "modifier_ctrl_shift",
                 [] { return HandBuilder().fingers({R}, kCurled).thumb_tip_on(5, 6, 0.5, 10); }),
        modifier("WIN", "modifier_win", win),
        modifier("ALT", "modifier_alt", alt_l),
        modifier("CTRL", "modifier_ctrl", v_sign),
        modifier("SHIFT", "modifier_shift", shaka),
    };
}

}  // namespace deliberate

using deliberate::gestures;

// A hand built in the display frame (1409x793) of a 640x360 camera, told as
// kelmtor-track tells it: normalised to the camera frame, unmirrored, and so
// of the other side.
inline nlohmann::json as_tracked(const LandmarkMap& display, bool shown_right) {
    nlohmann::json points = nlohmann::json::array();
    for (const auto& p : display)
        points.push_back({1.0 - (p.x + 0.5) / 1409.0, (p.y + 0.5) / 793.0, 0.0});
    return {{"label", shown_right ? "Left" : "Right"},
            {"score", 0.95},
            {"landmarks", points},
            {"world", points}};
}

// The performance as recorded hands, each landmark jittered (the same on every run).
inline nlohmann::json recorded(const DeliberateGesture& g) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> jitter(-1, 1);
    nlohmann::json results = nlohmann::json::array();
    int frame = 0;
    for (const Stretch& s : g.stretches) {
        for (int i = 0; i < s.frames; ++i, ++frame) {
            // To and fro over 300 pixels about where the hand is held.
            const double travel = std::fmod(g.sweep * frame, 600.0);
            const int shift =
                g.sweep > 0
                    ? static_cast<int>(std::lround(travel < 300 ? travel - 150 : 450 - travel))
                    : 0;
            nlohmann::json hands = nlohmann::json::array();
            for (const bool is_right : {true, false}) {
                const auto pose = is_right ? s.right() : s.left();
                if (!pose) continue;
                LandmarkMap lm = *pose;
                for (auto& p : lm) {
                    p.x += shift;
                    if (rng() % 2) p = {p.x + jitter(rng), p.y + jitter(rng)};
                }
                hands.push_back(as_tracked(lm, is_right));
            }
            results.push_back({{"file", "clip#" + std::to_string(frame)},
                               {"width", 640},
                               {"height", 360},
                               {"hands", hands}});
        }
    }
    return {{"results", results}};
}

}  // namespace kelmtor::test
