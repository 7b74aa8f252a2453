/*
 * Takes vision packets from a slot one tick at a time, turns their hands into input, and then has
 * the host draw the result. Each packet follows one route: no hands, paused, tracking off,
 * training or normal. The gesture handlers share one context and the modifier state, and held
 * input is let go whenever a route stops the hands from steering. Hands are handled before the
 * picture is built, so the view shows the state that this packet led to. Failures are logged and
 * slow the ticks down instead of ending them.
 */
#include "pipeline/frame_dispatcher.h"

#include <algorithm>
#include <cstdio>
#include <opencv2/imgproc.hpp>

#include "core/app_logger.h"
#include "pipeline/display_frame.h"
#include "pipeline/status_line.h"
#include "vision/tracking/hand_tracker.h"

namespace kelmtor {

// The parameter is moved into c_ first, so the helpers are built from c_ and never from c. Both
// the refresh callback and the actions keep a pointer to this object, so it must stay at its
// address while they are in use.
FrameDispatcher::FrameDispatcher(Collaborators c, DisplayGeometry geometry)
    : c_(std::move(c)),
      geometry_(geometry),
      ctx_(c_.gr, c_.actions, c_.host, c_.clock),
      modifiers_(ctx_),
      global_(ctx_, modifiers_),
      screenshot_(ctx_, c_.screenshot_folder),
      focus_toggle_(ctx_, modifiers_),
      routing_(ctx_, {modifiers_, screenshot_, focus_toggle_, c_.cursor, c_.profile_manager}),
      training_(ctx_, c_.training_dir, c_.log_error),
      pause_(c_.physical_input, c_.clock) {
    if (!c_.log_error) c_.log_error = [](const std::string& text) { kelmtor::log_error(text); };
    ctx_.refresh_status = [this] { refresh_status_line(); };
    c_.actions.set_app_window(this);
}

// Workers are joined before the window pointer is cleared, so none of them is still running when
// this object goes away.
FrameDispatcher::~FrameDispatcher() {
    c_.actions.join_workers();
    c_.actions.set_app_window(nullptr);
}

// Puts the line together afresh from current state on each call; without an asleep callback the
// worker counts as awake.
std::string FrameDispatcher::status_line() const {
    const WindowFlags flags = c_.host.flags();
    const bool asleep = c_.asleep && c_.asleep();
    return status_line_text(flags.track_flag, routing_.current_gesture_name(), asleep,
                            modifiers_.active_modifiers(), practice_, pause_.status());
}

// practice_ has three states: no value when practice is off, an empty text when it is on with
// nothing done yet, and otherwise the last action. Setting the state it already has changes
// nothing, so a shown sentence survives.
void FrameDispatcher::set_practice(bool on) {
    if (on == practice_.has_value()) return;
    practice_ = on ? std::optional<std::string>("") : std::nullopt;
    refresh_status_line();
}

void FrameDispatcher::note_practice_action(const std::string& sentence) {
    if (!practice_) return;
    practice_ = sentence;
    refresh_status_line();
}

void FrameDispatcher::refresh_status_line() {
    c_.host.update_console_header(status_line());
}

// Called from catch blocks, so an exception thrown by the logger is swallowed here; otherwise it
// would escape from the tick or cut short the drawing.
void FrameDispatcher::error(const std::string& text) {
    try {
        c_.log_error(text);
    } catch (...) {
    }
}

// Returns the delay in milliseconds that the caller should wait before the next tick.
int FrameDispatcher::tick(bool timer_tick) {
    // One tick at a time. A tick asked for while one runs takes nothing: its
    // packet stays in the slot for the next, and the running tick keeps its hands.
    if (ticking_) return kTickMs;
    ticking_ = true;
    // Clears the flag on every way out, exceptions included; left set, it would turn all later
    // ticks away.
    struct EndOfTick {
        bool& ticking;
        ~EndOfTick() { ticking = false; }
    } end_of_tick{ticking_};
    // Cooldowns counted in ticks run on the timer, packet or not.
    if (timer_tick) {
        global_.tick_cooldowns();
        routing_.tick_cooldowns();
    }
    last_tick_was_pass_ = false;
    try {
        // Runs before the slot is looked at, so using the mouse or keyboard lets go of held input
        // even when no packet has come.
        update_pause();
        auto packet = c_.vision_queue.try_take();
        if (!packet) return kTickMs;
        // Set before processing, so a packet that fails still counts as a pass. It has left the
        // slot by then and is not tried again.
        last_tick_was_pass_ = true;
        FrameTiming timing;
        timing.times = packet->times;
        timing.taken = c_.clock.monotonic_seconds();
        // Comparing the move count before and after tells whether this packet moved the pointer;
        // the last move time alone could belong to an earlier one.
        const long moves = c_.actions.cursor_moves();
        process(*packet);
        if (c_.actions.cursor_moves() != moves)
            timing.pointer_moved = c_.actions.last_cursor_move_time();
        timing.shown = c_.clock.monotonic_seconds();
        timing.hands = !hands_data_.empty();
        last_timing_ = timing;
        if (c_.stats) c_.stats->record(timing);
        pf_error_delay_ = kTickMs;
        return kTickMs;
    } catch (...) {
        const double now = c_.clock.wall_seconds();
        // A fault that repeats with every packet is logged at most about once a second.
        if (now - last_process_error_time_ > 1.0) {
            error("Error in process_frame:\n" + current_exception_text());
            last_process_error_time_ = now;
        }
        // Failures in a row double the delay: twice kTickMs, then four times, up to kMaxDelayMs.
        // Only a packet processed without error resets it; an empty tick returns kTickMs but
        // leaves the doubled value in place.
        pf_error_delay_ = std::min(kMaxDelayMs, pf_error_delay_ * 2);
        return pf_error_delay_;
    }
}

// Turns normalised landmarks into display-frame pixels, keeping the tracker's order of hands.
HandsData FrameDispatcher::build_hands(const HandResults& results) const {
    HandsData hands;
    hands.reserve(results.size());
    for (std::size_t i = 0; i < results.size(); ++i) {
        HandEntry entry;
        // Without a handedness list every hand counts as a left hand.
        if (!results.multi_handedness.empty()) {
            // Once there is a handedness list, a hand with no entry in it is not a left hand.
            entry.is_left = i < results.multi_handedness.size() &&
                            !results.multi_handedness[i].empty() &&
                            results.multi_handedness[i].front().label == "Left";
        }
        entry.lm = HandTracker::extract_landmarks(results.multi_hand_landmarks[i], geometry_.disp_w,
                                                  geometry_.disp_h);
        // The raw list may be shorter than the list of hands; a hand beyond its end gets no raw
        // fingertip. The tip keeps its fraction: x = 0.5 on a 1409 pixel wide frame gives 704.5.
        if (i < results.multi_hand_raw_landmarks.size()) {
            const NormalizedLandmark& tip = results.multi_hand_raw_landmarks[i][8];
            entry.raw_fingertip = PrecisePoint{static_cast<double>(tip.x) * geometry_.disp_w,
                                               static_cast<double>(tip.y) * geometry_.disp_h};
        }
        hands.push_back(entry);
    }
    return hands;
}

// Handles the hands first, then rates the light, then draws. A minimised window without an overlay
// ends the work after the light check, so that rating stays current even when nothing is drawn.
void FrameDispatcher::process(VisionPacket& packet) {
    // Tracking on again starts with no action of before.
    if (practice_ && !practice_->empty() && !c_.host.flags().track_flag) practice_ = "";
    if (packet.results && !packet.results->empty()) {
        hands_data_ = build_hands(*packet.results);
        guard_.assess(hands_data_, c_.clock.monotonic_seconds(),
                      cv::Size(geometry_.disp_w, geometry_.disp_h));
        hand_pass(hands_data_);
    } else {
        // Emptied so that the frame timing and later readers do not see the hands of an earlier
        // packet.
        hands_data_.clear();
        guard_.forget();
        last_route_ = Route::no_hands;
        no_hands_pass();
    }

    // Read after the hands are handled, because a gesture may just have changed the window or its
    // flags and the picture should follow.
    const WindowFlags flags = c_.host.flags();
    const bool minimized = is_minimized();
    const bool hidden = is_hidden(minimized, flags);

    const DisplayFrame frame(packet.image.size(), packet.display);
    const double now = c_.clock.wall_seconds();
    // The light is rated at most twice a second, from the grey camera picture if there is one,
    // else the raw one, else the prepared image.
    if (now - last_light_check_ >= 0.5) {
        last_light_check_ = now;
        analyse_light(!packet.camera_grey.empty() ? packet.camera_grey
                      : packet.raw_image.empty()  ? packet.image
                                                  : packet.raw_image,
                      packet.display);
    }

    // What will be shown: the trackpad part for the preview, or all of it
    // when the overlay cuts the hands' close-ups from it.
    const bool overlay = hidden && flags.show_overlay;
    if (minimized && !overlay) {
        // Nobody sees a picture: none is drawn.
        if (c_.host.overlay_shown()) c_.host.withdraw_overlay();
        return;
    }
    const cv::Rect preview = preview_rect(frame.display());
    FrameView view{.image = packet.image,
                   .display = frame.display(),
                   .results = packet.results,
                   .hidden = hidden,
                   .glow = ctx_.current_glow(),
                   .light_score = current_light_score_,
                   .light_issues = current_light_issues_,
                   .active_modifiers = modifiers_.active_modifiers(),
                   .is_3fp_ready = global_.three_finger_ready_frames() > 0,
                   .region = overlay ? cv::Rect() : preview};
    if (light_measured_) view.light_colour = current_light_color_;
    view.tracker_crashed = c_.tracker_crashed && c_.tracker_crashed();
    if (c_.person_text) view.person_text = c_.person_text();
    if (flags.training_mode) view.training = training_view();
    if (const auto progress = c_.cursor.dwell.progress();
        progress && last_route_ == Route::normal) {
        // resting_at() is dereferenced unchecked, so it has to hold a value whenever progress()
        // does. The spot is in screen pixels and is mapped back into the trackpad box, where the
        // ring is drawn.
        const auto [x, y] = *c_.cursor.dwell.resting_at();
        const PrecisePoint at =
            screen_to_trackpad({1.0 * x, 1.0 * y}, geometry_.bbox, pointer_screen());
        view.dwell = DwellRing{{at.x, at.y}, *progress};
    }
    view.paused = pause_.status();
    const RenderedFrame rendered = c_.host.render(view);

    if (overlay) {
        c_.host.show_overlay(rendered, view);
    } else if (c_.host.overlay_shown()) {
        c_.host.withdraw_overlay();
    }

    if (!minimized && !rendered.image.empty()) {
        const cv::Rect drawn(rendered.origin, rendered.image.size());
        // The host may have drawn more or less than the preview, so only the overlap is shown,
        // shifted into the image's own coordinates. With the preview at (352, 118), an image drawn
        // from (0, 0) is cut at (352, 118) and one drawn from (352, 118) at (0, 0).
        const cv::Rect shown = preview & drawn;
        if (!shown.empty()) c_.host.show_preview(rendered.image(shown - rendered.origin));
    }
}

// Gathers copies for the view; a checklist entry without a note gets no entry in the notes.
TrainingView FrameDispatcher::training_view() const {
    TrainingView t;
    t.lines = training_.lines();
    t.checklist = training_.checklist();
    for (const auto& [name, when] : training_.completed()) t.completed[name] = when;
    for (const auto& name : t.checklist) {
        const std::string note = ctx_.bindings.checklist_note(name);
        if (!note.empty()) t.notes[name] = note;
    }
    return t;
}

// The trackpad box widened by the preview margins and clamped to the frame. A box of 352, 118,
// 1057, 516 with no margins gives 705x398 pixels at (352, 118); if clamping leaves nothing, the
// result is empty.
cv::Rect FrameDispatcher::preview_rect(cv::Size frame) const {
    const TrackpadBox& b = geometry_.bbox;
    const int x0 = std::max(0, b.x1 - geometry_.vis_margin_x);
    const int x1 = std::min(frame.width, b.x2 + geometry_.vis_margin_x);
    const int y0 = std::max(0, b.y1 - geometry_.vis_margin_top);
    const int y1 = std::min(frame.height, b.y2 + geometry_.vis_margin_bottom);
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

void FrameDispatcher::update_pause() {
    const bool was = pause_.paused();
    // The old state has to be read before update() changes it; only a change goes further, so
    // input is let go once per pause and not on every tick.
    if (pause_.update() == was) return;
    if (pause_.paused()) {
        // The user's hand is on the mouse or the keys: nothing of the hands' stays held.
        c_.actions.fired_by("", std::string(pause_.cause() == PhysicalInputPause::Cause::mouse
                                                ? "the mouse in use"
                                                : "the keyboard in use") +
                                    ": the hands set aside, held input let go");
        release_held_input();
    }
    refresh_status_line();
}

// Lets go of nothing itself, since update_pause() did that when the pause began.
void FrameDispatcher::paused_pass() {
    last_route_ = Route::paused;
    // When the hands take over again they start afresh, as hands coming into view.
    c_.cursor.reset_filters();
    global_.on_no_hands_pass();
    routing_.on_no_hands_pass();
    screenshot_.cancel_hand_lost();
}

// The checks run in order of precedence: a pause counts only while tracking is on, then come
// tracking off, training and normal routing.
void FrameDispatcher::hand_pass(const HandsData& hands) {
    if (pause_.paused() && c_.host.flags().track_flag) {
        paused_pass();
        return;
    }
    const GlobalPoses seen = global_.evaluate(hands);
    // Read after the global poses, which are evaluated even with tracking off, so a flag they
    // change counts in this same pass.
    const WindowFlags flags = c_.host.flags();
    if (!flags.track_flag) {
        last_route_ = Route::tracking_off;
        c_.actions.fired_by("", "tracking off: held input let go");
        release_held_input();
        return;
    }
    if (flags.training_mode) {
        last_route_ = Route::training;
        training_.scan(hands, flags.two_hand_mode);
        return;
    }
    last_route_ = Route::normal;
    // Caught here and not in tick(), so a routing error neither slows the ticks nor stops the
    // picture from being drawn.
    try {
        routing_.route(hands, seen, global_.three_finger_ready_frames(), geometry_,
                       pointer_screen(), flags.two_hand_mode);
    } catch (...) {
        error("Tracking error: " + current_exception_text());
    }
}

// Without a pointer area the hands steer over the whole screen, starting at (0, 0).
ScreenRect FrameDispatcher::pointer_screen() {
    const ScreenRect screen{0, 0, geometry_.screen_width, geometry_.screen_height};
    return c_.pointer_area ? c_.pointer_area->area(c_.host.main_window(), screen) : screen;
}

// Safe to repeat on every pass: the button and the task switcher are released only if the actions
// report them as held.
void FrameDispatcher::release_held_input() {
    modifiers_.release_all_modifiers();
    if (c_.actions.is_left_clicked()) c_.actions.left_click_up();
    if (c_.actions.is_alt_tabbing()) c_.actions.cancel_alt_tab();
}

// Runs for every packet without hands, so filters and handlers start fresh when a hand comes back.
void FrameDispatcher::no_hands_pass() {
    c_.cursor.reset_filters();
    training_.on_no_hands_pass();
    c_.actions.fired_by("", "no hands in view: held input let go");
    release_held_input();
    global_.on_no_hands_pass();
    routing_.on_no_hands_pass();
    screenshot_.cancel_hand_lost();
}

bool FrameDispatcher::is_minimized() {
    return c_.host.is_iconic() || c_.host.logical_minimized();
}

// An always-on-top window counts as visible unless minimised. Otherwise it is hidden when the
// foreground belongs to neither it nor the overlay; if asking for the overlay window throws, 0 is
// compared instead.
bool FrameDispatcher::is_hidden(bool minimized, const WindowFlags& flags) {
    if (minimized) return true;
    if (flags.always_on_top) return false;
    const WindowId foreground = c_.host.foreground_window();
    WindowId overlay = 0;
    try {
        overlay = c_.host.overlay_window();
    } catch (...) {
        overlay = 0;
    }
    return foreground != c_.host.main_window() && foreground != overlay;
}

void FrameDispatcher::analyse_light(const cv::Mat& raw_image, cv::Size display) {
    // The same picture again (a still scene asleep) rates the same: kept, the
    // last one also keeps its buffer from being taken by another picture.
    if (same_picture(raw_image, light_picture_) && display == light_display_) return;
    // The camera's own light, before any equalisation (the equalised picture
    // would hide a dark room, and the worker equalises only when this rating
    // says the light is poor), at the size the worker prepared it, never
    // scaled up for the display: the analyzer reads the sharpness at its own
    // scale.
    const LightReport report = light_analyzer_.analyze(raw_image);
    light_picture_ = raw_image;
    light_display_ = display;
    current_light_score_ = report.score;
    light_measured_ = true;
    current_light_color_ = report.colour;
    // The worker's settings are touched only when the issues change, not on every rating.
    if (report.issues != current_light_issues_) {
        current_light_issues_ = report.issues;
        if (c_.vision_settings) {
            c_.vision_settings->update(
                [&](VisionSettings& s) { s.current_light_issues = current_light_issues_; });
        }
    }
    // Eight characters hold the hash, six digits and the closing zero. The masks keep each channel
    // to two digits, so 255, 128, 0 gives #ff8000.
    char colour[8];
    std::snprintf(colour, sizeof(colour), "#%02x%02x%02x", report.colour[0] & 0xff,
                  report.colour[1] & 0xff, report.colour[2] & 0xff);
    c_.host.set_light_swatch(colour);
}

}  // namespace kelmtor
