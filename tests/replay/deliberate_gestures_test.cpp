// Only deliberate gestures act: every gesture of the training checklist
// performed as the help describes still fires, and natural hand motion
// (signing, finger-spelling, a hand turning) next to never does.
#include <gtest/gtest.h>

#include "support/footage.h"
#include "support/gesture_actions.h"

namespace kelmtor {
namespace {

using namespace test;

class DeliberateGestures : public ::testing::TestWithParam<DeliberateGesture> {};

// The pose held, the hand steady, with the first-run settings: the gesture
// acts, and nothing else does but the clicker pinch the left hand's Win
// pose also shows.
TEST_P(DeliberateGestures, FireWhenPerformedAsTheHelpSays) {
    const DeliberateGesture& g = GetParam();
    const ActedReplay r = replay_performance(g);
    EXPECT_TRUE(performed(g, r)) << g.name;
    for (const auto& a : r.actions) {
        if (a.gesture == g.key) continue;
        EXPECT_TRUE(g.key == std::string("modifier_win") && a.gesture == "clicker_pinch")
            << g.name << " also fired " << a.gesture << " by " << a.rule;
    }
}

INSTANTIATE_TEST_SUITE_P(Checklist, DeliberateGestures, ::testing::ValuesIn(gestures()),
                         [](const auto& info) { return std::string(info.param.key); });

// The same performances made in a hurry: the hand sweeping across the
// picture while it shows the pose acts on nothing.
TEST(DeliberateGestures, APoseShownByAMovingHandActsOnNothing) {
    for (DeliberateGesture g : gestures()) {
        if (std::string(g.key).rfind("modifier_", 0) == 0) continue;  // the left hand's
        g.sweep = 25.0;  // display-frame pixels a frame: 3.7 hand sizes a second
        const ActedReplay r = replay_performance(g);
        for (const auto& a : r.actions)
            ADD_FAILURE() << g.name << " swept fired " << a.gesture << " by " << a.rule;
    }
}

// The shared footage of people signing before a webcam, of a hand
// finger-spelling and of a palm turning: with the first-run settings the
// actions they fire are counted against the footage's own length (the replay
// runs on the footage's clock, so the count is the same on any machine), at
// most one for each whole minute of it.
TEST(NaturalMotion, ActsAtMostOnceAMinute) {
    double seconds = 0.0;
    std::size_t actions = 0;
    for (const char* clip :
         {"webcam_asl_book.mkv", "webcam_asl_milk.mkv", "webcam_asl_bird.mkv",
          "webcam_asl_please.mkv", "tfjs_asl_hand.25fps.mp4", "mps_open_palm_640x360.mp4"}) {
        ReplayOptions options;
        options.files = {(testdata_dir() / "hands" / "video" / clip).string()};
        const ActedReplay r = replay_actions(options);
        seconds += r.summary.footage_seconds;
        actions += r.actions.size();
        for (const auto& a : r.actions)
            std::cout << clip << " frame " << a.frame << ": " << a.rule << "\n";
    }
    EXPECT_GT(seconds, 30.0);
    const auto allowed = static_cast<std::size_t>(seconds / 60.0);
    EXPECT_LE(actions, allowed) << actions << " actions in " << seconds << " s of footage";
}

}  // namespace
}  // namespace kelmtor
