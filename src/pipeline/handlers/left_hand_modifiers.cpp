/*
 * Turns the modifier hand's pose into a wanted set of keys and sends only the difference from the
 * keys already held. Each key call updates the held set and republishes it as a bit mask, which
 * other threads can read without touching the set itself.
 */
#include "pipeline/handlers/left_hand_modifiers.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace kelmtor {
namespace {

constexpr std::array<std::string_view, 4> kNames{"ALT", "CTRL", "SHIFT", "WIN"};

unsigned bit_of(std::string_view name) {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] == name) return 1u << i;
    }
    // An unknown name has no bit, so asking whether it is held gives false.
    return 0;
}

}  // namespace

ModifierSet LeftHandModifiers::desired_modifiers(const GestureRecognizer& gr, const LandmarkMap& lm,
                                                 const GestureBindings& bindings) {
    const auto pose = first_modifier_pose(gr, lm);
    if (!pose) return {};
    for (const auto& g : gesture_table()) {
        // A pose whose gesture is switched off yields no keys at all; the search does not go on to
        // another pose.
        if (g.handler == GestureHandler::left_hand_modifiers && g.poses.front() == *pose &&
            !bindings.on(g.id))
            return {};
    }
    const auto keys = modifier_keys(*pose);
    return {keys.begin(), keys.end()};
}

bool LeftHandModifiers::holds(std::string_view name) const {
    return (held_bits_.load() & bit_of(name)) != 0;
}

void LeftHandModifiers::publish() {
    unsigned bits = 0;
    for (const auto& name : active_modifiers_) bits |= bit_of(name);
    // The mask is built aside and stored in one step, so a reader on another thread never sees a
    // half-built set.
    held_bits_.store(bits);
}

void LeftHandModifiers::send(const std::string& name, bool down) {
    auto& a = ctx_.actions;
    if (name == "ALT") {
        down ? a.alt_down() : a.alt_up();
    } else if (name == "CTRL") {
        down ? a.ctrl_down() : a.ctrl_up();
    } else if (name == "SHIFT") {
        down ? a.shift_down() : a.shift_up();
    } else if (name == "WIN") {
        down ? a.win_down() : a.win_up();
    }
    // The set follows each key call at once, so a failure later in the pass
    // never leaves it out of step with the keys.
    if (down) {
        active_modifiers_.insert(name);
    } else {
        active_modifiers_.erase(name);
    }
    publish();
}

void LeftHandModifiers::process_left_modifiers(const LandmarkMap& lm) {
    const ModifierSet shown = desired_modifiers(ctx_.gr, lm, ctx_.bindings);
    // A hand held back (moving, say) presses no key it does not hold yet; the
    // keys it holds stay down while its pose lasts.
    ModifierSet desired = shown;
    std::string holding_back;
    if (const auto& held_back = ctx_.bindings.held_back()) {
        // With CTRL held and a held-back hand showing ALT+CTRL, ALT is dropped and CTRL stays, so
        // no key changes. Keys the pose no longer includes are still released below.
        std::erase_if(desired, [&](const std::string& name) {
            if (active_modifiers_.count(name)) return false;
            holding_back = " (held back: " + *held_back + ")";
            return true;
        });
    }
    if (desired != active_modifiers_ || !holding_back.empty()) {
        // The pose by its checklist name ("ALT+CTRL"), the gesture by its key
        // ("modifier_alt_ctrl").
        std::string pose, gesture;
        for (const auto& name : shown) {
            pose += (pose.empty() ? "" : "+") + name;
            gesture += "_" + name;
        }
        std::transform(gesture.begin(), gesture.end(), gesture.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // The reason is given before any key is sent, and also when a press was only held back.
        ctx_.actions.fired_by(pose.empty() ? "" : "modifier" + gesture,
                              pose.empty() ? "the modifier hand shows no modifier pose"
                                           : "the modifier hand shows " + pose + holding_back);
    }
    bool changed = false;
    // Sending a release erases from the live set, so the loop runs over a copy. Going from
    // ALT+CTRL to ALT+SHIFT releases CTRL, leaves ALT down and then presses SHIFT.
    const ModifierSet held = active_modifiers_;
    for (const auto& name : held) {
        if (desired.count(name)) continue;
        send(name, false);
        ctx_.action_message(name + " Modifier Up");
        changed = true;
    }
    for (const auto& name : desired) {
        if (active_modifiers_.count(name)) continue;
        send(name, true);
        ctx_.action_message(name + " Modifier Down");
        changed = true;
    }
    if (changed) ctx_.refresh_status_line();
}

void LeftHandModifiers::release_all_modifiers() {
    if (active_modifiers_.empty()) return;
    // A copy again, for the same reason; with nothing held the early return also skips the status
    // line.
    const ModifierSet held = active_modifiers_;
    for (const auto& name : held) {
        send(name, false);
        ctx_.action_message(name + " Modifier Up (Auto-Release)");
    }
    ctx_.refresh_status_line();
}

}  // namespace kelmtor
