// The hand and pose models alone, and the hand tracker per frame, on real
// frames of the shared footage. One inference thread, as the program runs them.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "vision/inference/hands_model.h"
#include "vision/inference/inference_model.h"
#include "vision/inference/runtime_files.h"

namespace {

using namespace kelmtor;

// The result is RGB, or an empty Mat when the picture cannot be read: imread reports failure that
// way, and cvtColor would throw on an empty image. BM_Tracker checks for the empty Mat before it
// goes on.
cv::Mat footage_frame() {
    const auto path =
        std::filesystem::path(KELMTOR_TESTDATA_DIR) / "hands/images/mps_hlvideo_frame100.jpg";
    cv::Mat bgr = cv::imread(path.string());
    cv::Mat rgb;
    if (!bgr.empty()) cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    return rgb;
}

// Loading the model and filling its inputs happen once, before the timed loop, so the figure
// covers run() alone. The inputs hold a constant 0.5, not a picture.
void BM_Model(benchmark::State& state, const char* file) {
    InferenceModel model(model_path(file));
    for (auto& input : model.inputs()) std::fill(input.data, input.data + input.size, 0.5f);
    for (auto _ : state) model.run();
}

void BM_Tracker(benchmark::State& state, bool tracking) {
    const cv::Mat frame = footage_frame();
    if (frame.empty()) {
        state.SkipWithError("footage frame missing");
        return;
    }
    // The benchmark's argument is the model complexity, so Arg(0) and Arg(1) below time the same
    // frame with the two settings.
    HandsModel model({.max_num_hands = 1,
                      .model_complexity = static_cast<int>(state.range(0)),
                      .min_detection_confidence = 0.6f,
                      .min_tracking_confidence = 0.6f});
    // This untimed pass shows that the frame yields a hand, since timing a search that finds
    // nothing would mislead. It also leaves the model with a hand to follow, so the tracking case
    // starts in its steady state.
    if (model.process(frame).empty()) {
        state.SkipWithError("no hand found in the footage frame");
        return;
    }
    for (auto _ : state) {
        // The reset sits inside the timed loop, so its own cost is part of the detection figure.
        if (!tracking) model.reset();  // every frame a search: palm detector and landmarks
        benchmark::DoNotOptimize(model.process(frame));
    }
}

}  // namespace

BENCHMARK_CAPTURE(BM_Model, palm_full, "palm_detection_full.tflite")
    ->Name("model/palm_detection_full")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Model, palm_lite, "palm_detection_lite.tflite")
    ->Name("model/palm_detection_lite")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Model, landmark_full, "hand_landmark_full.tflite")
    ->Name("model/hand_landmark_full")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Model, landmark_lite, "hand_landmark_lite.tflite")
    ->Name("model/hand_landmark_lite")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Model, pose_detection, "pose_detection.tflite")
    ->Name("model/pose_detection")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Model, pose_landmark_full, "pose_landmark_full.tflite")
    ->Name("model/pose_landmark_full")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Tracker, tracking, true)
    ->Name("tracker/tracking")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Tracker, detection, false)
    ->Name("tracker/detection")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
