/*
 * Moves settings between the running window and its settings dialog. current_settings() merges the
 * stored configuration with the live state, the dialog starts from that, and its choice comes back
 * through apply(), which saves first and then hands the values to the states, the host, the
 * pipeline, the layout and the camera. Leaving training mode takes the same path with two fields
 * changed. Practice mode stays out of the saved settings: the desktop and the dispatcher are both
 * switched, and reported sentences are queued to the window's thread before they reach the
 * console.
 */
#include "gui/settings_controller.h"

#include "core/app_logger.h"
#include "core/paths.h"

namespace kelmtor {
namespace {

const char* kPracticeOn =
    "PRACTICE MODE: the gestures act on nothing; every action they would send is shown "
    "here and in the status line.";

}  // namespace

SettingsController::SettingsController(Parts parts) : p_(std::move(parts)) {
    if (!p_.practice) return;
    // Sentences may come from the click workers: they reach the console here.
    p_.practice->set_reporter([this](const std::string& sentence) {
        // The sentence is captured by value because the queued call runs after the reporter has
        // returned.
        QMetaObject::invokeMethod(
            &p_.window, [this, sentence] { practice_said(sentence); }, Qt::QueuedConnection);
    });
    // Practice mode can be on before the window exists. The dispatcher must be told here, because
    // set_practice() returns early when the desktop already has the wanted state.
    if (p_.practice->practice()) {
        p_.pipeline.dispatcher().set_practice(true);
        p_.window_ops.log_message(kPracticeOn);
    }
}

// The reporter holds `this`, so it is emptied before the controller goes away.
SettingsController::~SettingsController() {
    if (p_.practice) p_.practice->set_reporter({});
}

Settings SettingsController::current_settings() const {
    Settings s = *p_.config.values();
    s.default_camera_channel = p_.camera.channel();
    // The chosen opacity, not the 100 that apply() puts on screen while is_solid_override is set;
    // otherwise a save in that state would overwrite the choice.
    s.default_opacity = p_.states.opacity_val;
    s.default_bg_video = p_.host.show_window_flag();
    s.default_tracking = p_.host.track_flag();
    s.default_start_at_login = p_.start_at_login && p_.start_at_login->enabled();
    return s;
}

SettingsStart SettingsController::settings_start() const {
    SettingsStart s;
    s.settings = current_settings();
    s.error_log = p_.error_log;
    s.practice_mode = practice();
    s.gestures = p_.pipeline.dispatcher().bindings();
    setting_from_text(p_.config.autodetect_fps(), s.machine_fps);
    return s;
}

void SettingsController::show_settings() {
    // exec() runs an event loop of its own, so a second call can arrive while the dialog is open;
    // it must not build another.
    if (dialog_) return;
    SettingsWindow dialog(
        &p_.window, settings_start(), p_.pictures_dir,
        find_asset(p_.resource_dir, "K-logo-glass.png"), [this](const SettingsChoice& choice) {
            return apply(choice.settings, choice.gestures, choice.practice_mode, choice.target_fps);
        });
    // The dialog lives in this stack frame, so the pointer is good only until exec() returns.
    dialog_ = &dialog;
    dialog.exec();
    dialog_ = nullptr;
}

SaveResult SettingsController::apply(const Settings& s,
                                     const std::optional<GestureEntries>& gestures,
                                     std::optional<bool> practice_mode,
                                     std::optional<int> target_fps) {
    const SaveResult result = p_.config.save_config(s, gestures);
    if (!result.in_force) return result;
    if (target_fps && *target_fps != p_.config.values()->default_target_fps) {
        // The worker reads it at its next frame.
        p_.config.update_target_fps(*target_fps);
        p_.window_ops.log_message("Frame rate set back to " + std::to_string(*target_fps) +
                                  " frames a second.");
    }
    start_at_login(s.default_start_at_login);
    if (practice_mode) set_practice(*practice_mode);
    // Gesture entries travel in their own argument, so `s` may still carry the old ones.
    Settings in_force = s;
    in_force.gestures = p_.config.values()->gestures;  // as saved
    p_.states.opacity_val = s.default_opacity;
    p_.states.always_on_top = s.default_always_on_top;
    p_.host.apply(in_force);
    p_.pipeline.apply(in_force);
    p_.window_ops.show_corner_buttons(p_.states.is_solid_override && p_.window.isActiveWindow());
    p_.window_ops.apply_window_size();
    camera_channel(s.default_camera_channel);
    // With 65 chosen and is_solid_override set, opacity_val becomes 65 but 100 is applied; the 65
    // waits until the override ends.
    p_.states.apply_transparency(p_.states.is_solid_override ? 100 : p_.states.opacity_val);
    return result;
}

void SettingsController::start_at_login(bool on) {
    // Ticked, the entry is written again at every OK, so that an entry of an
    // earlier version or of a copy that moved becomes this copy's own.
    const bool starts_now = p_.start_at_login && p_.start_at_login->enabled();
    if (!p_.start_at_login || (!on && !starts_now)) return;
    std::string error;
    if (p_.start_at_login->set_enabled(on, error)) {
        // starts_now was read before the write, so rewriting an entry that was already there logs
        // nothing.
        if (starts_now != on)
            p_.window_ops.log_message(on ? "Start with the desktop: on (" +
                                               p_.start_at_login->place() + ")"
                                         : "Start with the desktop: off");
    } else {
        p_.window_ops.log_message("Start with the desktop: not changed, " + error);
        log_error("Start with the desktop: " + error);
    }
}

void SettingsController::camera_channel(int channel) {
    if (p_.camera.source().file.empty()) {
        if (p_.camera.channel() != channel) p_.camera.change_channel(channel);
    } else if (channel != p_.camera.channel()) {
        // A video given on the command line stays the camera for this run.
        p_.window_ops.log_message("Camera channel " + std::to_string(channel) +
                                  " saved; the video stays the camera for this run.");
    }
}

void SettingsController::exit_training_mode() {
    const bool was_solid = p_.states.is_solid_override;
    // Cleared before apply(), which reads it for the corner buttons and the opacity; put back
    // below if the settings are not put in force.
    p_.states.is_solid_override = false;
    Settings s = current_settings();
    s.default_window_size = "medium";
    s.default_training_mode = false;
    const SaveResult result = apply(s);
    if (!result.in_force) {
        p_.states.is_solid_override = was_solid;
        p_.window_ops.log_message("Training Mode stays on: " + result.problem);
    } else if (!result.problem.empty()) {
        p_.window_ops.log_message("Exited Training Mode for this run; it could not be saved: " +
                                  result.problem);
    } else {
        p_.window_ops.log_message("Exited Training Mode.");
    }
}

void SettingsController::set_practice(bool on) {
    // The dialog hands back its practice box at every OK, so an unchanged state must not release
    // input or log again.
    if (!p_.practice || on == p_.practice->practice()) return;
    // Whatever the gestures hold is let go on the side that holds it.
    p_.pipeline.release_held_input();
    p_.practice->set_practice(on);
    p_.pipeline.dispatcher().set_practice(on);
    p_.window_ops.log_message(on ? kPracticeOn
                                 : "Practice mode off: the gestures act on the desktop again.");
}

void SettingsController::practice_said(const std::string& sentence) {
    // Checked on arrival, since practice mode may have ended or the window closed while the
    // sentence was queued.
    if (stopped_ || !practice()) return;
    p_.window_ops.log_message(sentence);
    p_.pipeline.dispatcher().note_practice_action(sentence);
}

}  // namespace kelmtor
