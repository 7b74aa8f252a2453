#include "replay/footage_replay.h"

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
#include "pipeline/display_geometry.h"
#include "pipeline/gesture_pipeline.h"
#include "pipeline/headless_host.h"
#include "replay/cursor_jitter.h"
#include "replay/frame_explainer.h"
#include "replay/recorded_hands.h"
#include "vision/camera/camera_manager.h"
#include "vision/camera/footage_reader.h"
#include "vision/scene/person_validator.h"
#include "vision/tracking/hand_tracker.h"

namespace kelmtor {
namespace {

namespace fs = std::filesystem;

// A private folder for the settings and screenshots of one replay, removed after it.
class ScratchFolder {
  public:
    ScratchFolder() {
        std::random_device rd;
        path_ = fs::temp_directory_path() /
                ("kelmtor-replay-" + std::to_string(rd()) + "-" +
                 std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// The frames of a replay: the footage's, or, where recorded hands stand in
// for footage, blank frames of the given size, one per recorded entry.
class ReplayFrames {
  public:
    ReplayFrames(const ReplayOptions& o, std::size_t recorded_entries) {
        if (!o.files.empty()) {
            reader_.emplace(o.files, o.picture_fps);
            fps_ = reader_->fps();
        } else {
            blank_ =
                cv::Mat(o.frame_size->height, o.frame_size->width, CV_8UC3, cv::Scalar::all(0));
            blank_frames_ = static_cast<long>(recorded_entries);
            fps_ = o.picture_fps;
        }
    }
    bool next(cv::Mat& bgr) {
        if (reader_) {
            if (!reader_->next(bgr)) return false;
        } else {
            if (index_ + 1 >= blank_frames_) {
                ended_ = true;
                return false;
            }
            bgr = blank_;
        }
        ++index_;
        return true;
    }
    void restart() {
        if (reader_) reader_->restart();
        ended_ = false;
        index_ = -1;
    }
    bool ended() const { return reader_ ? reader_->ended() : ended_; }
    double fps() const { return fps_; }
    // The place of the frame read last in the footage, from 0.
    long index() const { return index_; }

  private:
    std::optional<FootageReader> reader_;
    cv::Mat blank_;
    long blank_frames_ = 0;
    bool ended_ = false;
    long index_ = -1;
    double fps_ = 30.0;
};

// The footage as a camera keeps to the replay's clock as a camera keeps to
// time: frame n arrives n frame intervals after the start. A read waits for
// the next frame to arrive; a read that comes late (a worker asleep at 5
// frames a second) takes the newest frame that has arrived and passes over
// the ones before it, as a camera drops the frames nobody took in time.
// Played again and again, the frames are counted on across the rounds.
class FootageSchedule {
  public:
    FootageSchedule(std::shared_ptr<ReplayFrames> frames, bool loop)
        : frames_(std::move(frames)), loop_(loop), interval_(1.0 / frames_->fps()) {}

    // When a read made at `now` gets its frame.
    double arrival(double now) const {
        return std::max(now, static_cast<double>(next_) * interval_);
    }
    // The frame a read at the clock's time gets, waiting on that clock (the
    // worker's) for its arrival; false at the end of the footage.
    bool read(Clock& clock, double now, cv::Mat& frame) {
        long due = static_cast<long>(std::floor(now / interval_ + 1e-6));
        if (due < next_) {
            clock.sleep_for(static_cast<double>(next_) * interval_ - now);
            due = next_;
        }
        for (; next_ < due; ++next_) {
            if (!step(nullptr)) return false;
        }
        if (!step(&frame)) return false;
        taken_ = next_++;
        return true;
    }
    // The first frame, for the camera's check at opening; the footage's
    // first read gets it again.
    bool probe(cv::Mat& frame) {
        probed_ = true;
        if (!frames_->next(first_)) return false;
        frame = first_;
        return true;
    }
    bool probed() const { return probed_; }
    // The number of the frame read last, counted from 0 across rounds (-1 before any).
    long taken() const { return taken_; }
    double interval() const { return interval_; }
    bool ended() const { return ended_; }

  private:
    // The next frame of the footage, into `frame` when given, else passed over.
    bool step(cv::Mat* frame) {
        if (!first_.empty()) {
            if (frame) *frame = first_;
            first_.release();
            return true;
        }
        cv::Mat bgr;
        if (!frames_->next(bgr)) {
            if (!loop_) {
                ended_ = true;
                return false;
            }
            frames_->restart();
            if (!frames_->next(bgr)) {
                ended_ = true;
                return false;
            }
        }
        if (frame) *frame = bgr;
        return true;
    }

    std::shared_ptr<ReplayFrames> frames_;
    bool loop_;
    double interval_;
    long next_ = 0;  // the number of the next frame the footage gives
    long taken_ = -1;
    bool ended_ = false;
    bool probed_ = false;
    cv::Mat first_;  // read for the camera's check and not yet given
};

// The footage as the worker's camera, reading on the worker's clock.
class FootageDevice final : public CaptureDevice {
  public:
    FootageDevice(std::shared_ptr<FootageSchedule> schedule, SimulatedClock& clock)
        : schedule_(std::move(schedule)), clock_(clock) {}
    bool is_opened() const override { return true; }
    bool read(cv::Mat& frame) override {
        if (!schedule_->probed()) return schedule_->probe(frame);
        return schedule_->read(clock_, clock_.now(), frame);
    }
    void release() override {}

  private:
    std::shared_ptr<FootageSchedule> schedule_;
    SimulatedClock& clock_;
};

// Recorded hands in place of the hand model: for each frame the worker
// tracks, the entry of the same place in the footage, cut and mirrored as the
// worker cuts and mirrors the frame, no more hands than the model would find.
class RecordedHandModel final : public HandModel {
  public:
    RecordedHandModel(std::shared_ptr<const RecordedHands> recorded,
                      std::shared_ptr<const ReplayFrames> frames, cv::Rect crop,
                      cv::Size camera_frame, int max_hands)
        : recorded_(std::move(recorded)),
          frames_(std::move(frames)),
          crop_(crop),
          camera_frame_(camera_frame),
          max_hands_(static_cast<std::size_t>(max_hands)) {}

    HandResults process(const cv::Mat&, const SearchArea&) override {
        HandResults hands = recorded_->frame(static_cast<std::size_t>(frames_->index()));
        if (hands.size() > max_hands_) {
            hands.multi_hand_landmarks.resize(max_hands_);
            hands.multi_hand_world_landmarks.resize(max_hands_);
            hands.multi_handedness.resize(max_hands_);
        }
        return VisionWorker::camera_to_display(std::move(hands), camera_frame_, crop_);
    }

  private:
    std::shared_ptr<const RecordedHands> recorded_;
    std::shared_ptr<const ReplayFrames> frames_;
    cv::Rect crop_;  // the part of the camera frame the worker cuts out
    cv::Size camera_frame_;
    std::size_t max_hands_;
};

// The machine a replay's first-run settings are made for, whatever machine it
// runs on: one that keeps up with a camera's 30 frames a second (the frame
// rate the hardware detection gives 12 processors and 16 GB), so that the
// trace depends on the footage and the settings alone.
class ReplayHardware final : public HardwareInfo {
  public:
    std::optional<int> logical_processors() const override { return 12; }
    std::optional<std::uint64_t> physical_memory_bytes() const override { return 16ull << 30; }
};

// What a replay counts of each pass the window's ticks take: the frames and
// those with hands (and which they are), the cursor's moves and its jitter at
// rest, and the pointer samples and moves for those who asked for them.
class PassRecorder {
  public:
    PassRecorder(GesturePipeline& pipeline, const ActionController& actions, ReplaySummary& summary,
                 FootageReplay::PointerSink on_pointer, FootageReplay::EventSink on_move,
                 std::mutex& trace_mutex)
        : pipeline_(pipeline),
          actions_(actions),
          summary_(summary),
          on_pointer_(std::move(on_pointer)),
          on_move_(std::move(on_move)),
          trace_mutex_(trace_mutex) {}

    // A pass of frame `frame`; the cursor had been placed `placements` times before it.
    void record(long frame, double time, long placements) {
        const FrameDispatcher& dispatcher = pipeline_.dispatcher();
        const bool placed_now = pipeline_.cursor().placements() != placements;
        ++summary_.frames;
        if (!dispatcher.last_hands().empty()) {
            ++summary_.frames_with_hands;
            summary_.hand_frames.push_back(frame);
        }
        const auto& pointer = dispatcher.pointer_routing().last_pointer_hand();
        const auto cursor_pos = actions_.last_cursor_pos();
        std::optional<CursorJitter::Placement> placed;
        if (placed_now && pointer && cursor_pos)
            placed = CursorJitter::Placement{(*pointer)[8], *cursor_pos};
        jitter_.frame(placed);
        if (on_pointer_) {
            ReplayPointerSample sample{frame, time, std::nullopt, cursor_pos, placed_now};
            const auto& hands = dispatcher.last_hands();
            const int place = dispatcher.pointer_routing().last_roles().pointer;
            if (dispatcher.last_route() == FrameDispatcher::Route::normal && place >= 0 &&
                place < static_cast<int>(hands.size()) && hands[place].raw_fingertip) {
                const DisplayGeometry& g = dispatcher.geometry();
                sample.fingertip = trackpad_to_screen(*hands[place].raw_fingertip, g.bbox,
                                                      {0, 0, g.screen_width, g.screen_height});
            }
            on_pointer_(sample);
        }
        if (cursor_pos && (!last_cursor_ || *cursor_pos != *last_cursor_)) {
            ++summary_.pointer_moves;
            if (on_move_) {
                std::lock_guard lock(trace_mutex_);
                on_move_({frame, time,
                          "POINTER: " + std::to_string(cursor_pos->first) + " " +
                              std::to_string(cursor_pos->second)});
            }
        }
        if (cursor_pos) last_cursor_ = *cursor_pos;
    }
    // The jitter's figures into the summary.
    void finish() {
        summary_.jitter_samples = jitter_.samples();
        summary_.jitter_median = jitter_.percentile(0.5);
        summary_.jitter_p95 = jitter_.percentile(0.95);
    }

  private:
    GesturePipeline& pipeline_;
    const ActionController& actions_;
    ReplaySummary& summary_;
    FootageReplay::PointerSink on_pointer_;
    FootageReplay::EventSink on_move_;
    std::mutex& trace_mutex_;
    CursorJitter jitter_;
    std::optional<std::pair<int, int>> last_cursor_;
};

// The recorded hands in place of the hand model: each frame's, cut and
// mirrored as the worker cuts and mirrors the camera frame of `camera_frame`.
HandModelFactory recorded_hand_model(std::shared_ptr<const RecordedHands> recorded,
                                     std::shared_ptr<const ReplayFrames> frames,
                                     const DisplayGeometry& geometry, cv::Size camera_frame) {
    VisionSettings cut;
    geometry.fill(cut);
    const cv::Rect crop = VisionWorker::crop_of(cut, camera_frame);
    return [recorded, frames, crop, camera_frame](const HandsOptions& o) {
        return std::make_unique<RecordedHandModel>(recorded, frames, crop, camera_frame,
                                                   o.max_num_hands);
    };
}

void report_error(const std::string& text) {
    std::cerr << "kelmtor-replay: " << text << "\n";
}

}  // namespace

std::string action_kind(const std::string& line) {
    static const std::regex trailing_numbers(R"(( -?[0-9]+)+$)");
    return std::regex_replace(line, trailing_numbers, "");
}

ReplaySummary FootageReplay::run(const ReplayOptions& options, Desktop& desktop,
                                 const EventSink& on_event, const FrameSink& on_frame,
                                 const PointerSink& on_pointer) {
    const auto started = std::chrono::steady_clock::now();
    std::shared_ptr<const RecordedHands> recorded;
    if (!options.landmarks_file.empty()) {
        try {
            recorded =
                std::make_shared<const RecordedHands>(RecordedHands::load(options.landmarks_file));
        } catch (const std::runtime_error& e) {
            throw FootageError(e.what());
        }
        if (options.files.empty() && !options.frame_size)
            throw FootageError("recorded landmarks without footage need a frame size");
    } else if (options.files.empty()) {
        throw FootageError("no footage");
    }
    auto reader = std::make_shared<ReplayFrames>(options, recorded ? recorded->size() : 0);
    const double fps = reader->fps();

    ScratchFolder scratch;
    if (!options.config_file.empty()) {
        std::error_code ec;
        fs::copy_file(options.config_file, scratch.path() / "configfile.ini", ec);
        if (ec) throw FootageError("cannot read the settings " + options.config_file);
    }
    const ReplayHardware hardware;
    // The settings' screenshot folder is neither made nor written to: a replay
    // saves screenshots only into a folder asked for.
    ConfigManager config(scratch.path(), hardware, report_error,
                         {.base = {}, .first_run_folder = "Screenshots", .make_at_load = false});
    Settings settings = *config.values();
    if (options.max_hands) settings.default_two_hand_mode = *options.max_hands == 2;
    const int complexity = options.complexity.value_or(settings.default_model_complexity);

    // Two threads' time, simulated: the window's (the dispatcher's ticks,
    // set tick by tick) and the vision worker's own, which passes as the
    // worker waits for the camera and paces itself; the replay runs whichever
    // comes first. Nothing reads the real time but the stage stamps.
    SimulatedClock clock;
    SimulatedClock worker_clock(true);
    long frame_number = 0;
    std::mutex trace_mutex;
    ReplaySummary summary;
    summary.footage_fps = fps;
    summary.complexity = complexity;
    summary.max_hands = settings.default_two_hand_mode ? 2 : 1;
    FrameExplainer* explainer = nullptr;  // with `explain`, once the pipeline stands
    // A line of the trace; the worker's own (the frame rate, the cooling)
    // tell how the program runs and count as no action.
    const auto trace = [&](const std::string& line, bool action) {
        std::lock_guard lock(trace_mutex);
        const ReplayEvent event{frame_number, static_cast<double>(frame_number) / fps, line};
        if (action) ++summary.actions_by_kind[action_kind(line)];
        if (explainer) explainer->line(line);
        if (on_event) on_event(event);
    };
    const auto emit = [&](const std::string& line) { trace(line, true); };

    auto schedule = std::make_shared<FootageSchedule>(reader, options.frame_limit > 0);
    CameraManager camera(
        CameraSource{0, options.files.empty() ? options.landmarks_file : options.files.front()},
        640, 480, utf8_from_path(scratch.path()),
        [schedule, &worker_clock](const CameraSource&, int, int) {
            return std::make_unique<FootageDevice>(schedule, worker_clock);
        },
        worker_clock, [](const std::string&) {});
    const auto screen = desktop.screen().screen_size().value_or(ScreenSize{1920, 1080});
    const DisplayGeometry geometry =
        compute_display_geometry(screen.width, screen.height, camera.width(), camera.height(),
                                 TrackpadMargins::of(settings));

    HeadlessHost host;
    host.window_flags = WindowFlags::of(settings);

    const HandModelFactory hand_model =
        recorded
            ? recorded_hand_model(recorded, reader, geometry, {camera.width(), camera.height()})
            : default_hand_model_factory();
    const auto make_tracker = [hand_model](int c) {
        return std::make_shared<HandTracker>(c, HandTracker::kDetectionConfidence,
                                             HandTracker::kTrackingConfidence, hand_model);
    };
    auto tracker = make_tracker(complexity);
    // Built before the first frame, as the program does: a missing or broken
    // model ends the replay with its error instead of a run without hands.
    if (!recorded) tracker->load();

    GestureRecognizer gr;
    ActionController actions(desktop, clock, emit, report_error);
    PipelineStats stats;
    DurationHistogram dispatch;
    // The person check answers on the worker's thread and time: its answers
    // depend on the footage alone. With recorded hands there are no pictures
    // to check. A replay keeps no training files and asks for no keep-awake.
    GesturePipeline pipeline(
        {.config = config,
         .camera = camera,
         .hand_tracker = tracker,
         .gr = gr,
         .actions = actions,
         .desktop = desktop,
         .host = host,
         .clock = clock,
         .worker_clock = &worker_clock,
         .stamp_clock = &system_clock(),  // the stages' real times
         .make_tracker = make_tracker,
         .person_model =
             recorded ? PersonValidator::ModelFactory() : PersonValidator::pose_model_factory(),
         .person_threading = PersonValidator::Threading::calling_thread,
         .keep_awake = false,
         .steps = options.steps,
         .log_error = report_error,
         .screenshot_folder =
             [&options] {
                 return options.screenshot_dir.empty() ? std::string()
                                                       : options.screenshot_dir + "/";
             },
         .stats = &stats,
         .worker_message = [&trace](const std::string& text) { trace("APP: " + text, false); }},
        settings, geometry);
    FrameDispatcher& dispatcher = pipeline.dispatcher();
    CursorController& cursor = pipeline.cursor();

    host.on_message = [&](const std::string& text) {
        // The desktop actions' own lines reach the console too; they are traced once.
        if (text.rfind("ACTION: ", 0) != 0) emit("APP: " + text);
    };

    std::optional<FrameExplainer> explaining;
    if (options.explain) {
        explaining.emplace(dispatcher, cursor, gr);
        explainer = &*explaining;
        actions.set_rule_listener([explainer](std::string_view gesture, const std::string& rule) {
            explainer->rule(gesture, rule);
        });
    }

    PassRecorder passes(pipeline, actions, summary, on_pointer,
                        options.report_pointer_moves ? on_event : EventSink(), trace_mutex);
    double next_profile_poll = 0.0;
    // One tick of the window at the window's time: the timer's, or one the
    // worker's hand-over asks for at once (which counts no tick cooldowns).
    const auto tick = [&](double at, bool timer_tick) {
        clock.set(at);
        if (timer_tick && at >= next_profile_poll) {
            pipeline.poll_profile();
            next_profile_poll = at + 0.5;
        }
        const long placements = cursor.placements();
        if (explainer) explainer->before_tick();
        const auto tick_start = std::chrono::steady_clock::now();
        const int delay = pipeline.tick(timer_tick);
        if (dispatcher.last_tick_was_pass()) {
            dispatch.add(std::chrono::duration<double, std::milli>(
                             std::chrono::steady_clock::now() - tick_start)
                             .count());
        }
        actions.join_workers();  // click workers finish within their tick: a stable trace
        const double frame_time = static_cast<double>(frame_number) / fps;
        if (explainer) {
            if (dispatcher.last_tick_was_pass()) {
                if (on_frame) on_frame(explainer->explain(frame_number, frame_time));
            } else {
                explainer->take_fired();
            }
        }
        if (dispatcher.last_tick_was_pass()) passes.record(frame_number, frame_time, placements);
        return delay;
    };
    // The window's timer: its first tick 10 ms after the start, then after
    // each tick's delay, 100 ms while the worker sleeps.
    double next_tick = FrameDispatcher::kTickMs / 1000.0;
    const auto timer_ticks_before = [&](double until) {
        while (next_tick < until) {
            const int delay = tick(next_tick, true);
            constexpr int kAsleepTickMs = 100;
            const bool asleep = pipeline.worker().sleep_mode() && delay == FrameDispatcher::kTickMs;
            next_tick += (asleep ? kAsleepTickMs : delay) / 1000.0;
        }
    };
    double last_arrival = 0.0;
    bool resources_sampled = false;
    for (;;) {
        if (options.frame_limit > 0 && schedule->taken() + 1 >= options.frame_limit) break;
        if (!resources_sampled && schedule->taken() + 1 >= 500) {
            summary.resources_at_500 = process_usage();
            resources_sampled = true;
        }
        // The worker's next pass gets its frame when the frame arrives; the
        // window's timer ticks until then.
        const double arrival = schedule->arrival(worker_clock.now());
        timer_ticks_before(arrival);
        const long taken = schedule->taken();
        pipeline.run_worker_pass();
        if (schedule->taken() != taken) {
            frame_number = schedule->taken();
            last_arrival = arrival;
        }
        if (schedule->ended()) break;
        // A packet is taken as soon as it is handed over, as the window does,
        // unless the dispatcher is backing off after failures.
        if (pipeline.vision_queue().full() && dispatcher.error_delay() == FrameDispatcher::kTickMs)
            tick(std::max(arrival, clock.now()), false);
    }
    // The last frame's ticks.
    timer_ticks_before(last_arrival + schedule->interval());
    ++frame_number;
    // The program's way out: nothing stays held.
    pipeline.release_held_input("end of the footage: held input let go");
    if (recorded && static_cast<long>(recorded->size()) != reader->index() + 1 &&
        options.frame_limit == 0) {
        report_error("the landmarks hold " + std::to_string(recorded->size()) +
                     " frames, the footage " + std::to_string(reader->index() + 1) +
                     "; frames were matched by their order");
    }
    if (explainer) {
        FrameExplanation end;
        end.frame = frame_number;
        end.time = static_cast<double>(frame_number) / fps;
        end.route = "end of the footage";
        end.fired = explainer->take_fired();
        if (!end.fired.empty() && on_frame) on_frame(end);
    }

    for (const auto& [name, when] : dispatcher.training().completed())
        summary.training_completed.push_back(name);
    passes.finish();
    const auto duration = [](const DurationHistogram& h) {
        return ReplaySummary::Duration{h.median(), h.percentile(0.95)};
    };
    // The worker's stamps are real; the dispatcher's clock is the footage's.
    summary.pass = duration(stats.run().pass);
    summary.prepare = duration(stats.run().prepare);
    summary.track = duration(stats.run().track);
    summary.dispatch = duration(dispatch);
    summary.footage_seconds = static_cast<double>(frame_number) / fps;
    summary.resources_at_end = process_usage();
    summary.run_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return summary;
}

}  // namespace kelmtor
