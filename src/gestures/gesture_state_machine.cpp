/*
 * Turns one hand's landmarks, frame by frame, into window, keyboard and scroll actions through
 * counters kept between calls. handle_gestures reads the poses, then runs maximise, the window
 * switcher or scrolling, the space bar and last Enter, and counts cooldowns down. Scrolling and
 * the switcher's timeout and confirmation run just in frames without the upright Spider-Man pose.
 * Actions wait for a yes from fires, except the switcher's cancel and confirm, which end something
 * already begun and report through fired_by. Times are numbers of calls, so their length in
 * seconds follows the frame rate.
 */
#include "gestures/gesture_state_machine.h"

#include <algorithm>
#include <cmath>

namespace kelmtor {
namespace {

// Frames after a long fist in which an open spread hand maximises.
constexpr int kMaximizeWindow = 20;

bool holds(const ModifierSet& modifiers, const char* name) {
    return modifiers.count(name) > 0;
}

double distance(const LandmarkPoint& a, const LandmarkPoint& b) {
    return std::hypot(static_cast<double>(a.x - b.x), static_cast<double>(a.y - b.y));
}

}  // namespace

bool GestureStateMachine::handle_gestures(const LandmarkMap& lm,
                                          const ModifierSet& active_modifiers) {
    // A landmark map always holds all 21 points, so the presence guard has nothing to refuse.
    const bool spider = gr.is_spider_man(lm);
    const bool hanging = gr.is_spider_man_upside_down(lm);
    const bool fist = gr.is_fist(lm);
    const bool thumb_closed = gr.is_thumb_closed(lm);
    const bool open_spread = gr.is_open_palm_spread(lm);

    // Maximise: a fist held more than 10 frames, then a spread hand.
    if (fist) {
        // The eleventh fist frame in a row opens the maximise window, and each further one sets it
        // back to 20, so its countdown starts when the fist ends. One frame without a fist clears
        // the hold count but leaves an opened window running.
        ++fist_hold_frames;
        if (fist_hold_frames > 10) fist_release_timer = kMaximizeWindow;
    } else {
        fist_hold_frames = 0;
        // Counted down before the test below: the first frame after the fist sees 19, the
        // nineteenth sees 1 and can still fire, the twentieth sees 0 and is too late.
        if (fist_release_timer > 0) --fist_release_timer;
    }
    if (maximize_cooldown > 0) --maximize_cooldown;
    if (open_spread && fist_release_timer > 0 && maximize_cooldown == 0) {
        if (fires(GestureId::maximize, "Fist held more than 10 frames, then Open Palm spread " +
                                           std::to_string(kMaximizeWindow - fist_release_timer) +
                                           " frames later")) {
            action_controller.maximize_window();
            action_controller.log_action("Maximize Window Gesture (Fist -> Open Spread)");
        }
        maximize_cooldown = 45;
        fist_release_timer = 0;
    }

    if (spider) {
        alt_tab_timeout_frames = 0;
        // A hand held back (moving, say) enters the pose once it may act.
        if (!is_in_spider_man && alt_tab_cooldown == 0 && !bindings.held_back()) {
            // Marks the entry as done, so the opening action comes once per showing of the pose.
            // Until the cooldown has run out and the hand may act, the flag stays false and later
            // frames try again.
            is_in_spider_man = true;
            alt_tab_cooldown = 15;
            prev_thumb_closed = thumb_closed;
            // The thumb on the entering frame settles the gesture for the whole showing: extended
            // arms the thumb taps below, otherwise one quick switch is sent and later thumb
            // movements do nothing.
            if (gr.is_thumb_extended(lm)) {
                if (fires(GestureId::alt_tab_menu, "Spider-Man (Alt-Tab Menu) shown"))
                    action_controller.cycle_alt_tab();
                alt_tab_overlay_active = true;
            } else if (fires(GestureId::quick_alt_tab,
                             std::string("Horns (Quick Alt-Tab) shown") +
                                 (holds(active_modifiers, "ALT")    ? " with ALT held: Tab"
                                  : holds(active_modifiers, "CTRL") ? " with CTRL held: Ctrl+Tab"
                                                                    : ""))) {
                if (holds(active_modifiers, "ALT")) {
                    // Alt is let go around the key press, or the system would see Alt+Tab instead
                    // of a plain Tab; it is pressed again because the other hand still holds it.
                    action_controller.alt_up();
                    action_controller.press(vk::tab);
                    action_controller.alt_down();
                } else if (holds(active_modifiers, "CTRL")) {
                    action_controller.quick_ctrl_tab();
                } else {
                    action_controller.quick_alt_tab();
                }
            }
        } else {
            if (alt_tab_overlay_active) {
                if (thumb_closed) {
                    ++thumb_hold_frames;
                    // A tap is the change from open to closed. A thumb that then stays closed
                    // steps again on its 31st closed frame and, with the cooldown of 3, on the
                    // 34th, 37th and so on.
                    if (!prev_thumb_closed && alt_tab_cooldown == 0) {
                        if (fires(GestureId::alt_tab_menu,
                                  "thumb tap in the Spider-Man (Alt-Tab Menu) pose"))
                            action_controller.cycle_alt_tab();  // a tap
                        alt_tab_cooldown = 15;
                    } else if (thumb_hold_frames > 30 && alt_tab_cooldown == 0) {
                        if (fires(GestureId::alt_tab_menu,
                                  "thumb held closed " + std::to_string(thumb_hold_frames) +
                                      " frames in the Spider-Man (Alt-Tab Menu) pose"))
                            action_controller.cycle_alt_tab();  // held: auto-repeat
                        alt_tab_cooldown = 3;
                    }
                } else {
                    thumb_hold_frames = 0;
                }
            }
            prev_thumb_closed = thumb_closed;
        }
    } else {
        if (is_in_spider_man) {
            is_in_spider_man = false;
            alt_tab_overlay_active = false;
            click_suppress_frames = 15;
        }
        if (action_controller.is_alt_tabbing()) {
            ++alt_tab_timeout_frames;
            // The 151st frame in a row outside the pose cancels an open switcher; showing the pose
            // again starts the count afresh.
            if (alt_tab_timeout_frames > 150) {
                action_controller.fired_by(gesture_info(GestureId::alt_tab_menu).key,
                                           "the window switcher left open " +
                                               std::to_string(alt_tab_timeout_frames) +
                                               " frames outside the pose: cancelled");
                action_controller.cancel_alt_tab();
                alt_tab_timeout_frames = 0;
            }
        } else {
            alt_tab_timeout_frames = 0;
        }
        // A frame without a fist takes one off instead of clearing the count, so a single misread
        // frame delays the confirmation but does not restart it: five fists, a miss and two more
        // fists still reach 6.
        fist_counter = fist ? fist_counter + 1 : std::max(0, fist_counter - 1);
        if (action_controller.is_alt_tabbing() && fist_counter > 5) {
            action_controller.fired_by(gesture_info(GestureId::alt_tab_menu).key,
                                       "Fist count " + std::to_string(fist_counter) +
                                           " reached: the window switcher confirmed");
            action_controller.confirm_alt_tab(true);
            fist_counter = 0;
        }
        if (gr.is_shift_modifier(lm)) {
            is_scrolling_mode = true;
            if (scroll_cooldown == 0) scroll_step(lm, active_modifiers);
        } else {
            is_scrolling_mode = false;
            scroll_velocity = 0;
        }
    }

    if (hanging && space_cooldown == 0 && !bindings.held_back()) {
        if (fires(GestureId::space, "hanging Spider-Man shown"))
            action_controller.press_space(bindings.chord(GestureId::space));
        space_cooldown = 30;
    }

    enter_gesture(lm);

    // Counted down after the gestures have run, so a cooldown of 15 set in this frame reads 14 in
    // the next and frees the fifteenth frame after it.
    if (space_cooldown > 0) --space_cooldown;
    if (alt_tab_cooldown > 0) --alt_tab_cooldown;
    if (scroll_cooldown > 0) --scroll_cooldown;
    if (click_suppress_frames > 0) --click_suppress_frames;
    return spider;
}

void GestureStateMachine::scroll_step(const LandmarkMap& lm, const ModifierSet& active_modifiers) {
    // Picture y grows downwards, so a thumb tip (4) with the smaller y lies above the pinky tip
    // (20) and means up.
    std::string direction = lm[4].y < lm[20].y ? "UP" : "DOWN";
    if (holds(active_modifiers, "SHIFT")) direction = direction == "UP" ? "RIGHT" : "LEFT";

    // The palm's apparent width against its length is the throttle: edge-on
    // scrolls slowly, facing the camera fast.
    const double width = distance(lm[5], lm[17]);
    // At least 1, so that landmarks falling on one spot cannot cause a division by zero.
    const double length = std::max(1.0, distance(lm[0], lm[9]));
    const double ratio = std::clamp(width / length, 0.2, 0.7);
    // A palm 90 wide and 200 long gives ratio 0.45, so 20 + 0.25 * 160 = 60; with CTRL held that
    // becomes 12. The clamp keeps the speed between 20 and 100 before CTRL divides it.
    scroll_velocity = 20 + static_cast<int>(std::trunc((ratio - 0.2) * 160.0));
    if (holds(active_modifiers, "CTRL")) scroll_velocity = std::max(5, scroll_velocity / 5);

    const std::string& profile = profile_manager.current_profile();
    // SHIFT has already turned UP into RIGHT and DOWN into LEFT, so for slides and history holding
    // it reverses the step.
    const bool back = direction == "UP" || direction == "LEFT";
    const bool send =
        fires(GestureId::scroll, "Shift (Scroll Mode) shown: " + direction + ", speed " +
                                     std::to_string(scroll_velocity) + ", profile " + profile);
    ActionController& a = action_controller;
    if (profile == "PPT") {
        if (send) back ? a.prev_slide() : a.next_slide();
        scroll_cooldown = 15;
    } else if (profile == "Explorer") {
        if (send) back ? a.navigate_back() : a.navigate_forward();
        scroll_cooldown = 15;
    } else {
        const int v = scroll_velocity;
        if (send && direction == "DOWN") a.scroll(-v);
        if (send && direction == "UP") a.scroll(v);
        if (send && direction == "LEFT") a.scroll_horizontal(-v);
        if (send && direction == "RIGHT") a.scroll_horizontal(v);
        // No wait here: the wheel turns in each frame the pose is held, while slides and history
        // step once in 15 frames.
        scroll_cooldown = 0;
    }
}

void GestureStateMachine::enter_gesture(const LandmarkMap& lm) {
    // For 45 frames after an Enter the poses are not even read, so the closing ready pose cannot
    // at once begin the next round.
    if (enter_cooldown > 0) {
        --enter_cooldown;
        enter_state = 0;
        return;
    }
    const bool ready = gr.is_enter_ready_pose(lm);
    const bool curled = gr.is_enter_curled_pose(lm);
    switch (enter_state) {
        case 0:
            if (ready) {
                enter_state = 1;
                enter_timeout = 30;
            }
            break;
        case 1:
            if (curled) {
                enter_state = 2;
                enter_timeout = 30;
            } else if (!ready) {
                // Spent only by frames showing neither the awaited pose nor the current one;
                // holding the ready pose costs nothing. The 30 frames add up and are not refilled
                // by a return to the pose.
                --enter_timeout;
                if (enter_timeout <= 0) enter_state = 0;
            }
            break;
        case 2:
            if (ready) {
                if (fires(GestureId::enter, "Enter (Ready), Enter (Curled), Enter (Ready) again"))
                    action_controller.press_enter(bindings.chord(GestureId::enter));
                enter_cooldown = 45;
                enter_state = 0;
            } else if (!curled) {
                --enter_timeout;
                if (enter_timeout <= 0) enter_state = 0;
            }
            break;
        default:
            enter_state = 0;
    }
}

}  // namespace kelmtor
