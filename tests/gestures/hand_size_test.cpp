// Poses read the same whether the hand is near the camera or far from it:
// every length threshold grows and shrinks with the hand's own size.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>

#include "gestures/gesture_recognizer.h"
#include "gestures/shown_poses.h"
#include "support/reference_hands.h"

namespace kelmtor {
namespace {

// A real hand, its landmarks in display-frame pixels (not yet rounded).
struct RealHand {
    std::string name;
    std::array<std::array<double, 2>, 21> points;
};

// The hands of a reference file in the display frame the program would give
// them: the picture scaled to 1409 pixels across (a 1920x1080 screen).
// `every`: one frame in so many.
std::vector<RealHand> real_hands(const std::string& file, int every = 1) {
    std::ifstream in(test::testdata_dir() / "hands" / "reference" / file);
    const auto json = nlohmann::json::parse(in);
    std::vector<RealHand> hands;
    int n = 0;
    for (const auto& result : json.at("results")) {
        if (n++ % every != 0) continue;
        const double width = result.at("width").get<double>();
        const double height = result.at("height").get<double>();
        const double scale = 1409.0 / width;
        int i = 0;
        for (const auto& hand : result.at("hands")) {
            RealHand h{result.at("file").get<std::string>() + "#" + std::to_string(i++), {}};
            for (std::size_t p = 0; p < 21; ++p) {
                h.points[p] = {hand.at("landmarks")[p][0].get<double>() * width * scale,
                               hand.at("landmarks")[p][1].get<double>() * height * scale};
            }
            hands.push_back(h);
        }
    }
    return hands;
}

// The hand scaled about its wrist, then rounded to whole pixels as the
// tracker's maps are; `jitter` (from 0 to 1 per coordinate) moves where each
// point is rounded, as the tracker's own sub-pixel noise would.
LandmarkMap scaled(const RealHand& h, double s, const std::array<double, 42>* jitter = nullptr) {
    LandmarkMap lm;
    const auto& wrist = h.points[0];
    for (std::size_t p = 0; p < 21; ++p) {
        const double jx = jitter ? (*jitter)[2 * p] - 0.5 : 0.0;
        const double jy = jitter ? (*jitter)[2 * p + 1] - 0.5 : 0.0;
        lm[p] = {static_cast<int>(std::lround(wrist[0] + s * (h.points[p][0] - wrist[0]) + jx)),
                 static_cast<int>(std::lround(wrist[1] + s * (h.points[p][1] - wrist[1]) + jy))};
    }
    return lm;
}

// Everything the recogniser says about a hand: its static poses, the
// clicks (engaged and not) and the d-pad's direction.
std::set<std::string> reading(const LandmarkMap& lm) {
    const GestureRecognizer g;
    std::set<std::string> r = test::poses_of(lm);
    for (bool engaged : {false, true}) {
        const std::string e = engaged ? " engaged" : "";
        if (g.is_thumb_clicking(lm, engaged)) r.insert("left_click" + e);
        if (g.is_double_click_gesture(lm, engaged)) r.insert("double_click" + e);
        if (g.is_right_click_gesture(lm, engaged)) r.insert("right_click" + e);
    }
    if (g.is_thumb_index_clicking(lm)) r.insert("clicker_pinch");
    if (const auto dpad = g.get_dpad_direction(lm)) r.insert("dpad " + std::string(*dpad));
    return r;
}

std::string joined(const std::set<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return out.empty() ? "nothing" : out;
}

// What the recogniser says of a hand at one size, when whole pixels decide
// it: the same under eight other roundings of its points; nothing when a
// pixel either way changes it (a measure within a hair of its threshold).
std::optional<std::set<std::string>> decided_reading(const RealHand& h, double s) {
    const auto reading_at = reading(scaled(h, s));
    std::mt19937 rng(static_cast<unsigned>(s * 1000) + static_cast<unsigned>(h.name.size()));
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 8; ++i) {
        std::array<double, 42> jitter;
        for (auto& j : jitter) j = unit(rng);
        if (reading(scaled(h, s, &jitter)) != reading_at) return std::nullopt;
    }
    return reading_at;
}

// Real hands of the shared reference files (every picture's, and one frame
// in five of the finger-spelling video's) at their size in the display frame
// and scaled about the wrist from half to twice that: each reads the same at
// every size, wherever whole pixels decide the reading at both sizes. A hand
// nearly twice as far from the camera is the same hand.
TEST(HandSize, RealHandsReadTheSameFromHalfToTwiceTheirSize) {
    std::vector<RealHand> hands = real_hands("static_full.json");
    for (auto& h : real_hands("asl_sequence_full.json", 5)) hands.push_back(h);
    ASSERT_GT(hands.size(), 70u);
    int compared = 0, undecided = 0, changed = 0;
    std::map<std::string, int> seen;
    for (const auto& h : hands) {
        const auto at_size = decided_reading(h, 1.0);
        if (!at_size) {
            ++undecided;
            continue;
        }
        for (const auto& name : *at_size) ++seen[name];
        for (double s : {0.5, 0.6, 0.71, 0.85, 1.2, 1.41, 1.7, 2.0}) {
            ++compared;
            const auto at_scale = decided_reading(h, s);
            if (!at_scale) {
                ++undecided;
                continue;
            }
            if (*at_scale != *at_size) ++changed;
            EXPECT_EQ(joined(*at_scale), joined(*at_size))
                << h.name << " scaled " << s << " (hand size "
                << GestureRecognizer::hand_size(scaled(h, s)) << " px)";
        }
    }
    std::printf("%zu hands, %d readings at other sizes, %d undecided by a pixel, %d changed\n",
                hands.size(), compared, undecided, changed);
    EXPECT_EQ(changed, 0);
    EXPECT_LT(undecided, compared / 10) << "whole pixels decide nearly every reading";
    // The table holds poses, touches and directions to keep, not only open hands and fists.
    EXPECT_GE(seen.size(), 8u);
}

// At the reference hand size every length threshold is the figure of the
// pose tables; at twice the size, twice the figure.
TEST(HandSize, ThresholdsAreTheTablesFiguresAtTheReferenceHand) {
    // A palm 160 px long and 120 px wide: a hand size of exactly 200.
    LandmarkMap lm{};
    lm[0] = {500, 700};
    lm[9] = {500, 540};
    lm[5] = {440, 540};
    lm[17] = {560, 540};
    EXPECT_DOUBLE_EQ(GestureRecognizer::hand_size(lm), 200.0);
    EXPECT_DOUBLE_EQ(GestureRecognizer::scaled(lm, 50.0), 50.0);
    for (auto& p : lm) p = {2 * p.x, 2 * p.y};
    EXPECT_DOUBLE_EQ(GestureRecognizer::scaled(lm, 50.0), 100.0);
}

}  // namespace
}  // namespace kelmtor
