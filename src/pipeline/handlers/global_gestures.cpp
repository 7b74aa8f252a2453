/*
 * Merges the poses of all hands that may act into one set of flags, then runs three independent
 * state machines on it: pinch, salute and play/pause. Their counters live between passes and
 * advance once per pass, while the cooldown of the pinch runs down by ticks. Passes without hands
 * take a separate path that lets the counters decay or clear.
 */
#include "pipeline/handlers/global_gestures.h"

namespace kelmtor {

GlobalPoses GlobalGestures::evaluate(const HandsData& hands) {
    GlobalPoses seen;
    for (const auto& hand : hands) {
        // A hand held back (moving, partly outside the picture, far away)
        // shows none of them.
        if (hand.held_back) continue;
        const auto shown = [&](PoseId id) { return shows(ctx_.gr, hand.lm, id); };
        // Once a flag is set, the short circuit skips the check for later hands, so two hands with
        // the same pose count as one.
        seen.salute = seen.salute || shown(PoseId::vulcan);
        seen.play_pause = seen.play_pause || (!hand.is_left && shown(PoseId::play_pause));
        seen.three_finger_open = seen.three_finger_open || shown(PoseId::three_finger_open);
        seen.three_finger_pinch = seen.three_finger_pinch || shown(PoseId::three_finger_pinch);
    }
    const bool training = ctx_.host.flags().training_mode;
    three_finger_pinch(seen, training);
    vulcan_salute(seen.salute);
    play_pause(seen.play_pause, training);
    return seen;
}

void GlobalGestures::on_no_hands_pass() {
    vulcan_absent();
    play_pause_hold_frames_ = 0;
    three_finger_open_hold_frames_ = 0;
    // The ready window shrinks here as it does in a pass with neither open pose nor pinch, so
    // hiding the hands does not keep it open.
    if (three_finger_ready_frames_ > 0) --three_finger_ready_frames_;
}

void GlobalGestures::three_finger_pinch(const GlobalPoses& seen, bool training) {
    if (seen.three_finger_open) {
        ++three_finger_open_hold_frames_;
        // Each further open pass refills the window, so the 20 passes count from the end of the
        // open pose. A pinch after 19 passes without one still finds 1 left; after 20 it finds 0
        // and does nothing.
        if (three_finger_open_hold_frames_ >= 7) three_finger_ready_frames_ = 20;
        return;
    }
    three_finger_open_hold_frames_ = 0;
    if (three_finger_ready_frames_ <= 0) return;
    if (!seen.three_finger_pinch) {
        --three_finger_ready_frames_;
        return;
    }
    if (minimize_cooldown_ == 0) {
        // Alt closes, else Shift shows the desktop, else the window is
        // minimised; a gesture switched off does nothing in its place.
        const GestureId chosen = modifiers_.holds("ALT")     ? GestureId::close_window
                                 : modifiers_.holds("SHIFT") ? GestureId::show_desktop
                                                             : GestureId::minimize;
        if (ctx_.fires(chosen, std::string("3FP Ready held 7 passes, then 3FP Pinch") +
                                   (chosen == GestureId::close_window   ? " with ALT held"
                                    : chosen == GestureId::show_desktop ? " with SHIFT held"
                                                                        : ""))) {
            if (!training) {
                if (chosen == GestureId::close_window) {
                    ctx_.actions.close_window();
                    ctx_.action_message("Active Window Closed (ALT + Three Finger Pinch)");
                } else if (chosen == GestureId::show_desktop) {
                    ctx_.actions.show_desktop(true, ctx_.bindings.chord(chosen));
                    ctx_.action_message("Desktop Toggled (SHIFT + Three Finger Pinch)");
                } else {
                    ctx_.actions.minimize_window();
                    ctx_.action_message("Active Window Minimized (Three Finger Pinch)");
                }
            }
            ctx_.host.set_app_start_time(ctx_.clock.wall_seconds());
            ctx_.glow(0.5, "on");
        }
        // The cooldown starts even when the gesture did not fire, and the ready window is spent
        // below even when the cooldown blocked the pinch. Another try needs the open pose for 7
        // passes again.
        minimize_cooldown_ = 40;
    }
    three_finger_ready_frames_ = 0;
}

void GlobalGestures::vulcan_salute(bool seen) {
    if (!seen) {
        vulcan_absent();
        return;
    }
    vulcan_absent_frames_ = 0;
    vulcan_absent_time_.reset();
    if (vulcan_fired_this_hold_) {
        ctx_.refresh_pulsating_glow();
        return;
    }
    ++vulcan_hold_frames_;
    // Pausing needs 10 passes and resuming only 2. The flag is read before the toggle, so the
    // target belongs to the state being left.
    const int target = ctx_.host.flags().track_flag ? 10 : 2;
    if (vulcan_hold_frames_ < target) return;
    if (ctx_.fires(GestureId::pause_salute,
                   "Vulcan (Salute) held " + std::to_string(target) + " passes")) {
        ctx_.host.toggle_tracking();
        const bool now_on = ctx_.host.flags().track_flag;
        ctx_.refresh_status_line();
        ctx_.glow(0.75, now_on ? "pulsating_on" : "pulsating_off");
        ctx_.message(std::string("Tracking ") + (now_on ? "Resumed" : "Paused") +
                     " (Vulcan Salute)");
    }
    vulcan_hold_frames_ = 0;
    // Set whether or not the gesture fired, so one hold makes one attempt until the absence rule
    // re-arms it.
    vulcan_fired_this_hold_ = true;
}

void GlobalGestures::vulcan_absent() {
    const double now = ctx_.clock.wall_seconds();
    if (!vulcan_absent_time_) vulcan_absent_time_ = now;
    ++vulcan_absent_frames_;
    // Re-arms after more than 0.4 s or on the 16th absent pass, whichever comes first. A shorter
    // dropout within a hold does not make the salute fire twice.
    if (now - *vulcan_absent_time_ > 0.4 || vulcan_absent_frames_ > 15) {
        vulcan_fired_this_hold_ = false;
        vulcan_absent_time_.reset();
    }
    // A missed pass costs two counted ones instead of the whole hold: a count of 7 falls to 5, and
    // 1 falls to 0.
    if (vulcan_hold_frames_ > 0) vulcan_hold_frames_ = std::max(0, vulcan_hold_frames_ - 2);
}

void GlobalGestures::play_pause(bool seen, bool training) {
    if (seen) {
        // The hold is not counted while the cooldown runs, so the 5 passes start only after it has
        // reached zero.
        if (play_pause_cooldown_ == 0 && ++play_pause_hold_frames_ >= 5) {
            if (ctx_.fires(GestureId::play_pause, "Play/Pause held 5 passes on a right hand")) {
                if (!training)
                    ctx_.actions.play_pause_media(ctx_.bindings.chord(GestureId::play_pause));
                ctx_.glow(0.5, "on");
                ctx_.action_message("Media Play/Pause (3-Finger)");
            }
            play_pause_cooldown_ = 30;
            play_pause_hold_frames_ = 0;
        }
    } else {
        play_pause_hold_frames_ = 0;
    }
    if (play_pause_cooldown_ > 0) --play_pause_cooldown_;
}

}  // namespace kelmtor
