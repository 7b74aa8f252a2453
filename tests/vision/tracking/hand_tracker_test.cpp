#include "vision/tracking/hand_tracker.h"

#include <gtest/gtest.h>

#include <deque>

namespace kelmtor {
namespace {

HandLandmarks hand_at(float x, float y) {
    HandLandmarks h;
    for (int i = 0; i < 21; ++i) h[i] = {x + 0.01f * i, y + 0.005f * i, 0.1f * i};
    return h;
}

HandResults results_of(std::initializer_list<HandLandmarks> hands) {
    HandResults r;
    for (const auto& h : hands) {
        r.multi_hand_landmarks.push_back(h);
        r.multi_handedness.push_back({Classification{0, 0.9f, "Left"}});
        r.multi_hand_world_landmarks.push_back(h);
    }
    return r;
}

TEST(LandmarkSmoother, FirstFrameUnchangedThenTwentyPercent) {
    LandmarkSmoother s;
    HandResults first = results_of({hand_at(0.3f, 0.3f)});
    s.apply(first);
    EXPECT_FLOAT_EQ(first.multi_hand_landmarks[0][4].x, hand_at(0.3f, 0.3f)[4].x);
    ASSERT_EQ(s.prev_landmarks().size(), 1u);
    // Wrist moved by (0.1, 0.1): squared distance 0.02, no large jump.
    HandResults second = results_of({hand_at(0.4f, 0.4f)});
    s.apply(second);
    for (int j : {0, 7, 20}) {
        EXPECT_NEAR(second.multi_hand_landmarks[0][j].x, hand_at(0.3f, 0.3f)[j].x + 0.2f * 0.1f,
                    1e-6);
        EXPECT_NEAR(second.multi_hand_landmarks[0][j].y, hand_at(0.3f, 0.3f)[j].y + 0.2f * 0.1f,
                    1e-6);
        EXPECT_NEAR(second.multi_hand_landmarks[0][j].z, hand_at(0.3f, 0.3f)[j].z, 1e-6);
        // The model's own landmarks stay beside the smoothed ones.
        EXPECT_FLOAT_EQ(second.multi_hand_raw_landmarks[0][j].x, hand_at(0.4f, 0.4f)[j].x);
        EXPECT_FLOAT_EQ(second.multi_hand_raw_landmarks[0][j].y, hand_at(0.4f, 0.4f)[j].y);
    }
}

TEST(LandmarkSmoother, LargeJumpFollowsEightyPercent) {
    LandmarkSmoother s;
    HandResults a = results_of({hand_at(0.2f, 0.2f)});
    s.apply(a);
    HandResults b = results_of({hand_at(0.5f, 0.4f)});  // (0.3, 0.2): squared 0.13
    s.apply(b);
    EXPECT_NEAR(b.multi_hand_landmarks[0][0].x, 0.2f + 0.8f * 0.3f, 1e-6);
    EXPECT_NEAR(b.multi_hand_landmarks[0][0].y, 0.2f + 0.8f * 0.2f, 1e-6);
}

TEST(LandmarkSmoother, FrameWithoutHandsAndFewerHandsForget) {
    LandmarkSmoother s;
    HandResults two = results_of({hand_at(0.2f, 0.2f), hand_at(0.6f, 0.2f)});
    s.apply(two);
    EXPECT_EQ(s.prev_landmarks().size(), 2u);
    HandResults one = results_of({hand_at(0.21f, 0.2f)});
    s.apply(one);
    EXPECT_EQ(s.prev_landmarks().size(), 1u);  // index 1 dropped, index 0 kept
    EXPECT_NEAR(one.multi_hand_landmarks[0][0].x, 0.2f + 0.2f * 0.01f, 1e-6);
    HandResults none;
    s.apply(none);
    EXPECT_TRUE(s.prev_landmarks().empty());
    HandResults again = results_of({hand_at(0.7f, 0.7f)});
    s.apply(again);
    EXPECT_FLOAT_EQ(again.multi_hand_landmarks[0][0].x, 0.7f) << "a new hand is taken as it is";
}

// Position, not handedness, keys the history: two hands that swap places are
// smoothed against each other's history, with the jump weight when far apart.
TEST(LandmarkSmoother, HistoryFollowsListPosition) {
    LandmarkSmoother s;
    HandResults a = results_of({hand_at(0.1f, 0.5f), hand_at(0.8f, 0.5f)});
    s.apply(a);
    HandResults swapped = results_of({hand_at(0.8f, 0.5f), hand_at(0.1f, 0.5f)});
    s.apply(swapped);
    EXPECT_NEAR(swapped.multi_hand_landmarks[0][0].x, 0.1f + 0.8f * 0.7f, 1e-6);
}

// A stand-in model that plays back scripted results and records its life.
struct Script {
    std::deque<HandResults> frames;
    std::vector<std::string> events;
};

class ScriptedModel : public HandModel {
  public:
    ScriptedModel(Script& script, int max_hands) : script_(script) {
        script_.events.push_back("build " + std::to_string(max_hands));
    }
    ~ScriptedModel() override { script_.events.push_back("close"); }
    HandResults process(const cv::Mat&, const SearchArea&) override {
        if (script_.frames.empty()) return {};
        HandResults r = script_.frames.front();
        script_.frames.pop_front();
        return r;
    }

