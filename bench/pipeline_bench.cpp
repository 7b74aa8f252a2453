// One vision-worker pass at the 1409x793 display size of a 1920x1080 screen (crop,
// scale, equalise, mirror, motion, tracking) on frames of the finger-spelling video: with a hand
// being followed, and searching for one; and a frame's whole way through the
// program's pipeline, the pass and the dispatcher's tick that takes it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <opencv2/imgcodecs.hpp>

#include "actions/action_controller.h"
#include "gestures/gesture_recognizer.h"
#include "pipeline/gesture_pipeline.h"
#include "pipeline/headless_host.h"
#include "platform/recording_desktop.h"

namespace {

using namespace kelmtor;

// Time that passes without waiting, so that the passes are measured, not paced.
class NoWaitClock final : public Clock {
  public:
    double wall_seconds() override { return system_clock().wall_seconds(); }
    double monotonic_seconds() override { return system_clock().monotonic_seconds(); }
    void sleep_for(double) override {}
    bool wait_for(std::condition_variable&, std::unique_lock<std::mutex>&, double,
                  const std::function<bool()>& done) override {
        return done();
    }
};

class Hardware final : public HardwareInfo {
  public:
    std::optional<int> logical_processors() const override { return 12; }
    std::optional<std::uint64_t> physical_memory_bytes() const override { return 16ull << 30; }
};

// Plays three frames of the footage in turn, so that each differs from the one
// four frames earlier: there is always motion.
class ThreeFrames final : public CaptureDevice {
  public:
    ThreeFrames() {
        const std::filesystem::path dir =
            std::filesystem::path(KELMTOR_TESTDATA_DIR) / "hands/images";
        frames_[0] = cv::imread((dir / "tfjs_asl_frame000.jpg").string());
        frames_[1] = cv::imread((dir / "tfjs_asl_frame110.jpg").string());
        frames_[2] = cv::imread((dir / "tfjs_asl_frame300.jpg").string());
    }
    bool is_opened() const override { return !frames_[0].empty(); }
    bool read(cv::Mat& frame) override {
        frame = frames_[next_];
        next_ = (next_ + 1) % 3;
        return !frame.empty();
    }
    void release() override {}

  private:
    cv::Mat frames_[3];
    int next_ = 0;
};

void BM_WorkerPass(benchmark::State& state, bool tracking, bool whole_frame) {
    NoWaitClock clock;
    Hardware hardware;
    const auto dir = std::filesystem::temp_directory_path() / "kelmtor-bench-worker";
    std::filesystem::create_directories(dir);
    ConfigManager config(dir, hardware, [](const std::string&) {});
    CameraManager camera(
        {}, 640, 480, ".",
        [](const CameraSource&, int, int) { return std::make_unique<ThreeFrames>(); }, clock,
        [](const std::string&) {});
    if (!camera.is_working) {
        state.SkipWithError("footage frames missing");
        return;
    }
    // The display frame of a 1920x1080 screen over the band of the 620x1080
    // picture that holds the hand, at the screen's aspect.
    DisplayGeometry geometry = compute_display_geometry(1920, 1080, 640, 480);
    geometry.crop = {0, 380, 620, 348};
    Settings settings = *config.values();
    settings.default_two_hand_mode = false;
    HeadlessHost host;
    RecordingDesktop desktop;
    GestureRecognizer gr;
    ActionController actions(desktop, clock, {}, [](const std::string&) {});
    // No cooling switch during the run: the clock's start is the pipeline's.
    GesturePipeline pipeline(
        {.config = config,
         .camera = camera,
         .hand_tracker = std::make_shared<HandTracker>(static_cast<int>(state.range(0))),
         .gr = gr,
         .actions = actions,
         .desktop = desktop,
         .host = host,
         .clock = clock,
         .log_error = [](const std::string&) {}},
        settings, geometry);
    const auto& queue = pipeline.vision_queue();
    // Fill the motion history, find the hand.
    for (int i = 0; i < 7; ++i) pipeline.run_worker_pass();
    pipeline.tick();
    pipeline.run_worker_pass();
    if (!queue.full()) {
        state.SkipWithError("no packet from the footage frames");
        return;
    }
    pipeline.tick();
    if (pipeline.dispatcher().last_hands().empty()) {
        state.SkipWithError(pipeline.worker().mediapipe_crashed()
                                ? "the tracker failed"
                                : "no hand found in the footage frames");
        return;
    }
    double hands = 0, passes = 0;
    for (auto _ : state) {
        if (!tracking) {
            state.PauseTiming();
            // Nothing followed: the motion-masked picture is searched.
            pipeline.worker().hand_tracker()->reset();
            state.ResumeTiming();
        }
        pipeline.run_worker_pass();
        if (whole_frame) pipeline.tick();
        state.PauseTiming();
        if (!whole_frame) pipeline.tick();
        hands += static_cast<double>(pipeline.dispatcher().last_hands().size());
        ++passes;
        desktop.clear_events();
        host.clear();
        state.ResumeTiming();
    }
    state.counters["hands"] = passes ? hands / passes : 0.0;
    std::filesystem::remove_all(dir);
}

}  // namespace

BENCHMARK_CAPTURE(BM_WorkerPass, tracking, true, false)
    ->Name("worker/tracking")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WorkerPass, search, false, false)
    ->Name("worker/search")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
// The frame's whole way: the worker's pass and the dispatcher's tick that takes it.
BENCHMARK_CAPTURE(BM_WorkerPass, frame, true, true)
    ->Name("pipeline/frame")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
