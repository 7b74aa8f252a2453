/*
 * Turns a held thumb-only pose into arrow key presses. The sector read from the landmarks becomes
 * a key code, which counts as held until it changes, and that frame count decides when the key is
 * pressed and repeated. The key then selects the gesture whose bindings say whether a press goes
 * out and as which chord.
 */
#include "pointer/arrow_keys.h"

namespace kelmtor {
namespace {

std::optional<int> dpad_key(std::optional<std::string_view> direction) {
    if (!direction) return std::nullopt;
    if (*direction == "LEFT") return vk::left;
    if (*direction == "RIGHT") return vk::right;
    if (*direction == "UP") return vk::up;
    // Any text other than the three above counts as down.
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

void ArrowKeys::press_dpad_key(const GestureBindings& bindings) {
    if (!dpad_current_key) return;
    const GestureId id = dpad_gesture(*dpad_current_key);
    std::string rule = std::string(gesture_info(id).name) + " held " +
                       std::to_string(dpad_held_frames) + " frames";
    if (dpad_repeat_count > 0) rule += ": repeat " + std::to_string(dpad_repeat_count);
    // A gesture that does not fire sends nothing, yet the counters in update() run on as if it
    // had.
    if (!gesture_fires(bindings, id, rule, action_controller_)) return;
    action_controller_.press_chord(bindings.chord(id));
    std::string line = std::string("D-PAD TRIGGER: ") + dpad_name(*dpad_current_key);
    if (bindings.rebound(id)) line += " (" + key_chord_label(bindings.chord(id)) + ")";
    action_controller_.log_action(line);
}

void ArrowKeys::update(const CursorFrame& f) {
    const bool thumb_only = gr_.is_dpad_pose(f.lm);
    // Set before the pose check, so an Enter gesture made in this pose blocks the arrows until a
    // frame without the pose clears the flag.
    if (f.is_enter_active) dpad_was_enter_active = true;
    if (!thumb_only) dpad_was_enter_active = false;
    if (!thumb_only || f.is_enter_active || dpad_was_enter_active) {
        dpad_current_key.reset();
        dpad_held_frames = 0;
        dpad_repeat_count = 0;
        dpad_cooldown = 0;
        return;
    }
    const std::optional<int> key = dpad_key(gr_.dpad_sector(f.lm));
    // A change of direction, also to or from none, starts the count again, so the new key waits
    // for its own third frame.
    if (key != dpad_current_key) {
        dpad_current_key = key;
        dpad_held_frames = 0;
        dpad_repeat_count = 0;
    }
    ++dpad_held_frames;
    if (dpad_held_frames == 3) {
        press_dpad_key(f.gestures());
        dpad_cooldown = 15;
    } else if (dpad_held_frames > 3) {
        if (dpad_cooldown > 0) {
            --dpad_cooldown;
        } else {
            ++dpad_repeat_count;
            press_dpad_key(f.gestures());
            // The press on frame 3 sets 15, which frames 4 to 18 count down, so the first repeat
            // comes on frame 19. A value of 4 then gives frames 24, 29, 34 and 39; the fifth
            // repeat sets 3, and the next is on frame 43.
            dpad_cooldown = dpad_repeat_count < 5 ? 4 : 3;
        }
    }
}

}  // namespace kelmtor
