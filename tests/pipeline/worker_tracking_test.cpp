// The hands the vision worker hands over (before its smoothing) are the hands
// the command-line tracker finds on the very frames the worker prepared: on
// every shared clip, the worker's frames are saved as pictures,
// `kelmtor-track --video` runs on them, and the two must agree within a
// display-frame pixel on every frame where both find a hand. (Reading a hand
// found at the edge of the moving region from a picture blacked out around
// that region put its landmarks up to 150 display pixels off, and the tracking
// carried the error on for many frames.)
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "pipeline/display_geometry.h"
#include "pipeline/vision_worker.h"
#include "support/fake_clock.h"
#include "support/footage.h"
#include "support/temp_dir.h"
#include "vision/footage_reader.h"

namespace kelmtor {
namespace {

using namespace test;

class Hardware12 : public HardwareInfo {
  public:
    std::optional<int> logical_processors() const override { return 12; }
    std::optional<std::uint64_t> physical_memory_bytes() const override { return 16ull << 30; }
};

// Every frame of the footage, one per read, as fast as they are asked for.
class EveryFrame final : public CaptureDevice {
  public:
    explicit EveryFrame(const std::string& file) : reader_({file}) {}
    bool is_opened() const override { return true; }
    bool read(cv::Mat& frame) override { return reader_.next(frame); }
    void release() override {}

  private:
    FootageReader reader_;
};

// The real hand model, remembering what it gave before the tracker's smoothing.
class RecordingModel final : public HandModel {
  public:
    RecordingModel(std::unique_ptr<HandModel> model, std::vector<HandResults>& out)
        : model_(std::move(model)), out_(out) {}
    HandResults process(const cv::Mat& rgb, const SearchArea& search) override {
        HandResults r = model_->process(rgb, search);
        out_.push_back(r);
        return r;
    }
    void reset() override { model_->reset(); }

  private:
    std::unique_ptr<HandModel> model_;
    std::vector<HandResults>& out_;
};

std::string run_tool(const std::string& args) {
    const std::string command = std::string(KELMTOR_TRACK_TOOL) + " " + args + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    std::array<char, 65536> buffer{};
    std::size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    pclose(pipe);
    return out;
}

struct Clip {
    const char* name;
    const char* file;
    int max_hands;  // two-hand mode (the program's first-run setting) or one-hand mode
};

class WorkerTracking : public ::testing::TestWithParam<Clip> {};

TEST_P(WorkerTracking, TheWorkersHandsAreTheTrackToolsOnTheWorkersFrames) {
    const Clip clip = GetParam();
    const std::string file = (testdata_dir() / "hands/video" / clip.file).string();
    FakeClock clock;
    TempDir dir;
    Hardware12 hardware;
    ConfigManager config(dir.path(), hardware, [](const std::string&) {});
    CameraManager camera(
        {0, file}, 640, 480, ".",
        [&](const CameraSource&, int, int) { return std::make_unique<EveryFrame>(file); }, clock,
        [](const std::string&) {});
    ASSERT_TRUE(camera.is_working);
    const DisplayGeometry geometry =
        compute_display_geometry(1920, 1080, camera.width(), camera.height());
    VisionSettingsStore settings;
    settings.update([&](VisionSettings& s) {
        geometry.fill(s);
        s.two_hand_mode = clip.max_hands == 2;
    });
    std::vector<HandResults> raw;
    const auto make_tracker = [&](int complexity) {
        return std::make_shared<HandTracker>(complexity, 0.6f, 0.6f, [&](const HandsOptions& o) {
            return std::make_unique<RecordingModel>(default_hand_model_factory()(o), raw);
        });
    };
    PacketSlot queue;
    VisionWorker::Collaborators c{camera, settings, queue, config, nullptr, nullptr, clock};
    c.log_error = [](const std::string&) {};
    c.make_tracker = make_tracker;
    c.app_start_time = clock.wall_seconds();
    auto tracker = make_tracker(1);
    tracker->set_mode(clip.max_hands == 2);
    raw.clear();
    VisionWorker worker(std::move(c), tracker);

    std::string pictures;
    for (int frame = 0;; ++frame) {
        const long before = worker.frames_read();
        worker.run_pass();
        if (worker.frames_read() == before) break;  // the footage ended
        auto packet = queue.try_take();
        ASSERT_TRUE(packet && packet->results);
        char name[32];
        std::snprintf(name, sizeof name, "/f_%03d.png", frame);
        const std::string path = dir.path().string() + name;
        cv::Mat bgr;
        cv::cvtColor(packet->image, bgr, cv::COLOR_RGB2BGR);
        ASSERT_TRUE(cv::imwrite(path, bgr));
        pictures += " " + path;
    }
    ASSERT_GT(raw.size(), 100u);
    const auto json = nlohmann::json::parse(
        run_tool("--video --complexity 1 --max-hands " + std::to_string(clip.max_hands) +
                 " --min-detection-confidence 0.6 --min-tracking-confidence 0.6" + pictures));
    const auto& tool = json.at("results");
    ASSERT_EQ(tool.size(), raw.size());
    int both = 0, only_worker = 0, only_tool = 0, far = 0;
    double worst = 0.0;
    for (std::size_t f = 0; f < raw.size(); ++f) {
        const auto& hands = tool[f].at("hands");
        const std::size_t n = std::min(hands.size(), raw[f].size());
        if (hands.size() > raw[f].size()) ++only_tool;
        if (raw[f].size() > hands.size()) ++only_worker;
        for (std::size_t h = 0; h < n; ++h) {
            ++both;
            const auto d =
                landmark_distances(raw[f].multi_hand_landmarks[h], hands[h].at("landmarks"),
                                   geometry.disp_w, geometry.disp_h);
            const double m = *std::max_element(d.begin(), d.end());
            worst = std::max(worst, m);
            if (m > 1.0) {
                ++far;
                ADD_FAILURE() << "frame " << f << " hand " << h << ": " << m
                              << " display pixels apart";
            }
        }
    }
    EXPECT_GE(both, static_cast<int>(raw.size()) * 95 / 100) << "a hand in nearly every frame";
    std::printf(
        "%s: %zu frames, %d hands found by both, %d only by the worker, %d only by the "
        "tool, %d more than a pixel apart, at most %.2f px\n",
        clip.file, raw.size(), both, only_worker, only_tool, far, worst);
}

INSTANTIATE_TEST_SUITE_P(SharedClips, WorkerTracking,
                         ::testing::Values(Clip{"FingerSpelling", "tfjs_asl_hand.25fps.mp4", 2},
                                           Clip{"OpenPalm", "mps_open_palm_640x360.mp4", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelmtor
