// One vision-worker pass at the 1409x793 display size of a 1920x1080 screen (crop,
// scale, equalise, mirror, motion, tracking) on frames of the finger-spelling video: with a hand
// being followed, and searching for one.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <opencv2/imgcodecs.hpp>

#include "pipeline/vision_worker.h"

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

void BM_WorkerPass(benchmark::State& state, bool tracking) {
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
    VisionSettingsStore settings;
    settings.update([](VisionSettings& s) {
        // The band of the 620x1080 picture that holds the hand, at the screen's aspect.
        s.crop_x = 0;
        s.crop_y = 380;
        s.crop_w = 620;
        s.crop_h = 348;
        // The display frame of a 1920x1080 screen.
        s.disp_w = 1409;
        s.disp_h = 793;
        s.two_hand_mode = false;
    });
    PacketSlot queue;
    auto tracker = std::make_shared<HandTracker>(static_cast<int>(state.range(0)));
    VisionWorker::Collaborators c{camera, settings, queue, config, nullptr, nullptr, &clock};
    c.log_error = [](const std::string&) {};
    c.app_start_time = clock.wall_seconds();  // no cooling switch during the run
    VisionWorker worker(std::move(c), tracker);
    for (int i = 0; i < 8; ++i) worker.run_pass();  // fill the motion history, find the hand
    const auto first = queue.try_take();
    if (!first || !first->results || first->results->empty()) {
        state.SkipWithError(worker.mediapipe_crashed() ? "the tracker failed"
                                                       : "no hand found in the footage frames");
        return;
    }
    double hands = 0, passes = 0;
    for (auto _ : state) {
        if (!tracking) {
            state.PauseTiming();
            worker.hand_tracker()
                ->reset();  // nothing followed: the motion-masked picture is searched
            state.ResumeTiming();
        }
        worker.run_pass();
        const auto packet = queue.try_take();
        hands += packet && packet->results ? static_cast<double>(packet->results->size()) : 0.0;
        ++passes;
    }
    state.counters["hands"] = passes ? hands / passes : 0.0;
    std::filesystem::remove_all(dir);
}

}  // namespace

BENCHMARK_CAPTURE(BM_WorkerPass, tracking, true)
    ->Name("worker/tracking")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WorkerPass, search, false)
    ->Name("worker/search")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
