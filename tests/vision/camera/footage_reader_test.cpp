/*
 * Checks FootageReader::restart() by keeping the first three frames of a clip and comparing them
 * with what comes after each restart, on a used reader and on a fresh one.
 */
#include "vision/camera/footage_reader.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelmtor {
namespace {

// Size and type are compared first, because absdiff throws on pictures that do not match in them.
bool same(const cv::Mat& a, const cv::Mat& b) {
    if (a.size() != b.size() || a.type() != b.type()) return false;
    cv::Mat diff;
    cv::absdiff(a, b, diff);
    return cv::countNonZero(diff.reshape(1)) == 0;
}

// Starting again gives the clip from its first frame, each frame once:
// right after opening as well as part of the way through.
TEST(FootageReader, StartingAgainGivesEachFrameOnceFromTheFirst) {
    FootageReader clip(
        {std::string(KELMTOR_TESTDATA_DIR) + "/hands/video/mps_open_palm_640x360.mp4"});
    EXPECT_DOUBLE_EQ(clip.fps(), 25.0);
    std::vector<cv::Mat> first;
    for (int i = 0; i < 3; ++i) {
        // A new Mat each time round: push_back shares the pixels, so reusing one could let a later
        // frame overwrite a kept one.
        cv::Mat frame;
        ASSERT_TRUE(clip.next(frame));
        first.push_back(frame);
    }
    ASSERT_FALSE(same(first[0], first[2])) << "the clip moves";
    for (int round = 0; round < 2; ++round) {
        clip.restart();
        for (int i = 0; i < 3; ++i) {
            cv::Mat frame;
            ASSERT_TRUE(clip.next(frame));
            EXPECT_TRUE(same(frame, first[static_cast<std::size_t>(i)]))
                << "round " << round << ", frame " << i;
        }
    }

    FootageReader fresh(
        {std::string(KELMTOR_TESTDATA_DIR) + "/hands/video/mps_open_palm_640x360.mp4"});
    // Restarting before any read must neither skip nor repeat the first frame.
    fresh.restart();
    for (int i = 0; i < 3; ++i) {
        cv::Mat frame;
        ASSERT_TRUE(fresh.next(frame));
        EXPECT_TRUE(same(frame, first[static_cast<std::size_t>(i)])) << "frame " << i;
    }
}

}  // namespace
}  // namespace kelmtor
