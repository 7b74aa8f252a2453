#include "pipeline/gesture_pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "pipeline/headless_host.h"
#include "platform/recording_desktop.h"
#include "support/dispatch_rig.h"
#include "support/fake_clock.h"
#include "support/poses.h"
#include "support/temp_dir.h"

namespace kelmtor {
namespace {

using namespace test;

// A camera of one grey picture.
class GreyCamera final : public CaptureDevice {
  public:
    bool is_opened() const override { return true; }
    bool read(cv::Mat& frame) override {
        frame = cv::Mat(480, 640, CV_8UC3, cv::Scalar(60, 90, 120));
        return true;
    }
    void release() override {}
};

// A hand model that finds the hands it is told to, pass by pass (none once
// the script has run out).
class ScriptedHands final : public HandModel {
  public:
    explicit ScriptedHands(std::deque<HandResults>& script) : script_(script) {}
    HandResults process(const cv::Mat&, const SearchArea&) override {
        if (script_.empty()) return {};
        HandResults r = script_.front();
        script_.pop_front();
        return r;
    }

  private:
    std::deque<HandResults>& script_;
};

// The pipeline as the replay assembles it: the headless host, a recording
// desktop, one fake clock for every part.
struct PipelineRig {
    PipelineRig()
        : camera(
              {}, 640, 480, ".",
              [](const CameraSource&, int, int) { return std::make_unique<GreyCamera>(); }, clock,
              [](const std::string&) {}),
          actions(desktop, clock, {}, [](const std::string&) {}),
          pipeline({.config = config,
                    .camera = camera,
                    .hand_tracker = tracker(),
                    .gr = gr,
                    .actions = actions,
                    .desktop = desktop,
                    .host = host,
                    .clock = clock,
                    .make_tracker = [this](int) { return tracker(); },
                    .log_error = [this](const std::string& line) { errors.push_back(line); },
                    .training_dir = dir.path()},
                   *config.values(), geometry()) {
        host.window_flags = WindowFlags::of(*config.values());
    }
    static DisplayGeometry geometry() {
        DisplayGeometry g = test_geometry();
        g.crop = {0, 0, 640, 480};
        return g;
    }
    std::shared_ptr<HandTracker> tracker() {
        return std::make_shared<HandTracker>(1, 0.6f, 0.6f, [this](const HandsOptions&) {
            return std::make_unique<ScriptedHands>(script);
        });
    }
    // One frame: the worker's pass and the tick that takes its packet.
    void frame(const std::vector<SeenHand>& hands = {}) {
        script.push_back(results_of(hands));
        clock.advance(1.0 / 30);
        pipeline.run_worker_pass();
        pipeline.tick();
        actions.join_workers();
    }

    TempDir dir;
    FakeClock clock;
    ConfigManager config{dir.path(), system_hardware_info(), [](const std::string&) {}};
    std::deque<HandResults> script;
    CameraManager camera;
    RecordingDesktop desktop;
    HeadlessHost host;
    GestureRecognizer gr;
    ActionController actions;
    std::vector<std::string> errors;
    GesturePipeline pipeline;
};

// Every part runs on the clock the pipeline is given: 20 s of it without a
// hand put the worker to sleep, and the status line says so.
TEST(GesturePipeline, EveryPartRunsOnTheGivenClock) {
    PipelineRig rig;
    rig.frame();
    EXPECT_FALSE(rig.pipeline.worker().sleep_mode());
    rig.clock.advance(20.5);
    rig.frame();
    EXPECT_TRUE(rig.pipeline.worker().sleep_mode());
    EXPECT_NE(rig.pipeline.dispatcher().status_line().find("[SLEEP]"), std::string::npos);
}

// A salute that switches tracking off reaches the worker by the next pass:
// with tracking off it sleeps at once.
TEST(GesturePipeline, TrackingSwitchedByAGestureReachesTheWorker) {
    PipelineRig rig;
    rig.pipeline.dispatcher().set_hand_guard(
        HandGuardSettings::off());  // the rig's hand is cut off
    for (int i = 0; i < 12 && rig.host.window_flags.track_flag; ++i)
        rig.frame({seen_right(poses::vulcan())});
    ASSERT_FALSE(rig.host.window_flags.track_flag) << "the salute held switches tracking off";
    EXPECT_FALSE(rig.pipeline.worker().sleep_mode());
    rig.frame();
    EXPECT_TRUE(rig.pipeline.worker().sleep_mode());
}

// Whatever the gestures hold is let go by one call, with the reason told to
// the actions' rule listener.
TEST(GesturePipeline, ReleaseHeldInputLetsGoOfEverything) {
    PipelineRig rig;
    for (int i = 0; i < 10; ++i)
        rig.frame({seen_left(poses::alt_l()), seen_right(poses::pointing())});
    ASSERT_TRUE(rig.pipeline.dispatcher().active_modifiers().contains("ALT"));
    rig.actions.left_click_down();
    std::vector<std::string> rules;
    rig.actions.set_rule_listener(
        [&](std::string_view, const std::string& rule) { rules.push_back(rule); });
    rig.desktop.clear_events();
    rig.pipeline.release_held_input("end of the run");
    EXPECT_TRUE(rig.pipeline.dispatcher().active_modifiers().empty());
    EXPECT_FALSE(rig.actions.is_left_clicked());
    const auto events = rig.desktop.events();
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const std::string& e) { return e.ends_with(" up"); }),
              2)
        << ::testing::PrintToString(events);
    ASSERT_FALSE(rules.empty());
    EXPECT_EQ(rules.front(), "end of the run");
}

// New settings reach the parts that act on them: the gestures in force, the
// pointer's area, training's progress.
TEST(GesturePipeline, ApplyReachesEveryPart) {
    PipelineRig rig;
    Settings s = *rig.config.values();
    s.default_pointer_screen = "all";
    s.gestures = {{"escape", "off"}};
    s.default_training_mode = true;
    test::write_text(rig.dir / "training_progress.json", R"({"Fist": 1767225600.0})");
    rig.pipeline.apply(s);
    EXPECT_EQ(rig.pipeline.pointer_area().mode(), PointerScreen::all);
    EXPECT_FALSE(rig.pipeline.dispatcher().bindings().on(GestureId::escape));
    EXPECT_EQ(rig.pipeline.dispatcher().training().completed().size(), 1u);
    EXPECT_EQ(rig.pipeline.settings().default_pointer_screen, "all");
}

}  // namespace
}  // namespace kelmtor
