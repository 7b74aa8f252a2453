/*
 * Measures how many frames of the same footage still show a hand after different preparation
 * steps. The footage is replayed once per set of worker steps, then read again with the hand model
 * run directly on every frame. The frame numbers found by that direct run are the yardstick: each
 * worker run is scored by how many of them it also found.
 */
#include "replay/hand_steps.h"

#include <algorithm>
#include <cstdio>
#include <opencv2/imgproc.hpp>

#include "pipeline/vision_settings.h"
#include "vision/camera/footage_reader.h"
#include "vision/inference/hands_model.h"

namespace kelmtor {
namespace {

// The binary search needs `b` in ascending order. With {2, 5, 9} and {2, 3, 9} the result is 2.
long count_shared(const std::vector<long>& a, const std::vector<long>& b) {
    long n = 0;
    for (const long frame : a) n += std::binary_search(b.begin(), b.end(), frame) ? 1 : 0;
    return n;
}

}  // namespace

// Without any tool frames there is nothing to miss, so the share is 1 and the division by zero is
// avoided. 30 of 40 tool frames give 0.75.
double HandStepReport::share_of_tools(const HandStep& step) const {
    if (tool_frames.empty()) return 1.0;
    return static_cast<double>(step.of_tools) / static_cast<double>(tool_frames.size());
}

HandStepReport count_hand_steps(const ReplayOptions& options, Desktop& desktop, bool ends_only) {
    if (!options.landmarks_file.empty())
        throw FootageError("recorded hands pass through no preparation steps");
    if (options.files.empty()) throw FootageError("no footage");
    HandStepReport report;
    const auto screen = desktop.screen().screen_size().value_or(ScreenSize{1920, 1080});
    struct Run {
        const char* name;
        PassSteps steps;
    };
    // The whole worker must stay first: its summary supplies the model settings for the tool
    // below, and it is the only run with `ends_only`. The flags of the other rows are positional,
    // and each row switches on one more.
    std::vector<Run> runs{{"the whole worker (+ pacing and sleep)", {}}};
    if (!ends_only) {
        runs.push_back({"the worker's tracker, cut and mirrored", {false, false, false, false}});
        runs.push_back({"+ equalisation (in poor light)", {true, false, false, false}});
        runs.push_back({"+ motion mask", {true, true, false, false}});
        runs.push_back({"+ sharpening (when blurry)", {true, true, true, false}});
    }
    std::vector<std::pair<HandStep, std::vector<long>>> worker_steps;
    ReplaySummary whole;
    for (const Run& run : runs) {
        ReplayOptions o = options;
        o.explain = false;
        o.report_pointer_moves = false;
        o.steps = run.steps;
        ReplaySummary s = FootageReplay().run(o, desktop, {});
        // The hand frames are copied here because the first summary is moved away on the next
        // line. The 0 is filled in once the tool's frames are known.
        worker_steps.push_back({{run.name, s.frames, s.frames_with_hands, 0}, s.hand_frames});
        if (worker_steps.size() == 1) whole = std::move(s);
    }
    // The tracker tool on every frame, cut to the screen's shape and
    // mirrored, with the models and hand mode the replay ran.
    FootageReader footage(options.files, options.picture_fps);
    report.fps = footage.fps();
    HandsOptions tool;
    // Taken from the summary, not from the options, where both may be unset.
    tool.max_num_hands = whole.max_hands;
    tool.model_complexity = whole.complexity;
    tool.min_detection_confidence = 0.5f;
    tool.min_tracking_confidence = 0.5f;
    HandsModel model(tool);
    cv::Mat bgr, rgb;
    HandStep tool_step{"the tracker tool, cut and mirrored"};
    for (long frame = 0; footage.next(bgr); ++frame) {
        report.camera_width = bgr.cols;
        report.camera_height = bgr.rows;
        const CropRect c = centred_crop(bgr.cols, bgr.rows, screen.width, screen.height);
        report.crop_width = c.w;
        report.crop_height = c.h;
        // The cut is only a view into `bgr`; the conversion writes to `rgb`, so the mirroring
        // leaves the frame that was read untouched.
        cv::cvtColor(bgr(cv::Rect(c.x, c.y, c.w, c.h)), rgb, cv::COLOR_BGR2RGB);
        cv::flip(rgb, rgb, 1);
        ++tool_step.frames_taken;
        // Numbers are added in reading order, which keeps the list sorted for `count_shared`.
        if (!model.process(rgb).empty()) report.tool_frames.push_back(frame);
        report.frames = frame + 1;
    }
    tool_step.frames_with_hand = tool_step.of_tools = static_cast<long>(report.tool_frames.size());
    report.steps.push_back(tool_step);
    // The worker's steps in order, the whole worker last.
    for (std::size_t i = 1; i <= worker_steps.size(); ++i) {
        // The remainder moves entry 0 to the end: five runs come out as 1, 2, 3, 4, 0, and a
        // single run as 0.
        auto& [step, frames] = worker_steps[i % worker_steps.size()];
        step.of_tools = count_shared(frames, report.tool_frames);
        report.steps.push_back(step);
    }
    return report;
}

std::string format_hand_steps(const HandStepReport& report) {
    std::string out;
    char line[256];
    std::snprintf(line, sizeof(line),
                  "frames with a hand, of %ld at %.2f fps (%dx%d, cut to %dx%d):\n", report.frames,
                  report.fps, report.camera_width, report.camera_height, report.crop_width,
                  report.crop_height);
    out += line;
    for (const HandStep& step : report.steps) {
        // The percentage is of the tool's frames, not of the frames taken. A name longer than 42
        // characters is not cut but pushes its columns to the right.
        std::snprintf(line, sizeof(line),
                      "  %-42s %5ld of %5ld taken, %5ld of the tool's: %5.1f %%\n",
                      step.name.c_str(), step.frames_with_hand, step.frames_taken, step.of_tools,
                      100.0 * report.share_of_tools(step));
        out += line;
    }
    return out;
}

}  // namespace kelmtor
