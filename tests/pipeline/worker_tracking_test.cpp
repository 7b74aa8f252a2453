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
#include "vision/camera/footage_reader.h"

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

// Runs the worker over every frame the device gives, saves the frames it
// prepared, runs the track tool on them and compares the hands frame by frame:
// a failure for every hand more than a display pixel off.
struct Agreement {
    std::size_t frames = 0;
    int both = 0, only_worker = 0, only_tool = 0;
    std::vector<int> worker_hands;  // hands the worker found, per frame
};

Agreement compare_with_the_tool(const CaptureFactory& device, int max_hands,
                                const std::string& name) {
    Agreement a;
    FakeClock clock;
    TempDir dir;
    Hardware12 hardware;
    ConfigManager config(dir.path(), hardware, [](const std::string&) {});
    CameraManager camera({0, name}, 640, 480, ".", device, clock, [](const std::string&) {});
    EXPECT_TRUE(camera.is_working);
    const DisplayGeometry geometry =
        compute_display_geometry(1920, 1080, camera.width(), camera.height());
    VisionSettingsStore settings;
    settings.update([&](VisionSettings& s) {
        geometry.fill(s);
        s.two_hand_mode = max_hands == 2;
    });
    std::vector<HandResults> raw;
    const auto make_tracker = [&](int complexity) {
        return std::make_shared<HandTracker>(complexity, 0.6f, 0.6f, [&](const HandsOptions& o) {
            return std::make_unique<RecordingModel>(default_hand_model_factory()(o), raw);
        });
    };
    PacketSlot queue;
    VisionWorker::Collaborators c{camera, settings, queue, config, nullptr, nullptr, &clock};
    c.log_error = [](const std::string&) {};
    c.make_tracker = make_tracker;
    c.app_start_time = clock.wall_seconds();
    auto tracker = make_tracker(1);
    tracker->set_mode(max_hands == 2);
    raw.clear();
    VisionWorker worker(std::move(c), tracker);

    std::string pictures;
    for (int frame = 0;; ++frame) {
        const long before = worker.frames_read();
        worker.run_pass();
        if (worker.frames_read() == before) break;  // the footage ended
        auto packet = queue.try_take();
        if (!packet || !packet->results) {
            ADD_FAILURE() << "no result for frame " << frame;
            return a;
        }
        char file[32];
        std::snprintf(file, sizeof file, "/f_%03d.png", frame);
        const std::string path = dir.path().string() + file;
        cv::Mat bgr;
        cv::cvtColor(packet->image, bgr, cv::COLOR_RGB2BGR);
        EXPECT_TRUE(cv::imwrite(path, bgr));
        pictures += " " + path;
    }
    const auto json = nlohmann::json::parse(
        run_tool("--video --complexity 1 --max-hands " + std::to_string(max_hands) +
                 " --min-detection-confidence 0.6 --min-tracking-confidence 0.6" + pictures));
    const auto& tool = json.at("results");
    EXPECT_EQ(tool.size(), raw.size());
    a.frames = std::min(tool.size(), raw.size());
    int far = 0;
    double worst = 0.0;
    for (std::size_t f = 0; f < a.frames; ++f) {
        const auto& hands = tool[f].at("hands");
        a.worker_hands.push_back(static_cast<int>(raw[f].size()));
        const std::size_t n = std::min(hands.size(), raw[f].size());
        if (hands.size() > raw[f].size()) ++a.only_tool;
        if (raw[f].size() > hands.size()) ++a.only_worker;
        for (std::size_t h = 0; h < n; ++h) {
            ++a.both;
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
    std::printf(
        "%s: %zu frames, %d hands found by both, %d only by the worker, %d only by the "
        "tool, %d more than a pixel apart, at most %.2f px\n",
        name.c_str(), a.frames, a.both, a.only_worker, a.only_tool, far, worst);
    return a;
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
    const Agreement a = compare_with_the_tool(
        [&](const CameraSource&, int, int) { return std::make_unique<EveryFrame>(file); },
        clip.max_hands, clip.file);
    ASSERT_GT(a.frames, 100u);
    EXPECT_GE(a.both, static_cast<int>(a.frames) * 95 / 100) << "a hand in nearly every frame";
    EXPECT_EQ(a.only_worker, 0) << "the worker looks for new hands in less of the picture";
}

// A still picture, one frame after another.
class Pictures final : public CaptureDevice {
  public:
    explicit Pictures(std::vector<cv::Mat> frames) : frames_(std::move(frames)) {}
    bool is_opened() const override { return true; }
    bool read(cv::Mat& frame) override {
        if (next_ >= frames_.size()) return false;
        frame = frames_[next_++].clone();
        return true;
    }
    void release() override {}

  private:
    std::vector<cv::Mat> frames_;
    std::size_t next_ = 0;
};

// An open palm, small in a small camera picture, whose middle is covered (no
// hand to find) until it is uncovered: only the palm's middle moves, and the
// moving region, padded, cuts off the fingers. The hand found there is read
// whole, as the tool reads it. (Read from a picture blacked out around the
// moving region, it came out 27 display pixels off.)
TEST(WorkerTracking, AHandFoundAtTheEdgeOfTheMovingRegionIsReadWhole) {
    cv::Mat hand;
    cv::cvtColor(load_rgb("images/mps_hlvideo_frame100.jpg"), hand, cv::COLOR_RGB2BGR);
    cv::resize(hand, hand, cv::Size(160, 90), 0, 0, cv::INTER_AREA);
    cv::Mat covered = hand.clone();
    covered(cv::Rect(48, 15, 32, 40)).setTo(cv::Scalar(128, 128, 128));  // the palm's middle
    std::vector<cv::Mat> frames(10, covered);
    frames.insert(frames.end(), 10, hand);
    const Agreement a = compare_with_the_tool(
        [&](const CameraSource&, int, int) { return std::make_unique<Pictures>(frames); }, 1,
        "uncovered palm");
    ASSERT_EQ(a.frames, 19u) << "the camera's opening read takes the first frame";
    for (int f = 0; f < 9; ++f) EXPECT_EQ(a.worker_hands[f], 0) << "covered, frame " << f;
    for (int f = 9; f < 19; ++f) EXPECT_EQ(a.worker_hands[f], 1) << "uncovered, frame " << f;
    EXPECT_EQ(a.only_tool, 0);
}

INSTANTIATE_TEST_SUITE_P(SharedClips, WorkerTracking,
                         ::testing::Values(Clip{"FingerSpelling", "tfjs_asl_hand.25fps.mp4", 2},
                                           Clip{"OpenPalm", "mps_open_palm_640x360.mp4", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelmtor
