/*
 * Drives a PersonValidator with a scripted model and a fake clock, so that its throttle and its
 * idle limit are reached without waiting in real time. In most tests the model is built and run on
 * a worker thread, so they poll with eventually before they go on. Script is the state shared by
 * both sides: the test sets its flags, and the model obeys them and counts its frames. Whatever a
 * model or factory refers to is declared before the validator, so that it outlives the worker. The
 * last test uses the real pose model.
 */
#include "vision/scene/person_validator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/fake_clock.h"
#include "support/footage.h"

namespace kelmtor {
namespace {

// Polls for about five seconds of real time at most, then reports the condition as it stands. The
// condition is evaluated once more after it first holds, so it must stay true and not merely
// flicker.
bool eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 1000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done();
}

// A stand-in pose model: answers from a script, and can be held mid-frame.
struct Script {
    // The fields are atomic because the test thread changes them while the worker reads them.
    std::atomic<bool> person{true};
    std::atomic<bool> hold{false};
    std::atomic<int> frames{0};
    std::atomic<bool> fail{false};
    // Set before the model waits on hold, whereas frames is counted after the wait. It is
    // therefore the sign that a held frame has reached the model.
    std::atomic<bool> entered{false};
};

class ScriptedPerson : public PersonModel {
  public:
    explicit ScriptedPerson(Script& s) : s_(s) {}
    bool person_in(const cv::Mat&) override {
        s_.entered = true;
        while (s_.hold) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Counted before a scripted failure is thrown, so a failed frame counts as well.
        ++s_.frames;
        if (s_.fail) throw std::runtime_error("inference failed");
        return s_.person;
    }

