/*
 * Gives each held-shortcut entry of the gesture table its own hold counter and feeds it the
 * pointer hand's poses. A full hold sends the bound chord if the gesture may fire.
 */
#include "pipeline/handlers/held_shortcuts.h"

#include <stdexcept>

namespace kelmtor {

bool ShortcutHold::step(bool pose) {
    if (!pose) {
        hold_frames = 0;
        // A single missed pass clears the hold, but re-arming takes the 16th in a row.
        if (++release_frames > kRearm) triggered = false;
        return false;
    }
    release_frames = 0;
    if (triggered || cooldown != 0) return false;
    if (++hold_frames < kHold) return false;
    triggered = true;
    cooldown = kCooldown;
    hold_frames = 0;
    return true;
}

HeldShortcuts::HeldShortcuts(GestureContext& ctx) : ctx_(ctx) {
    for (const auto& g : gesture_table()) {
        // Keeps a pointer to the table's entry, so the table must outlive this object.
        if (g.handler == GestureHandler::held_shortcut) shortcuts_.push_back({&g, {}});
    }
}

void HeldShortcuts::update(const PoseSet& poses) {
    for (auto& [g, hold] : shortcuts_) {
        // Stepping comes before the permission check, so a refused gesture still uses up its hold
        // and cooldown.
        if (!hold.step(poses.has(g->poses.front()))) continue;
        if (!ctx_.fires(g->id, std::string(g->name) + " held " +
                                   std::to_string(ShortcutHold::kHold) + " passes"))
            continue;
        const KeyChord& chord = ctx_.bindings.chord(g->id);
        ctx_.actions.send_shortcut(g->shortcut, chord);
        ctx_.glow(0.5, "on");
        ctx_.action_message(std::string(g->shortcut) + " (" + key_chord_label(chord) + ")");
    }
}

void HeldShortcuts::tick_cooldowns() {
    for (auto& s : shortcuts_) s.hold.tick();
}

const ShortcutHold& HeldShortcuts::hold(GestureId id) const {
    for (const auto& s : shortcuts_) {
        if (s.gesture->id == id) return s.hold;
    }
    throw std::invalid_argument("not a held shortcut: " + std::string(gesture_info(id).key));
}

}  // namespace kelmtor
