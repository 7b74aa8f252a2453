#include "pointer/cursor_controller.h"

#include <algorithm>

namespace kelmtor {
namespace {

constexpr double kTapPause = 0.03;
constexpr double kDoubleClickPause = 0.02;
constexpr int kDragFrames = 18;
constexpr int kRightClickHold = 5;
constexpr int kRightClickCooldown = 30;
constexpr int kPostScrollBlock = 20;

std::optional<int> dpad_key(std::optional<std::string_view> direction) {
    if (!direction) return std::nullopt;
    if (*direction == "LEFT") return vk::left;
    if (*direction == "RIGHT") return vk::right;
    if (*direction == "UP") return vk::up;
    return vk::down;
}

GestureId dpad_gesture(int key) {
    switch (key) {
        case vk::left:
            return GestureId::dpad_left;
        case vk::right:
            return GestureId::dpad_right;
        case vk::up:
            return GestureId::dpad_up;
        default:
            return GestureId::dpad_down;
    }
}

const char* dpad_name(int key) {
    switch (key) {
        case vk::left:
            return "LEFT ARROW";
        case vk::right:
            return "RIGHT ARROW";
        case vk::up:
            return "UP ARROW";
        default:
            return "DOWN ARROW";
    }
}

}  // namespace

PrecisePoint trackpad_to_screen(PrecisePoint p, const TrackpadBox& box, const ScreenRect& area) {
    const double cx = std::clamp(p.x, 1.0 * box.x1, 1.0 * box.x2);
    const double cy = std::clamp(p.y, 1.0 * box.y1, 1.0 * box.y2);
    return {area.x + (cx - box.x1) / (box.x2 - box.x1) * area.width,
            area.y + (cy - box.y1) / (box.y2 - box.y1) * area.height};
}

void CursorController::reset_filters() {
    filter_x.reset();
    filter_y.reset();
}

void CursorController::press_dpad_key(const GestureBindings& bindings) {
    if (!dpad_current_key) return;
    const GestureId id = dpad_gesture(*dpad_current_key);
    std::string rule = std::string(gesture_info(id).name) + " held " +
                       std::to_string(dpad_held_frames) + " frames";
    if (dpad_repeat_count > 0) rule += ": repeat " + std::to_string(dpad_repeat_count);
    if (!gesture_fires(bindings, id, rule, action_controller)) return;
    action_controller.press_chord(bindings.chord(id));
    std::string line = std::string("D-PAD TRIGGER: ") + dpad_name(*dpad_current_key);
    if (bindings.rebound(id)) line += " (" + key_chord_label(bindings.chord(id)) + ")";
    action_controller.log_action(line);
}

std::optional<std::string> CursorController::update_cursor(const Frame& f) {
    const GestureRecognizer& gr = gesture_recognizer;
    const GestureBindings& bindings = f.bindings ? *f.bindings : GestureBindings::defaults();
    const LandmarkMap& lm = f.lm;
    const bool blocked = f.freeze_cursor || f.is_3fp_active;

    // 1. The gestures, each with its engaged flag.
    const bool pointer_left = gr.is_thumb_clicking(lm, has_fired_tap || is_drag_mode);
    const bool clicker_left =
        f.two_hand_mode && f.clicker_lm && gr.is_thumb_index_clicking(*f.clicker_lm);
    bool left = pointer_left || clicker_left;
    // Whether a left click may reach the desktop: one of its gestures is on.
    bool left_sends = (pointer_left && bindings.on(GestureId::left_click)) ||
                      (clicker_left && bindings.on(GestureId::clicker_pinch));
    // The gesture a left click comes from (the pointer hand's touch unless
    // only the clicker hand's pinch may send it); when it fires, why, and
    // whether it may reach the desktop.
    const GestureId left_id = pointer_left && (bindings.on(GestureId::left_click) || !clicker_left)
                                  ? GestureId::left_click
                                  : GestureId::clicker_pinch;
    const auto left_fires = [&](const std::string& rule) {
        action_controller.fired_by(gesture_info(left_id).key,
                                   left_sends ? rule : rule + " (switched off)");
        return left_sends;
    };
    bool dbl = gr.is_double_click_gesture(lm, has_fired_double_click);
    bool right = gr.is_right_click_gesture(lm, has_fired_right_click);

    // 2. Right clicks wait a while after scroll mode ends.
    if (prev_scrolling_mode && !f.is_scrolling_mode)
        right_click_post_scroll_cooldown = kPostScrollBlock;
    prev_scrolling_mode = f.is_scrolling_mode;

    // 3. Arbitration.
    if (gr.is_fist(lm)) left = dbl = right = false;
    const bool pinch_shown = right;
    if (right_click_cooldown > 0 || right_click_post_scroll_cooldown > 0) right = false;
    if (right || dbl) left = false;
    left_sends = left_sends && left;

    // 4. Double click, once per gesture, on a worker.
    if (dbl && !blocked) {
        if (!has_fired_double_click && gesture_fires(bindings, GestureId::double_click,
                                                     "Double Click shown", action_controller)) {
            ActionController& ac = action_controller;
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
        has_fired_double_click = true;
    } else {
        has_fired_double_click = false;
    }

    // 5. Right click after a held pinch.
    if (right && !blocked) {
        ++right_click_held_frames;
        if (right_click_held_frames == kRightClickHold && !has_fired_right_click) {
            if (gesture_fires(bindings, GestureId::right_click, "Right Click held 5 frames",
                              action_controller))
                action_controller.right_click();
            has_fired_right_click = true;
            right_click_cooldown = kRightClickCooldown;
        }
    } else {
        right_click_held_frames = 0;
        // A pinch still held through the cooldown has had its click: only
        // letting go (or a freeze) readies the next one, so holding on never
        // clicks again.
        if (!pinch_shown || blocked) has_fired_right_click = false;
    }

    // 6. Left click: suppressed, contact, or released.
    if (click_suppress_frames > 0) {
        --click_suppress_frames;
        if (is_drag_mode) {
            action_controller.fired_by(
                gesture_info(GestureId::left_click).key,
                "left clicks suppressed after the Spider-Man pose: drag ended");
            action_controller.left_click_up();
        }
        click_hold_frames = 0;
        has_fired_tap = false;
        is_drag_mode = false;
        if (left) waiting_for_click_release = true;
    } else if (left && !blocked) {
        if (!waiting_for_click_release) {
            ++click_hold_frames;
            if (!has_fired_tap) {
                if (left_fires(left_id == GestureId::left_click
                                   ? "Left Click (Hold) touched"
                                   : "the clicker hand's thumb on its index")) {
                    action_controller.left_click_down();
                    clock_.sleep_for(kTapPause);
                    action_controller.left_click_up();
                }
                has_fired_tap = true;
            }
            if (click_hold_frames > kDragFrames && !is_drag_mode) {
                if (left_fires("contact held " + std::to_string(click_hold_frames) +
                               " frames: drag"))
                    action_controller.left_click_down();
                is_drag_mode = true;
            }
        }
    } else {
        waiting_for_click_release = false;
        if (is_drag_mode) {
            action_controller.fired_by(
                gesture_info(GestureId::left_click).key,
                left ? "the hand froze the cursor: drag ended" : "contact ended: drag ended");
            action_controller.left_click_up();
        }
        click_hold_frames = 0;
        has_fired_tap = false;
        is_drag_mode = false;
    }

    // 7. D-pad arrow keys (freezes do not stop them).
    const bool thumb_only = gr.is_dpad_pose(lm);
    if (f.is_enter_active) dpad_was_enter_active = true;
    if (!thumb_only) dpad_was_enter_active = false;
    if (thumb_only && !f.is_enter_active && !dpad_was_enter_active) {
        const std::optional<int> key = dpad_key(gr.dpad_sector(lm));
        if (key != dpad_current_key) {
            dpad_current_key = key;
            dpad_held_frames = 0;
            dpad_repeat_count = 0;
        }
        ++dpad_held_frames;
        if (dpad_held_frames == 3) {
            press_dpad_key(bindings);
            dpad_cooldown = 15;
        } else if (dpad_held_frames > 3) {
            if (dpad_cooldown > 0) {
                --dpad_cooldown;
            } else {
                ++dpad_repeat_count;
                press_dpad_key(bindings);
                dpad_cooldown = dpad_repeat_count < 5 ? 4 : 3;
            }
        }
    } else {
        dpad_current_key.reset();
        dpad_held_frames = 0;
        dpad_repeat_count = 0;
        dpad_cooldown = 0;
    }

    // 8. Cooldowns.
    if (right_click_cooldown > 0) --right_click_cooldown;
    if (right_click_post_scroll_cooldown > 0) --right_click_post_scroll_cooldown;

    // 9. Cursor motion: index out, middle not, nothing frozen.
    if (gr.is_index_extended(lm) && !gr.is_middle_extended(lm) && !blocked) {
        const PrecisePoint target =
            trackpad_to_screen({1.0 * lm[8].x, 1.0 * lm[8].y}, f.bbox,
                               {f.screen_x, f.screen_y, f.screen_width, f.screen_height});
        const double tx = target.x, ty = target.y;
        const double now = clock_.monotonic_seconds();
        double x = tx, y = ty;
        if (!filter_x || !filter_y) {
            filter_x.emplace(now, tx, 0.0, 1.0, 0.1);
            filter_y.emplace(now, ty, 0.0, 1.0, 0.1);
        } else {
            x = (*filter_x)(now, tx);
            y = (*filter_y)(now, ty);
        }
        // From a tap until the contact ends or a drag begins, the cursor holds still.
        // The far edges stop on the area's last pixel, not on the first pixel of
        // the monitor beyond it.
        x = std::max(std::min(x, f.screen_x + f.screen_width - 1.0), 1.0 * f.screen_x);
        y = std::max(std::min(y, f.screen_y + f.screen_height - 1.0), 1.0 * f.screen_y);
        if (!(has_fired_tap && !is_drag_mode)) {
            action_controller.move_cursor(x, y);
            ++placements_;
        }
    }

    // 10. The frame's label, from the signals after arbitration.
    if (is_drag_mode) return "Dragging";
    if (dbl) return "Double Click";
    if (right) return "Right Click";
    if (left) return "Clicking";
    return std::nullopt;
}

}  // namespace kelmtor
