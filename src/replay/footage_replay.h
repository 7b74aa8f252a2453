#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/process_usage.h"
#include "pipeline/vision_settings.h"
#include "platform/desktop.h"
#include "replay/frame_explainer.h"
#include "vision/landmark_map.h"

namespace kelmtor {

struct ReplayOptions {
    std::vector<std::string> files;  // a video file or an ordered list of pictures
    double picture_fps = 30.0;       // the rate of a list of pictures (or of recorded hands)
    // Hands recorded by `kelmtor-track --video` in place of tracking the
    // frames (RecordedHands): entry n is the hands of frame n. Without footage
    // the frames are blank ones of `frame_size`, one per entry.
    std::string landmarks_file;
    std::optional<cv::Size> frame_size;
    std::optional<int> complexity;  // the configured model complexity otherwise
    std::optional<int> max_hands;   // 1 or 2; the configured hand mode otherwise
    std::string config_file;        // settings to take (never written); defaults otherwise
    // Where screenshots are saved; none are without it (the settings' folder
    // is never written to).
    std::string screenshot_dir;
    bool report_pointer_moves = false;
    // Explains every frame (FrameExplainer): hands, roles, poses, the states
    // that changed and the rule behind each action.
    bool explain = false;
    // Plays the footage again and again until this many frames (0: once).
    long frame_limit = 0;
    // The worker's steps that may cost hands (all of them in the program).
    PassSteps steps;
};

// One line of the trace: what the program did, when in the footage.
struct ReplayEvent {
    long frame = 0;
    double time = 0.0;  // seconds into the footage
    std::string line;   // as the event log words it ("ACTION: ...", "APP: ...")
};

struct ReplaySummary {
    long frames = 0;
    long frames_with_hands = 0;
    int complexity = 1;  // the model complexity and the hands the replay ran with
    int max_hands = 2;
    // The footage's frames that the dispatcher took with at least one hand, in order.
    std::vector<long> hand_frames;
    long pointer_moves = 0;
    std::map<std::string, long> actions_by_kind;
    // The cursor's frame-to-frame movement (screen pixels) between frames that
    // both placed it while the fingertip moved less than 2 display-frame
    // pixels (see CursorJitter); nothing without such frames.
    long jitter_samples = 0;
    std::optional<double> jitter_median;
    std::optional<double> jitter_p95;
    // In training mode: the checklist entries the footage completed, in order.
    std::vector<std::string> training_completed;
    double footage_fps = 0.0;
    double footage_seconds = 0.0;
    double run_seconds = 0.0;  // real time the replay took
    // Real time per frame: the vision worker's pass and its stages, and the
    // dispatcher's tick that took the frame (milliseconds).
    struct Duration {
        double median = 0.0;
        double p95 = 0.0;
    };
    Duration pass, prepare, track, dispatch;
    // The process after its first 500 frames and at the end (for soak runs).
    ProcessUsage resources_at_500;
    ProcessUsage resources_at_end;
};

// One frame of the pointer's way, for measuring the cursor against the hand.
struct ReplayPointerSample {
    long frame = 0;
    double time = 0.0;  // seconds into the footage
    // The pointer hand's index fingertip as the hand model placed it, before
    // any smoothing, mapped onto the screen as the cursor maps it; nothing
    // when the frame had no pointer hand.
    std::optional<PrecisePoint> fingertip;
    // Where the cursor stands after the frame, and whether the frame placed it.
    std::optional<std::pair<int, int>> cursor;
    bool placed = false;
};

// The kind of an action line for counting: the line without its trailing
// numbers ("ACTION: Mouse SCROLL -60" -> "ACTION: Mouse SCROLL").
std::string action_kind(const std::string& line);

// The whole program but its window, on footage, on a simulated clock: every
// frame goes through one pass of the vision worker, then through the
// dispatcher's ticks as its 10 ms timer would run them until the next frame.
// Two runs on the same footage give the same trace.
class FootageReplay {
  public:
    using EventSink = std::function<void(const ReplayEvent&)>;
    // With `explain`: each frame's explanation, after the frame's events.
    using FrameSink = std::function<void(const FrameExplanation&)>;
    // Each frame the dispatcher took, with the pointer's way.
    using PointerSink = std::function<void(const ReplayPointerSample&)>;

    // Throws FootageError for footage that cannot be played and ModelError
    // when the hand models are missing.
    ReplaySummary run(const ReplayOptions& options, Desktop& desktop, const EventSink& on_event,
                      const FrameSink& on_frame = {}, const PointerSink& on_pointer = {});
};

}  // namespace kelmtor