  private:
    Script& script_;
};

// The model is built on first use and once: not by the constructor, not again
// for the same number of hands; a change of number closes the old model at
// once and builds the new one when it is next needed.
TEST(HandTracker, BuildsTheModelOnFirstUseAndOnlyAgainForAnotherNumberOfHands) {
    Script script;
    HandTracker tracker(1, 0.6f, 0.6f, [&](const HandsOptions& o) {
        return std::make_unique<ScriptedModel>(script, o.max_num_hands);
    });
    tracker.set_mode(false);
    EXPECT_TRUE(script.events.empty()) << "nothing built before it is needed";
    script.frames.push_back(results_of({hand_at(0.3f, 0.3f)}));
    tracker.process(cv::Mat());
    tracker.load();
    tracker.set_mode(false);
    EXPECT_FALSE(tracker.has_prev_landmarks());
    tracker.process(cv::Mat());
    EXPECT_EQ(script.events, (std::vector<std::string>{"build 1"}));

    script.frames.push_back(results_of({hand_at(0.3f, 0.3f)}));
    tracker.process(cv::Mat());
    EXPECT_TRUE(tracker.has_prev_landmarks());
    tracker.set_mode(true);
    EXPECT_FALSE(tracker.has_prev_landmarks());
    EXPECT_EQ(tracker.max_num_hands(), 2);
    EXPECT_EQ(script.events, (std::vector<std::string>{"build 1", "close"}));
    tracker.load();
    tracker.process(cv::Mat());
    EXPECT_EQ(script.events, (std::vector<std::string>{"build 1", "close", "build 2"}));
}

// A model that cannot be built is reported by `load` and by every later use.
TEST(HandTracker, AFailedBuildIsThrownAndTriedAgain) {
    int attempts = 0;
    HandTracker tracker(1, 0.6f, 0.6f, [&](const HandsOptions&) -> std::unique_ptr<HandModel> {
        ++attempts;
        throw std::runtime_error("no model file");
    });
    EXPECT_THROW(tracker.load(), std::runtime_error);
    EXPECT_THROW(tracker.process(cv::Mat()), std::runtime_error);
    EXPECT_EQ(attempts, 2);
}

TEST(HandTracker, ExtractLandmarksTruncatesTowardsZero) {
    HandLandmarks h{};
    h[0] = {0.5f, 0.25f, 0};
    h[1] = {-0.01f, 1.2f, 0};
    h[2] = {0.999f, -0.001f, 0};
    const LandmarkMap m = HandTracker::extract_landmarks(h, 640, 360);
    EXPECT_EQ(m[0], (LandmarkPoint{320, 90}));
    EXPECT_EQ(m[1], (LandmarkPoint{-6, 432}));
    EXPECT_EQ(m[2], (LandmarkPoint{639, 0}));
}

TEST(HandTracker, DrawsTheSkeletonTheExtraSegmentAndTwentyOneDots) {
    cv::Mat image(400, 400, CV_8UC3, cv::Scalar(0, 0, 0));
    HandLandmarks h{};
    for (int i = 0; i < 21; ++i) h[i] = {0.1f + 0.04f * i, 0.5f + ((i % 2) ? 0.2f : -0.2f), 0};
    HandTracker::draw_landmarks(image, h);
    const auto white = [&](float x, float y) {
        const cv::Vec3b p =
            image.at<cv::Vec3b>(static_cast<int>(y * 400), static_cast<int>(x * 400));
        return p == cv::Vec3b(255, 255, 255);
    };
    for (int i = 0; i < 21; ++i) EXPECT_TRUE(white(h[i].x, h[i].y)) << "dot " << i;
    // Midpoint of the extra segment 1-5 and of a connection (0-17).
    EXPECT_TRUE(white((h[1].x + h[5].x) / 2, (h[1].y + h[5].y) / 2));
    EXPECT_TRUE(white((h[0].x + h[17].x) / 2, (h[0].y + h[17].y) / 2));
}

}  // namespace
}  // namespace kelmtor