  private:
    Script& s_;
};

// The scripted model never looks at the pixels, so one tiny picture serves for all its requests.
const cv::Mat kFrame(36, 64, CV_8UC3, cv::Scalar(10, 20, 30));

TEST(PersonValidator, ThrottlesAndDropsRequestsWhileAFrameIsInWork) {
    Script s;
    test::FakeClock clock;
    PersonValidator v([&] { return std::make_unique<ScriptedPerson>(s); }, clock);
    ASSERT_TRUE(eventually([&] { return v.is_available(); }));
    EXPECT_EQ(v.get_result(), PersonValidator::kReady);
    v.request_validation(kFrame);
    // Both conditions are needed: frames rises while the model is still running, and a request
    // made before processing ends would be dropped.
    ASSERT_TRUE(eventually([&] { return s.frames == 1 && !v.processing(); }));
    clock.advance(0.3);
    v.request_validation(kFrame);  // 0.3 s after the last: ignored
    clock.advance(0.3);
    // Must be set before the request, or the worker could finish the frame before the test sees it
    // in work.
    s.hold = true;
    v.request_validation(kFrame);  // 0.6 s: accepted, held in work
    ASSERT_TRUE(eventually([&] { return v.processing(); }));
    clock.advance(0.6);
    v.request_validation(kFrame);  // still in work: dropped, time not updated
    s.hold = false;
    ASSERT_TRUE(eventually([&] { return s.frames == 2 && !v.processing(); }));
    // The clock stands at 1.2 s and the last accepted request came at 0.6 s. Had the dropped one
    // also counted, no time would have passed and this one would be ignored.
    v.request_validation(kFrame);  // accepted at once: 0.6 s since the last accepted one
    ASSERT_TRUE(eventually([&] { return s.frames == 3; }));
}

// Unused for 10 s, the model goes (its memory with it); the next frame builds
// it again, once, and is answered as before.
TEST(PersonValidator, AnIdleModelGoesAndTheNextFrameBuildsItAgainOnce) {
    Script s;
    std::atomic<int> alive{0};
    // Keeps alive equal to the number of models in existence, so that a test can see when the
    // validator lets one go.
    struct Counted : ScriptedPerson {
        Counted(Script& s, std::atomic<int>& alive) : ScriptedPerson(s), alive_(alive) { ++alive_; }
        ~Counted() override { --alive_; }
        std::atomic<int>& alive_;
    };
    test::FakeClock clock;
    PersonValidator v([&] { return std::make_unique<Counted>(s, alive); }, clock);
    ASSERT_TRUE(eventually([&] { return v.is_available(); }));
    v.request_validation(kFrame);
    ASSERT_TRUE(eventually([&] { return s.frames == 1 && !v.processing(); }));
    clock.advance(9.0);
    v.rest();  // not yet
    // Gives the worker real time in which it could wrongly drop the model; without the pause, the
    // check could pass before the worker had acted.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(alive, 1);
    // 9.0 + 1.5 = 10.5 s since the last frame, past the limit of 10.
    clock.advance(1.5);
    v.rest();
    ASSERT_TRUE(eventually([&] { return alive == 0; })) << "10 s unused: gone";
    v.rest();  // nothing left to let go
    EXPECT_EQ(v.models_built(), 1);
    s.person = false;
    v.request_validation(kFrame);
    ASSERT_TRUE(eventually([&] { return s.frames == 2 && !v.processing(); }));
    EXPECT_EQ(v.models_built(), 2);
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(v.get_result(), "") << "answered by the model built again";
    clock.advance(0.6);
    v.request_validation(kFrame);
    ASSERT_TRUE(eventually([&] { return s.frames == 3 && !v.processing(); }));
    EXPECT_EQ(v.models_built(), 2) << "built once";
}

TEST(PersonValidator, TextFollowsThePersonAndFailures) {
    Script s;
    test::FakeClock clock;
    PersonValidator v([&] { return std::make_unique<ScriptedPerson>(s); }, clock);
    ASSERT_TRUE(eventually([&] { return v.is_available(); }));
    v.request_validation(kFrame);
    // Waits on the text and not on the frame count, because the model counts its frame before the
    // validator can store the answer.
    EXPECT_TRUE(eventually([&] { return v.get_result() == PersonValidator::kPalmHint; }));
    EXPECT_TRUE(v.person_detected());
    s.person = false;
    clock.advance(1);
    v.request_validation(kFrame);
    EXPECT_TRUE(eventually([&] { return v.get_result().empty(); }));
    s.fail = true;
    clock.advance(1);
    v.request_validation(kFrame);
    EXPECT_TRUE(eventually([&] { return v.get_result() == PersonValidator::kProcessingError; }));
}

TEST(PersonValidator, BeforeTheModelIsBuiltRequestsAreIgnored) {
    std::atomic<bool> release{false};
    Script s;
    test::FakeClock clock;
    // The factory blocks until release is set. The constructor returns meanwhile, which makes the
    // initializing text observable.
    PersonValidator v(
        [&] {
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return std::make_unique<ScriptedPerson>(s);
        },
        clock);
    EXPECT_EQ(v.get_result(), PersonValidator::kInitializing);
    v.request_validation(kFrame);
    release = true;
    ASSERT_TRUE(eventually([&] { return v.is_available(); }));
    // An ignored request leaves nothing to wait for, so the test allows 50 ms in which a request
    // kept for later would show up as a frame.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(s.frames, 0);
}

TEST(PersonValidator, AModelThatFailsToBuildLeavesTheErrorAndAnIdleValidator) {
    test::FakeClock clock;
    PersonValidator v(
        []() -> std::unique_ptr<PersonModel> { throw std::runtime_error("no model file"); }, clock);
    // The text of the factory's exception is appended to a fixed prefix.
    EXPECT_TRUE(
        eventually([&] { return v.get_result() == "Person check failed: no model file"; }));
    v.request_validation(kFrame);
    EXPECT_FALSE(v.is_available());
    // Shutting down must also work when no model was ever built.
    v.shutdown();
}

TEST(PersonValidator, ShutdownWaitsForTheFrameInWorkBeforeClosingTheModel) {
    Script s;
    test::FakeClock clock;
    auto v = std::make_unique<PersonValidator>([&] { return std::make_unique<ScriptedPerson>(s); },
                                               clock);
    ASSERT_TRUE(eventually([&] { return v->is_available(); }));
    s.hold = true;
    v->request_validation(kFrame);
    // Waiting for frames would never succeed here, since it stays 0 while the model is held.
    ASSERT_TRUE(eventually([&] { return s.entered.load(); }));
    // Destroying the validator blocks this thread until the frame is done, so another thread has
    // to end the hold. Otherwise the test would hang.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        s.hold = false;
    });
    v.reset();  // joins: the model is used until the frame is done, then closed
    releaser.join();
    EXPECT_EQ(s.frames, 1);
}

