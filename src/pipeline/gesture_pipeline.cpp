/*
 * Builds the vision worker, person check, cursor, pointer area and frame dispatcher around one set
 * of collaborators and keeps their settings in step. The worker reads the settings store and is
 * given the one-slot queue that the dispatcher takes its packets from. Both the store and the
 * dispatcher are fed from `settings_` and `geometry_`, so a change is written to those members
 * first and passed on afterwards. The tracking switch is the exception: it belongs to the host's
 * flags and is compared with the store after each tick.
 */
#include "pipeline/gesture_pipeline.h"

#include "core/app_logger.h"

namespace kelmtor {

// Called while the members are still being initialised, so it may use only those declared before
// `worker_`. The person check goes over as a plain pointer, null without a model; this class keeps
// ownership. The session is null when `keep_awake` is off.
VisionWorker::Collaborators GesturePipeline::worker_parts() {
    VisionWorker::Collaborators w{.camera = c_.camera,
                                  .settings = vision_settings_,
                                  .vision_queue = vision_queue_,
                                  .config = c_.config,
                                  .person_validator = person_validator_.get(),
                                  .session = c_.keep_awake ? &c_.desktop.session() : nullptr,
                                  .clock = &worker_clock(),
                                  .stamp_clock = c_.stamp_clock,
                                  .log_message = c_.worker_message,
                                  .update_console_header = c_.worker_status_changed,
                                  .packet_ready = c_.packet_ready,
                                  .log_error = c_.log_error,
                                  .make_tracker = c_.make_tracker,
                                  .app_start_time = worker_clock().wall_seconds()};
    return w;
}

// Members are initialised in the order the header declares them, which this list depends on: the
// comma expression for `worker_` publishes first and needs `settings_`, `geometry_` and the store
// to exist. The initialisers read `c_`, since `c` has been moved from. The closures capture `this`
// and look at the worker and the person check only when called.
GesturePipeline::GesturePipeline(Collaborators c, const Settings& settings,
                                 const DisplayGeometry& geometry)
    : c_(std::move(c)),
      settings_(settings),
      geometry_(geometry),
      person_validator_(c_.person_model ? std::make_unique<PersonValidator>(
                                              c_.person_model, worker_clock(), c_.person_threading)
                                        : nullptr),
      profile_manager_(c_.desktop.windows()),
      cursor_(c_.actions, c_.gr, c_.clock),
      pointer_area_(c_.desktop.screen(), c_.desktop.windows(), c_.clock),
      // The settings the worker reads are in place before it is built.
      vision_settings_(),
      vision_queue_(),
      worker_((publish_vision_settings(), worker_parts()), std::move(c_.hand_tracker)),
      dispatcher_(FrameDispatcher::Collaborators{
                      .vision_queue = vision_queue_,
                      .host = c_.host,
                      .gr = c_.gr,
                      .actions = c_.actions,
                      .cursor = cursor_,
                      .profile_manager = profile_manager_,
                      .clock = c_.clock,
                      .screenshot_folder = c_.screenshot_folder
                                               ? c_.screenshot_folder
                                               : [this] { return c_.config.values()->path; },
                      .vision_settings = &vision_settings_,
                      .log_error = c_.log_error,
                      .training_dir = c_.training_dir,
                      .stats = c_.stats,
                      .pointer_area = &pointer_area_,
                      .asleep = [this] { return worker_.sleep_mode(); },
                      .tracker_crashed = [this] { return worker_.mediapipe_crashed(); },
                      .person_text =
                          [this] {
                              return person_validator_ ? person_validator_->get_result()
                                                       : std::string();
                          },
                      .physical_input = c_.physical_input},
                  geometry_) {
    apply_pointer_settings(settings_);
    if (const auto tracker = worker_.hand_tracker())
        tracker->set_mode(settings_.default_two_hand_mode);
    // A screen name that cannot be parsed falls back to `window`.
    pointer_area_.set_mode(
        parse_pointer_screen(settings_.default_pointer_screen).value_or(PointerScreen::window));
    // Entries that cannot be read are reported here, to the error log when the caller gave no
    // function of its own.
    dispatcher_.set_bindings(GestureBindings::from_entries(
        settings_.gestures,
        c_.log_error ? c_.log_error : [](const std::string& line) { kelmtor::log_error(line); }));
    dispatcher_.set_hand_guard(HandGuardSettings::from(settings_));
}

// The cursor takes the settings first because `practise_dwell` reads the dwell values back from
// it.
void GesturePipeline::apply_pointer_settings(const Settings& s) {
    cursor_.apply_settings(s);
    practise_dwell();
    PhysicalInputPause& pause = dispatcher_.physical_input_pause();
    pause.set_enabled(s.default_pause_for_real_input);
    pause.set_resume_seconds(s.default_pause_seconds);
}

GesturePipeline::~GesturePipeline() {
    stop();
}

void GesturePipeline::start() {
    worker_.start();
}

// The worker stops before the person check, to which it holds a plain pointer. The destructor
// calls this too, so an earlier explicit stop makes that call do nothing.
void GesturePipeline::stop() {
    if (stopped_) return;
    stopped_ = true;
    worker_.stop();
    if (person_validator_) person_validator_->shutdown();
}

// Publishes only on a difference: if the store holds true and a gesture turns the host's flag to
// false, this tick publishes once, and the next finds both equal.
int GesturePipeline::tick(bool timer_tick) {
    const int delay = dispatcher_.tick(timer_tick);
    // A gesture may have switched tracking: the worker follows.
    if (vision_settings_.get()->track_flag != c_.host.flags().track_flag) publish_vision_settings();
    return delay;
}

void GesturePipeline::apply(const Settings& s) {
    // The old values are kept to detect changes: training files and the tracker's mode are touched
    // only when their own setting differs.
    const Settings before = settings_;
    settings_ = s;
    // The entries were read (and their faults told) at the start; a save
    // only writes readable ones.
    dispatcher_.set_bindings(GestureBindings::from_entries(s.gestures, {}));
    dispatcher_.set_hand_guard(HandGuardSettings::from(s));
    pointer_area_.set_mode(
        parse_pointer_screen(s.default_pointer_screen).value_or(PointerScreen::window));
    apply_pointer_settings(s);
    if (s.default_training_mode != before.default_training_mode) {
        if (s.default_training_mode) {
            dispatcher_.training().load_training_progress();
        } else {
            dispatcher_.training().save_training_progress();
        }
    }
    if (s.default_two_hand_mode != before.default_two_hand_mode) {
        // The tracker in use: the worker builds a new one when it changes the
        // model's complexity or restarts it after a crash.
        if (const auto tracker = worker_.hand_tracker()) tracker->set_mode(s.default_two_hand_mode);
    }
    publish_vision_settings();
    dispatcher_.refresh_status_line();
}

// A failure while telling the listener or letting go is swallowed, so the action workers are still
// joined. With an empty `why` the listener is not told a reason.
void GesturePipeline::release_held_input(std::string_view why) {
    try {
        if (!why.empty()) c_.actions.fired_by("", std::string(why));
        dispatcher_.release_held_input();
    } catch (...) {
    }
    c_.actions.join_workers();
}

// Must run again whenever the dwell settings or the geometry change, since the radius depends on
// both.
void GesturePipeline::practise_dwell() {
    const DwellSettings& dwell = cursor_.dwell.settings();
    if (!dwell.on) {
        dispatcher_.training().set_dwell(std::nullopt);
        return;
    }
    // The radius in display-frame pixels, as the trackpad's width spans the screen's.
    const double frame_pixels = geometry_.box_w() / std::max(1.0, 1.0 * geometry_.screen_width);
    dispatcher_.training().set_dwell(
        TrainingMode::Dwell{dwell.seconds, dwell.radius * frame_pixels});
}

void GesturePipeline::set_geometry(const DisplayGeometry& geometry) {
    geometry_ = geometry;
    dispatcher_.set_geometry(geometry_);
    practise_dwell();
    publish_vision_settings();
}

void GesturePipeline::set_show_raw_camera(bool on) {
    show_raw_camera_ = on;
    publish_vision_settings();
}

// The constructor runs this before the worker and dispatcher exist, so it must not touch either of
// them.
void GesturePipeline::publish_vision_settings() {
    vision_settings_.update([&](VisionSettings& s) {
        geometry_.fill(s);
        s.track_flag = c_.host.flags().track_flag;
        s.two_hand_mode = settings_.default_two_hand_mode;
        s.show_raw_camera = show_raw_camera_;
        s.steps = c_.steps;
    });
}

}  // namespace kelmtor
