// Real hands from the shared footage, checked against what a person sees in
// those pictures.
#include <gtest/gtest.h>

#include "gestures/gesture_recognizer.h"
#include "support/reference_hands.h"

namespace kelmtor {
namespace {

using test::ReferenceHand;

// The result keeps the order of the loaded list and is empty when no hand has that file name.
// Callers therefore assert the size before they index it.
std::vector<ReferenceHand> hands_of(const std::string& file) {
    std::vector<ReferenceHand> found;
    for (auto& h : test::load_reference_hands()) {
        if (h.file == "images/" + file) found.push_back(h);
    }
    return found;
}

TEST(RealHands, OpenHandsAreOpenPalms) {
    const GestureRecognizer g;
    const auto two = hands_of("tfjs_two_open_hands.jpg");  // one upright, one hanging
    // Two hands are required, so a missing one fails the test and does not just shorten the loop.
    ASSERT_EQ(two.size(), 2u);
    for (const auto& h : two) {
        EXPECT_TRUE(g.is_open_palm(h.landmarks));
        EXPECT_FALSE(g.is_fist(h.landmarks));
    }
    for (const char* file : {"mps_hlvideo_frame100.jpg", "mps_hlvideo_frame180.jpg"}) {
        const auto h = hands_of(file);
        // The assertion guards the h[0] below, and the file name in the message tells which
        // picture was missing.
        ASSERT_EQ(h.size(), 1u) << file;
        EXPECT_TRUE(g.is_open_palm(h[0].landmarks)) << file;
    }
}

// The four fingers are tested one by one besides the pose, so a failure can be traced to the
// finger measures or to the pose built on them.
TEST(RealHands, ThumbsUpHasOnlyTheThumbOut) {
    const GestureRecognizer g;
    const auto h = hands_of("mps_thumb_up.jpg");
    ASSERT_EQ(h.size(), 1u);
    const auto& lm = h[0].landmarks;
    EXPECT_TRUE(g.is_thumb_extended(lm));
    EXPECT_FALSE(g.is_index_extended(lm) || g.is_middle_extended(lm) || g.is_ring_extended(lm) ||
                 g.is_pinky_extended(lm));
    // The thumb-up hand is also the middle step of the Enter gesture.
    EXPECT_TRUE(g.is_enter_curled_pose(lm));
    // A hand lying on its side with the thumb up is the d-pad's "UP".
    EXPECT_EQ(g.get_dpad_direction(lm), "UP");
}

TEST(RealHands, FistsAreFists) {
    const GestureRecognizer g;
    // Several pictures are used because real fists differ in ways that a built hand does not.
    for (const char* file : {"tfjs_asl_frame000.jpg", "tfjs_asl_frame300.jpg",
                             "tfjs_asl_frame110.jpg", "mps_grvideo_frame050.jpg"}) {
        const auto h = hands_of(file);
        ASSERT_EQ(h.size(), 1u) << file;
        EXPECT_TRUE(g.is_fist(h[0].landmarks)) << file;
        EXPECT_FALSE(g.is_open_palm(h[0].landmarks)) << file;
    }
}

TEST(RealHands, OneFingerUp) {
    const GestureRecognizer g;
    const auto index_up = hands_of("tfjs_asl_frame162.jpg");
    ASSERT_EQ(index_up.size(), 1u);
    // The strict pointer and the pinky-only pose share one shape on different fingers, so each
    // gets its own picture.
    EXPECT_TRUE(g.is_strict_pointer(index_up[0].landmarks));
    const auto pinky_up = hands_of("tfjs_asl_frame070.jpg");
    ASSERT_EQ(pinky_up.size(), 1u);
    EXPECT_TRUE(g.is_pinky_only_extended(pinky_up[0].landmarks));
}

}  // namespace
}  // namespace kelmtor