// On the calling thread (a replay on simulated time): each request is
// answered before it returns, with the same throttle, and an idle model goes
// at once when asked to rest.
TEST(PersonValidator, OnTheCallingThreadEachRequestIsAnsweredBeforeItReturns) {
    Script s;
    std::atomic<int> alive{0};
    struct Counted : ScriptedPerson {
        Counted(Script& s, std::atomic<int>& alive) : ScriptedPerson(s), alive_(alive) { ++alive_; }
        ~Counted() override { --alive_; }
        std::atomic<int>& alive_;
    };
    test::FakeClock clock;
    // With no worker there is nothing to poll for, and each check below directly follows its call.
    PersonValidator v([&] { return std::make_unique<Counted>(s, alive); }, clock,
                      PersonValidator::Threading::calling_thread);
    ASSERT_TRUE(v.is_available()) << "built before the constructor returns";
    v.request_validation(kFrame);
    EXPECT_EQ(s.frames, 1);
    EXPECT_EQ(v.get_result(), PersonValidator::kPalmHint);
    EXPECT_FALSE(v.processing());
    clock.advance(0.3);
    EXPECT_FALSE(v.takes_requests());
    v.request_validation(kFrame);
    EXPECT_EQ(s.frames, 1) << "0.3 s after the last: ignored";
    s.person = false;
    clock.advance(0.3);
    v.request_validation(kFrame);
    EXPECT_EQ(s.frames, 2);
    EXPECT_EQ(v.get_result(), "");
    // Puts the clock 10.5 s after the last accepted request. The same gap satisfies the throttle
    // for the request after rest, which builds the second model within the call.
    clock.advance(10.5);
    v.rest();
    EXPECT_EQ(alive, 0);
    v.request_validation(kFrame);
    EXPECT_EQ(s.frames, 3);
    EXPECT_EQ(v.models_built(), 2);
    // The count carries on across both models and leaves out the request ignored at 0.3 s.
    EXPECT_EQ(v.frames_checked(), 3);
}

// The real body-pose model on webcam-like frames.
TEST(PersonValidator, RealFrames) {
    test::FakeClock clock;
    PersonValidator v(PersonValidator::pose_model_factory(), clock);
    ASSERT_TRUE(eventually([&] { return v.is_available(); }));
    cv::Mat bgr;
    // The validator is given BGR frames, while load_rgb returns RGB.
    cv::cvtColor(test::load_rgb("images/mps_grvideo_frame010.jpg"), bgr, cv::COLOR_RGB2BGR);
    v.request_validation(bgr);
    EXPECT_TRUE(eventually([&] { return v.get_result() == PersonValidator::kPalmHint; }))
        << v.get_result();
    cv::Mat wall(720, 1280, CV_8UC3, cv::Scalar(160, 170, 180));
    cv::Mat grain(720, 1280, CV_8UC3);
    // A fixed seed keeps the grain the same on each run.
    cv::RNG(5).fill(grain, cv::RNG::NORMAL, 0, 6);
    wall += grain;
    clock.advance(1);
    v.request_validation(wall);
    EXPECT_TRUE(eventually([&] { return v.get_result().empty(); })) << v.get_result();
}

}  // namespace
}  // namespace kelmtor
