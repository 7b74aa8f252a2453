// The body-pose model behind the person check.
#include "vision/inference/pose_model.h"

#include <gtest/gtest.h>

#include "support/footage.h"

namespace kelmtor {
namespace {

TEST(PoseModel, FindsThePersonAndFollowsThem) {
    PoseModel model;
    const cv::Mat person = test::load_rgb("images/mps_grvideo_frame010.jpg");
    const PoseResults first = model.process(person);
    ASSERT_TRUE(first.pose_landmarks.has_value());
    EXPECT_EQ(first.pose_landmarks->size(), 33u);
    // The nose lies in the upper half of the picture, near its middle.
    EXPECT_NEAR((*first.pose_landmarks)[0].x, 0.46, 0.1);
    EXPECT_LT((*first.pose_landmarks)[0].y, 0.6);
    // The same model object gets the picture again, because the count below covers both calls: a
    // second detector run would make it 2.
    EXPECT_TRUE(model.process(person).pose_landmarks.has_value());
    EXPECT_EQ(model.detector_runs(), 1) << "the second frame follows the person";
}

TEST(PoseModel, NoPersonInAnEmptyScene) {
    PoseModel model;
    cv::Mat wall(720, 1280, CV_8UC3, cv::Scalar(180, 170, 160));
    cv::Mat grain(720, 1280, CV_8UC3);
    // The fixed seed gives the same grain on each run. The matrix is unsigned, so negative noise
    // is clipped to 0 and the grain can only brighten the wall.
    cv::RNG(3).fill(grain, cv::RNG::NORMAL, 0, 6);
    wall += grain;
    EXPECT_FALSE(model.process(wall).pose_landmarks.has_value());
    EXPECT_FALSE(
        model.process(test::load_rgb("images/tfjs_two_open_hands.jpg")).pose_landmarks.has_value());
    // Reading the count just before the black picture leaves out whatever the two earlier pictures
    // added to it.
    const long runs = model.detector_runs();
    EXPECT_FALSE(
        model.process(cv::Mat(360, 640, CV_8UC3, cv::Scalar(0, 0, 0))).pose_landmarks.has_value());
    EXPECT_EQ(model.detector_runs(), runs) << "a black picture runs no model";
}

}  // namespace
}  // namespace kelmtor
