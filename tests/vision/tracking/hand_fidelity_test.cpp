// The hand engine against the reference output of the same models, run the
// same way, on the shared footage.
#include <gtest/gtest.h>

#include <opencv2/videoio.hpp>

#include "support/footage.h"
#include "vision/inference/hands_model.h"

namespace kelmtor {
namespace {

using namespace test;

// Runs the hand model on still pictures and on a video and compares its output with stored JSON
// from a reference run. The still test, run for complexity 0 and 1, resets the model before each
// picture, pairs hands by wrist distance and pools the landmark errors of all pictures before
// judging percentiles. The video test keeps one model for the whole clip, because tracking builds
// on earlier frames, and checks each frame as well as the pooled error.
class StaticFidelity : public ::testing::TestWithParam<int> {};

TEST_P(StaticFidelity, SameHandsLabelsAndLandmarksAsTheReference) {
    const int complexity = GetParam();
    const auto reference =
        load_json(complexity == 1 ? "reference/static_full.json" : "reference/static_lite.json");
    HandsModel model({.max_num_hands = 2,
                      .model_complexity = complexity,
                      .min_detection_confidence = 0.5f,
                      .min_tracking_confidence = 0.5f});
    std::vector<double> all;
    for (const auto& r : reference.at("results")) {
        const std::string file = r.at("file");
        const cv::Mat rgb = load_rgb(file);
        // Without the reset, hands followed from the previous picture could carry over into this
        // unrelated one.
        model.reset();
        const HandResults hands = model.process(rgb);
        // Fatal, because the matching below indexes the found hands: with equal counts, a
        // reference hand has at least one candidate, so the starting index 0 is valid.
        ASSERT_EQ(hands.size(), r.at("hands").size()) << file;
        for (const auto& ref : r.at("hands")) {
            // Match each reference hand to the nearest found hand by its wrist.
            std::size_t best = 0;
            double best_d = 1e9;
            for (std::size_t k = 0; k < hands.size(); ++k) {
                const double d = landmark_distances(hands.multi_hand_landmarks[k],
                                                    ref.at("landmarks"), rgb.cols, rgb.rows)[0];
                if (d < best_d) best_d = d, best = k;
            }
            EXPECT_EQ(hands.multi_handedness[best].front().label,
                      ref.at("label").get<std::string>())
                << file;
            EXPECT_NEAR(hands.multi_handedness[best].front().score, ref.at("score").get<double>(),
                        0.02)
                << file;
            const auto d = landmark_distances(hands.multi_hand_landmarks[best], ref.at("landmarks"),
                                              rgb.cols, rgb.rows);
            all.insert(all.end(), d.begin(), d.end());
        }
    }
    // Percentiles over the pooled distances let a few landmarks stray: about 5% may exceed 8, but
    // half must lie within 2.
    EXPECT_LE(percentile(all, 0.5), 2.0);
    EXPECT_LE(percentile(all, 0.95), 8.0);
}

INSTANTIATE_TEST_SUITE_P(Complexity, StaticFidelity, ::testing::Values(0, 1));

// Tracking mode over the finger-spelling video: close to the reference run of
// the same models, every frame within the published tolerance of the
// published landmarks, and the palm detector run only to find the hand.
TEST(TrackingFidelity, FingerSpellingVideo) {
    const auto expected = load_json("expected/tfjs_asl_hand.full.json");
    const auto reference = load_json("reference/asl_sequence_full.json").at("results");
    HandsModel model({.max_num_hands = 1,
                      .model_complexity = 1,
                      .min_detection_confidence = 0.5f,
                      .min_tracking_confidence = 0.5f});
    cv::VideoCapture video((testdata_dir() / "hands/video/tfjs_asl_hand.25fps.mp4").string());
    ASSERT_TRUE(video.isOpened());
    cv::Mat bgr, rgb;
    std::vector<double> to_reference;
    int frame = 0;
    for (; video.read(bgr); ++frame) {
        // OpenCV decodes video frames to BGR, while the model is given RGB here as in the still
        // test.
        cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
        const HandResults hands = model.process(rgb);
        ASSERT_EQ(hands.size(), 1u) << "frame " << frame;
        const auto& lm = hands.multi_hand_landmarks[0];
        double worst = 0;
        for (int i = 0; i < 21; ++i) {
            // The model's landmarks are fractions of the picture and the expected ones are pixels,
            // so x and y are scaled first: at a width of 640, x = 0.5 becomes 320.
            worst = std::max(worst,
                             std::hypot(lm[i].x * rgb.cols - expected[frame][i][0].get<double>(),
                                        lm[i].y * rgb.rows - expected[frame][i][1].get<double>()));
        }
        EXPECT_LE(worst, 26.0) << "frame " << frame;
        const auto d = landmark_distances(lm, reference[frame].at("hands")[0].at("landmarks"),
                                          rgb.cols, rgb.rows);
        to_reference.insert(to_reference.end(), d.begin(), d.end());
    }
    // The loop also ends if decoding stops early, so this count shows that the whole clip was
    // compared.
    EXPECT_EQ(frame, 325);
    EXPECT_LE(percentile(to_reference, 0.5), 1.0);
    EXPECT_LE(percentile(to_reference, 0.95), 3.0);
    EXPECT_LE(model.detector_runs(), 3) << "the hand is followed, not searched for on every frame";
}

}  // namespace
}  // namespace kelmtor
