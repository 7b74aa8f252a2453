/*
 * Drives recorded footage through the camera, the vision worker and the frame dispatcher with no
 * window, and sums up what came out. Each frame is one worker pass followed by the dispatcher
 * ticks that fall within that frame's span of a simulated clock, so timing follows the footage and
 * not the speed of the machine. Lines from the actions and the host meet in one locked function
 * that counts them and passes them on. Settings come from a copy in a temporary folder that is
 * removed after the run.
 */
#include "pipeline/footage_replay.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <random>
#include <regex>

#include "actions/action_controller.h"
#include "core/config_manager.h"
#include "core/paths.h"
#include "core/simulated_clock.h"
#include "gestures/gesture_recognizer.h"
#include "gestures/profile_manager.h"
#include "pipeline/display_geometry.h"
#include "pipeline/frame_dispatcher.h"
#include "pipeline/headless_host.h"
#include "pipeline/vision_worker.h"
#include "pointer/cursor_controller.h"
#include "vision/camera_manager.h"
#include "vision/footage_reader.h"
#include "vision/hand_tracker.h"

namespace kelmtor {
namespace {

namespace fs = std::filesystem;

// A private folder for the settings and screenshots of one replay, removed after it.
class ScratchFolder {
  public:
    // A random number and the steady clock's count together make the name, so replays running side
    // by side do not share a folder.
    ScratchFolder() {
        std::random_device rd;
        path_ = fs::temp_directory_path() /
                ("kelmtor-replay-" + std::to_string(rd()) + "-" +
                 std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(path_);
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor; whatever
    // could not be removed stays behind.
    ~ScratchFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// The footage as a camera: frames come as soon as they are asked for. The
// camera's own check at opening sees the first frame without using it up.
class FootageDevice final : public CaptureDevice {
  public:
    explicit FootageDevice(std::shared_ptr<FootageReader> reader) : reader_(std::move(reader)) {}
    bool is_opened() const override { return true; }
    // The first read hands out a frame and keeps a clone, the second hands out that clone, and
    // later reads go on with the footage. The clone is needed because the caller may draw on or
    // reuse the first frame's buffer. A false return means the reader gave no frame.
    bool read(cv::Mat& frame) override {
        if (!peeked_.empty()) {
            frame = peeked_;
            if (probed_) peeked_.release();
            probed_ = true;
            return true;
        }
        if (!reader_->next(frame)) return false;
        if (!probed_) {
            peeked_ = frame.clone();
            probed_ = true;
        }
        return true;
    }
    void release() override {}

  private:
    std::shared_ptr<FootageReader> reader_;
    cv::Mat peeked_;
    bool probed_ = false;
};

// The whole text has to be a decimal number: "2" gives 2, while an empty text, "x" and "2x" give
// nothing, which lets the caller fall back to a default.
std::optional<int> whole_number(const std::string& text) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || end == text.c_str() || *end != '\0') return std::nullopt;
    return static_cast<int>(value);
}

// Interpolates between the two nearest ranks, and takes the values by copy because it sorts them.
// For 10, 20, 30, 40 and p = 0.95 the rank is 0.95 * 3 = 2.85, so the result is 30 + 10 * 0.85 =
// 38.5. No values give 0.
double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const double rank = p * static_cast<double>(values.size() - 1);
    const auto lo = static_cast<std::size_t>(std::floor(rank));
    const auto hi = static_cast<std::size_t>(std::ceil(rank));
    return values[lo] + (values[hi] - values[lo]) * (rank - static_cast<double>(lo));
}

void report_error(const std::string& text) {
    std::cerr << "kelmtor-replay: " << text << "\n";
}

}  // namespace

// Strips the run of whole numbers at the end, so that lines differing only in coordinates count as
// one kind: "MOVE 10 -20" becomes "MOVE". Numbers followed by other text stay.
std::string action_kind(const std::string& line) {
    static const std::regex trailing_numbers(R"(( -?[0-9]+)+$)");
    return std::regex_replace(line, trailing_numbers, "");
}

// With a frame limit of 0 the footage is played once to its end; with a positive limit it starts
// over as often as needed to reach that count. Throws FootageError when the settings file cannot
// be copied.
ReplaySummary FootageReplay::run(const ReplayOptions& options, Desktop& desktop,
                                 const EventSink& on_event) {
    const auto started = std::chrono::steady_clock::now();
    auto reader = std::make_shared<FootageReader>(options.files, options.picture_fps);
    const double fps = reader->fps();

    ScratchFolder scratch;
    if (!options.config_file.empty()) {
        std::error_code ec;
        // The copy has to be in place before ConfigManager is built on the folder, and working on
        // a copy leaves the caller's file untouched.
        fs::copy_file(options.config_file, scratch.path() / "configfile.ini", ec);
        if (ec) throw FootageError("cannot read the settings " + options.config_file);
    }
    ConfigManager config(scratch.path(), desktop, report_error);
    const auto values = config.values();
    // An explicit option wins over the settings file, and 1 stands in when the file's text is not
    // a whole number.
    const int complexity =
        options.complexity.value_or(whole_number(values->default_model_complexity).value_or(1));
    const bool two_hand_mode =
        options.max_hands ? *options.max_hands == 2 : values->default_two_hand_mode == "1";

    SimulatedClock clock;
    long frame_number = 0;
    std::mutex trace_mutex;
    ReplaySummary summary;
    summary.footage_fps = fps;
    // The lock covers both the count and the callback, since lines can also come from click
    // workers. The mutex is not recursive, so on_event must not lead back into emit.
    const auto emit = [&](const std::string& line) {
        std::lock_guard lock(trace_mutex);
        const ReplayEvent event{frame_number, static_cast<double>(frame_number) / fps, line};
        ++summary.actions_by_kind[action_kind(line)];
        if (on_event) on_event(event);
    };

    // The factory ignores the source and size it is given and wraps the one shared reader, so a
    // device opened later goes on from where the footage stands.
    CameraManager camera(
        CameraSource{0, options.files.front()}, 640, 480, utf8_from_path(scratch.path()),
        [reader](const CameraSource&, int, int) { return std::make_unique<FootageDevice>(reader); },
        clock, [](const std::string&) {});
    const auto screen = desktop.screen_size().value_or(ScreenSize{1920, 1080});
    const DisplayGeometry geometry = compute_display_geometry(
        screen.width, screen.height, camera.width(), camera.height(),
        {values->default_trackpad_margin_x, values->default_trackpad_margin_top,
         values->default_trackpad_margin_bottom});

    HeadlessHost host;
    host.window_flags.track_flag = values->default_tracking == "1";
    host.window_flags.training_mode = values->default_training_mode == "1";
    host.window_flags.two_hand_mode = two_hand_mode;
    host.window_flags.always_on_top = values->default_always_on_top == "1";
    host.window_flags.show_overlay = values->default_show_overlay == "1";

    VisionSettingsStore settings;
    // The crop and display size go into the store before the first worker pass, and come from the
    // same geometry the dispatcher gets, so both sides use the same pixels.
    settings.update([&](VisionSettings& s) {
        geometry.fill(s);
        s.track_flag = host.window_flags.track_flag;
        s.two_hand_mode = two_hand_mode;
    });

    auto tracker = std::make_shared<HandTracker>(complexity);
    tracker->set_mode(two_hand_mode);
    PacketSlot queue;
    VisionWorker::Collaborators worker_parts{camera, settings, queue, config};
    worker_parts.clock = clock;
    worker_parts.stamp_clock = &system_clock();  // the stages' real times
    worker_parts.log_error = report_error;
    worker_parts.make_tracker = [](int c) { return std::make_shared<HandTracker>(c); };
    worker_parts.app_start_time = clock.wall_seconds();
    VisionWorker worker(std::move(worker_parts), tracker);

    GestureRecognizer gr;
    ActionController actions(desktop, clock, emit, report_error);
    ProfileManager profile_manager(desktop);
    CursorController cursor(actions, gr, clock);
    PipelineStats stats;
    DurationHistogram dispatch;
    // Declared after the actions, so it is destroyed before them: its destructor still joins their
    // workers and clears the window pointer they hold.
    FrameDispatcher dispatcher({.vision_queue = queue,
                                .host = host,
                                .gr = gr,
                                .actions = actions,
                                .cursor = cursor,
                                .profile_manager = profile_manager,
                                .clock = clock,
                                .screenshot_folder = [&config] { return config.values()->path; },
                                .vision_settings = &settings,
                                .log_error = report_error,
                                .stats = &stats},
                               geometry);

    dispatcher.set_bindings(GestureBindings::from_entries(values->gestures, report_error));

    host.on_message = [&](const std::string& text) {
        // The desktop actions' own lines reach the console too; they are traced once.
        if (text.rfind("ACTION: ", 0) != 0) emit("APP: " + text);
    };

    std::vector<double> jitter;
    std::optional<LandmarkPoint> last_tip;
    bool have_cursor = false;
    std::pair<int, int> last_cursor{0, 0};
    double next_tick = 0.0;
    double next_profile_poll = 0.0;
    for (;; ++frame_number) {
        if (options.frame_limit > 0 && frame_number >= options.frame_limit) break;
        // Only a limited replay rewinds; without a limit the end of the footage has to stay
        // visible to the check after the worker pass.
        if (options.frame_limit > 0 && reader->ended()) reader->restart();
        // A reading early in the run, to set against the one taken at the end.
        if (frame_number == 500) summary.resources_at_500 = process_usage();
        const double frame_time = static_cast<double>(frame_number) / fps;
        clock.set(frame_time);
        worker.run_pass();
        // An empty slot at the end of unlimited footage ends the replay. Otherwise the frame
        // number still advances, so time keeps pace with the footage, but no ticks run for that
        // frame.
        if (!queue.full()) {
            if (reader->ended() && options.frame_limit == 0) break;
            continue;  // a frame the worker could not use
        }
        const double next_frame = static_cast<double>(frame_number + 1) / fps;
        // After skipped frames the ticks resume at the current frame instead of catching up on the
        // missed time.
        next_tick = std::max(next_tick, frame_time);
        // At 30 frames a second a frame spans 33.3 ms, so a returned delay of 10 ms puts ticks at
        // 0, 10, 20 and 30 ms, and the one at 40 ms falls to the next frame.
        while (next_tick < next_frame) {
            clock.set(next_tick);
            if (next_tick >= next_profile_poll) {
                profile_manager.update_profile();
                // Profiles are polled at most every half second of footage time.
                next_profile_poll = next_tick + 0.5;
            }
            const auto tick_start = std::chrono::steady_clock::now();
            const int delay = dispatcher.tick();
            if (dispatcher.last_tick_was_pass()) {
                dispatch.add(std::chrono::duration<double, std::milli>(
                                 std::chrono::steady_clock::now() - tick_start)
                                 .count());
            }
            actions.join_workers();  // click workers finish within their tick: a stable trace
            if (dispatcher.last_tick_was_pass()) {
                ++summary.frames;
                if (!dispatcher.last_hands().empty()) ++summary.frames_with_hands;
                const auto& pointer = dispatcher.pointer_routing().last_pointer_hand();
                const auto cursor_pos = actions.last_cursor_pos();
                // Jitter is how far the cursor travels while the fingertip, landmark 8, stays
                // nearly still. A tip moving by (1, 1) goes 1.41 display pixels and gives a
                // sample; one moving by (2, 0) does not. Positions from the previous pass are
                // needed, so this comes before they are overwritten.
                if (pointer && last_tip && cursor_pos && have_cursor) {
                    const LandmarkPoint tip = (*pointer)[8];
                    if (std::hypot(tip.x - last_tip->x, tip.y - last_tip->y) < 2.0) {
                        jitter.push_back(std::hypot(cursor_pos->first - last_cursor.first,
                                                    cursor_pos->second - last_cursor.second));
                    }
                }
                // Losing the pointer hand clears the tip, so no sample spans the gap until it
                // returns.
                last_tip = pointer ? std::optional((*pointer)[8]) : std::nullopt;
                // The first known position counts as a move too.
                if (cursor_pos && (!have_cursor || *cursor_pos != last_cursor)) {
                    ++summary.pointer_moves;
                    if (options.report_pointer_moves && on_event) {
                        std::lock_guard lock(trace_mutex);
                        // Goes straight to the callback and not through emit, so pointer lines
                        // stay out of the counts by kind.
                        on_event({frame_number, frame_time,
                                  "POINTER: " + std::to_string(cursor_pos->first) + " " +
                                      std::to_string(cursor_pos->second)});
                    }
                }
                if (cursor_pos) {
                    last_cursor = *cursor_pos;
                    have_cursor = true;
                }
            }
            // What the window would pass on to the worker and the status line.
            host.window_flags.sleep_mode = worker.sleep_mode();
            // The flag is written only when it differs, which spares the store an update on every
            // tick.
            if (settings.get()->track_flag != host.window_flags.track_flag) {
                settings.update(
                    [&](VisionSettings& s) { s.track_flag = host.window_flags.track_flag; });
            }
            next_tick += delay / 1000.0;
        }
    }
    // The program's way out: nothing stays held.
    dispatcher.release_all_modifiers();
    // Lines emitted from here on carry the frame number at which the loop stopped.
    if (actions.is_left_clicked()) actions.left_click_up();
    if (actions.is_alt_tabbing()) actions.cancel_alt_tab();
    // Workers can still add to the summary through emit, so they have to finish before it is
    // completed and returned.
    actions.join_workers();

    for (const auto& [name, when] : dispatcher.training().completed())
        summary.training_completed.push_back(name);
    summary.jitter_samples = static_cast<long>(jitter.size());
    summary.jitter_median = percentile(jitter, 0.5);
    summary.jitter_p95 = percentile(jitter, 0.95);
    const auto duration = [](const DurationHistogram& h) {
        return ReplaySummary::Duration{h.median(), h.percentile(0.95)};
    };
    // The worker's stamps are real; the dispatcher's clock is the footage's.
    summary.pass = duration(stats.run().pass);
    summary.prepare = duration(stats.run().prepare);
    summary.track = duration(stats.run().track);
    summary.dispatch = duration(dispatch);
    // Counts every frame number passed, with or without a packet: 300 at 30 a second make 10
    // seconds.
    summary.footage_seconds = static_cast<double>(frame_number) / fps;
    summary.resources_at_end = process_usage();
    summary.run_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return summary;
}

}  // namespace kelmtor
