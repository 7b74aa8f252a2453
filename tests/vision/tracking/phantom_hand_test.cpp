// No phantom hands: pictures without a hand give none, cheaply where there is
// nothing at all to look at, while a real hand in a dark room is still found.
#include <gtest/gtest.h>

#include <algorithm>
#include <opencv2/core.hpp>

#include "support/footage.h"
#include "vision/inference/hands_model.h"
#include "vision/scene/scene_content.h"

namespace kelmtor {
namespace {

HandsModel make_model(int complexity) {
    return HandsModel({.max_num_hands = 2,
                       .model_complexity = complexity,
                       .min_detection_confidence = 0.6f,
                       .min_tracking_confidence = 0.6f});
}

cv::Mat noise_picture(int seed) {
    cv::Mat noise(360, 640, CV_8UC3);
    cv::RNG rng(seed);
    rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
    return noise;
}

class NoPhantoms : public ::testing::TestWithParam<int> {};

TEST_P(NoPhantoms, EmptyPicturesGiveNoHandWithoutRunningTheDetector) {
    HandsModel model = make_model(GetParam());
    const cv::Mat black(360, 640, CV_8UC3, cv::Scalar(0, 0, 0));
    const cv::Mat grey(360, 640, CV_8UC3, cv::Scalar(128, 128, 128));
    const cv::Mat skin(360, 640, CV_8UC3, cv::Scalar(224, 172, 140));
    for (const cv::Mat& picture : {black, grey, skin}) {
        for (int frame = 0; frame < 5; ++frame) EXPECT_TRUE(model.process(picture).empty());
    }
    EXPECT_EQ(model.detector_runs(), 0);
}

TEST_P(NoPhantoms, NoiseGivesNoHand) {
    HandsModel model = make_model(GetParam());
    for (int seed = 1; seed <= 5; ++seed)
        EXPECT_TRUE(model.process(noise_picture(seed)).empty()) << seed;
    // Noise in one moving patch of an otherwise black (motion-masked) picture.
    cv::Mat masked(360, 640, CV_8UC3, cv::Scalar(0, 0, 0));
    noise_picture(9)(cv::Rect(200, 100, 200, 150)).copyTo(masked(cv::Rect(200, 100, 200, 150)));
    EXPECT_TRUE(model.process(masked).empty());
}

TEST_P(NoPhantoms, AHandInADarkRoomIsStillFound) {
    HandsModel model = make_model(GetParam());
    for (const char* file : {"images/mps_thumb_up.jpg", "images/tfjs_asl_frame162.jpg"}) {
        cv::Mat dark;
        test::load_rgb(file).convertTo(dark, CV_8UC3, 0.2);  // dimmed to a fifth
        ASSERT_TRUE(has_visible_content(dark));
        model.reset();
        EXPECT_EQ(model.process(dark).size(), 1u) << file;
    }
}

// New hands are looked for only in the search area (by the palm's centre),
// and read from the whole picture: a hand found there is the hand found
// without an area, to the last digit.
TEST_P(NoPhantoms, NewHandsAreLookedForOnlyInTheSearchArea) {
    HandsModel model = make_model(GetParam());
    const cv::Mat picture = test::load_rgb("images/mps_thumb_up.jpg");  // 640x521
    const HandResults anywhere = model.process(picture);
    ASSERT_EQ(anywhere.size(), 1u);
    float min_x = 1, max_x = 0, min_y = 1, max_y = 0;
    for (const auto& p : anywhere.multi_hand_landmarks[0]) {
        min_x = std::min(min_x, p.x), max_x = std::max(max_x, p.x);
        min_y = std::min(min_y, p.y), max_y = std::max(max_y, p.y);
    }
    const cv::Rect hand(static_cast<int>(min_x * 640), static_cast<int>(min_y * 521),
                        static_cast<int>((max_x - min_x) * 640),
                        static_cast<int>((max_y - min_y) * 521));

    model.reset();
    const long runs = model.detector_runs();
    EXPECT_TRUE(model.process(picture, cv::Rect()).empty()) << "nowhere";
    EXPECT_EQ(model.detector_runs(), runs) << "nowhere costs no search";
    const cv::Rect elsewhere = hand.x > 320 ? cv::Rect(0, 0, hand.x - 20, 521)
                                            : cv::Rect(hand.br().x + 20, 0, 600 - hand.br().x, 521);
    EXPECT_TRUE(model.process(picture, elsewhere).empty()) << "a moving region beside the hand";

    // A region about the palm (the wrist and the fingers' base knuckles) that
    // cuts off the fingers.
    cv::Point2f palm(0, 0);
    for (int i : {0, 5, 9, 13, 17}) {
        palm.x += anywhere.multi_hand_landmarks[0][i].x * 640 / 5;
        palm.y += anywhere.multi_hand_landmarks[0][i].y * 521 / 5;
    }
    const cv::Rect about_palm(static_cast<int>(palm.x) - 60, static_cast<int>(palm.y) - 60, 120,
                              120);
    ASSERT_LT(about_palm.area(), hand.area() / 2);
    const HandResults found = model.process(picture, about_palm);
    ASSERT_EQ(found.size(), 1u);
    for (int i = 0; i < 21; ++i) {
        EXPECT_EQ(found.multi_hand_landmarks[0][i].x, anywhere.multi_hand_landmarks[0][i].x) << i;
        EXPECT_EQ(found.multi_hand_landmarks[0][i].y, anywhere.multi_hand_landmarks[0][i].y) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Complexity, NoPhantoms, ::testing::Values(0, 1));

TEST(SceneContent, TellsEmptyFromFaint) {
    EXPECT_FALSE(has_visible_content(cv::Mat(360, 640, CV_8UC3, cv::Scalar(0, 0, 0))));
    EXPECT_FALSE(has_visible_content(cv::Mat(360, 640, CV_8UC3, cv::Scalar(40, 200, 90))));
    EXPECT_FALSE(has_visible_content(cv::Mat()));
    cv::Mat faint(360, 640, CV_8UC3, cv::Scalar(0, 0, 0));
    cv::rectangle(faint, cv::Rect(250, 100, 120, 160), cv::Scalar(25, 20, 18), cv::FILLED);
    EXPECT_TRUE(has_visible_content(faint));
}

}  // namespace
}  // namespace kelmtor
