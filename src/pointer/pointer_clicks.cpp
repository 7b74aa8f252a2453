/*
 * Turns the hand landmarks of each frame into mouse clicks and drags on the desktop. An update
 * reads the gestures and settles which of them count, runs the double, right and left click steps
 * on that result, then lowers the right-click cooldowns. Latches and counters in the members carry
 * each gesture from frame to frame. Holds, drags and cooldowns are counted in updates, not
 * seconds, so update has to run once per frame.
 */
#include "pointer/pointer_clicks.h"

namespace kelmtor {
namespace {

constexpr double kTapPause = 0.03;
constexpr double kDoubleClickPause = 0.02;
constexpr int kDragFrames = 18;
constexpr int kRightClickHold = 5;
// Set after the frame's own cooldown test and lowered in the same update, so 30 blocks the next 29
// frames. The post-scroll block is set before that test, so its 20 frames include the one that
// leaves scroll mode.
constexpr int kRightClickCooldown = 30;
constexpr int kPostScrollBlock = 20;

}  // namespace

// The gestures of a frame, each with its engaged flag, after arbitration.
struct PointerClicks::Read {
    bool left = false;
    bool dbl = false;
    bool right = false;
    bool pinch_shown = false;  // the right-click pinch, cooldowns or not
    // Whether a left click may reach the desktop: one of its gestures is on.
    bool left_sends = false;
    // The gesture a left click comes from (the pointer hand's touch unless
    // only the clicker hand's pinch may send it).
    GestureId left_id = GestureId::left_click;
};

PointerClicks::Read PointerClicks::read(const CursorFrame& f) {
    const GestureBindings& bindings = f.gestures();
    const LandmarkMap& lm = f.lm;
    Read r;
    // The latches still hold the last frame's state here, which tells the recognizer whether the
    // contact is already engaged.
    const bool pointer_left = gr_.is_thumb_clicking(lm, has_fired_tap || is_drag_mode);
    const bool clicker_left =
        f.two_hand_mode && f.clicker_lm && gr_.is_thumb_index_clicking(*f.clicker_lm);
    r.left = pointer_left || clicker_left;
    r.left_sends = (pointer_left && bindings.acts(GestureId::left_click)) ||
                   (clicker_left && bindings.acts(GestureId::clicker_pinch));
    // With both hands touching, the pointer hand's touch gives the name unless its gesture is off;
    // then the clicker hand's pinch does.
    r.left_id = pointer_left && (bindings.on(GestureId::left_click) || !clicker_left)
                    ? GestureId::left_click
                    : GestureId::clicker_pinch;
    r.dbl = gr_.is_double_click_gesture(lm, has_fired_double_click);
    r.right = gr_.is_right_click_gesture(lm, has_fired_right_click);

    // Right clicks wait a while after scroll mode ends.
    if (prev_scrolling_mode && !f.is_scrolling_mode)
        right_click_post_scroll_cooldown = kPostScrollBlock;
    prev_scrolling_mode = f.is_scrolling_mode;

    // Arbitration.
    if (gr_.is_fist(lm)) r.left = r.dbl = r.right = false;
    // Taken after the fist and before the cooldowns: a fist counts as letting go of the pinch, a
    // running cooldown does not. Otherwise a pinch held through the cooldown would click again.
    r.pinch_shown = r.right;
    // A pinch under cooldown is dropped before the next line, so it does not cancel a left click.
    if (right_click_cooldown > 0 || right_click_post_scroll_cooldown > 0) r.right = false;
    if (r.right || r.dbl) r.left = false;
    r.left_sends = r.left_sends && r.left;
    return r;
}

PointerClicks::Signals PointerClicks::update(const CursorFrame& f) {
    const Read r = read(f);
    double_click(r.dbl, f);
    right_click(r.right, r.pinch_shown, f);
    left_click(r, f);
    if (right_click_cooldown > 0) --right_click_cooldown;
    if (right_click_post_scroll_cooldown > 0) --right_click_post_scroll_cooldown;
    return {r.left, r.dbl, r.right};
}

// Once per gesture, on a worker.
void PointerClicks::double_click(bool shown, const CursorFrame& f) {
    if (!shown || f.blocked()) {
        has_fired_double_click = false;
        return;
    }
    if (!has_fired_double_click && gesture_fires(f.gestures(), GestureId::double_click,
                                                 "Double Click shown", action_controller_)) {
        // The worker gets references to the controller and the clock, so both have to outlive it.
        // The three pauses, 0.06 s together, pass there and do not hold up the frame.
        ActionController& ac = action_controller_;
        Clock& clock = clock_;
        ac.run_worker([&ac, &clock] {
            try {
                ac.left_click_down();
                clock.sleep_for(kDoubleClickPause);
                ac.left_click_up();
                clock.sleep_for(kDoubleClickPause);
                ac.left_click_down();
                clock.sleep_for(kDoubleClickPause);
                ac.left_click_up();
            } catch (...) {
            }
        });
    }
    // Latched whether or not the clicks went out, so gesture_fires is asked once per showing.
    has_fired_double_click = true;
}

// After a held pinch.
void PointerClicks::right_click(bool shown, bool pinch_shown, const CursorFrame& f) {
    if (!shown || f.blocked()) {
        right_click_held_frames = 0;
        // A pinch still held through the cooldown has had its click: only
        // letting go (or a freeze) readies the next one, so holding on never
        // clicks again.
        if (!pinch_shown || f.blocked()) has_fired_right_click = false;
        return;
    }
    ++right_click_held_frames;
    // The count restarts at 0 whenever the pinch is missing, blocked or under cooldown, so a click
    // needs 5 frames in a row.
    if (right_click_held_frames == kRightClickHold && !has_fired_right_click) {
        if (gesture_fires(f.gestures(), GestureId::right_click, "Right Click held 5 frames",
                          action_controller_))
            action_controller_.right_click();
        has_fired_right_click = true;
        right_click_cooldown = kRightClickCooldown;
    }
}

// Suppressed, contact, or released.
void PointerClicks::left_click(const Read& r, const CursorFrame& f) {
    // Reports the rule under the contact's gesture, with the reason when nothing is sent, and
    // returns whether the caller may press the button.
    const auto left_fires = [&](const std::string& rule) {
        const auto& held_back = f.gestures().held_back() ? f.gestures().held_back() : tap_held_back;
        const bool sends = r.left_sends && !tap_held_back;
        action_controller_.fired_by(gesture_info(r.left_id).key,
                                    sends ? rule
                                    : held_back && f.gestures().on(r.left_id)
                                        ? rule + " (held back: " + *held_back + ")"
                                        : rule + " (switched off)");
        return sends;
    };
    if (click_suppress_frames > 0) {
        --click_suppress_frames;
        if (is_drag_mode) {
            action_controller_.fired_by(
                gesture_info(GestureId::left_click).key,
                "left clicks suppressed after the Spider-Man pose: drag ended");
            action_controller_.left_click_up();
        }
        click_hold_frames = 0;
        has_fired_tap = false;
        is_drag_mode = false;
        // A contact still on when the suppression runs out must not tap at once; it has to end
        // first.
        if (r.left) waiting_for_click_release = true;
    } else if (r.left && !f.blocked()) {
        if (waiting_for_click_release) return;
        ++click_hold_frames;
        // The whole contact, its drag too, is held back when its tap is.
        if (click_hold_frames == 1) tap_held_back = f.tap_held_back;
        if (!has_fired_tap) {
            if (left_fires(r.left_id == GestureId::left_click
                               ? "Left Click (Hold) touched"
                               : "the clicker hand's thumb on its index")) {
                action_controller_.left_click_down();
                clock_.sleep_for(kTapPause);
                action_controller_.left_click_up();
            }
            has_fired_tap = true;
        }
        // The tap has already let the button go, so a drag presses it again and leaves it down
        // until the contact ends, the cursor freezes or suppression begins. With a limit of 18
        // this happens in the 19th frame of contact.
        if (click_hold_frames > kDragFrames && !is_drag_mode) {
            if (left_fires("contact held " + std::to_string(click_hold_frames) + " frames: drag"))
                action_controller_.left_click_down();
            is_drag_mode = true;
        }
    } else {
        waiting_for_click_release = false;
        // Has to come before the flags are cleared below, or the button pressed for the drag would
        // stay down.
        if (is_drag_mode) {
            action_controller_.fired_by(
                gesture_info(GestureId::left_click).key,
                r.left ? "the hand froze the cursor: drag ended" : "contact ended: drag ended");
            action_controller_.left_click_up();
        }
        click_hold_frames = 0;
        has_fired_tap = false;
        is_drag_mode = false;
        tap_held_back.reset();
    }
}

}  // namespace kelmtor
