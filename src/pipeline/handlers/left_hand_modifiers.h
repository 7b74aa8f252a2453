#pragma once

#include <atomic>
#include <string_view>

#include "pipeline/gesture_context.h"

namespace kelmtor {

// The modifier hand's pose held as modifier keys: Alt, Ctrl, Shift, Win and
// their combinations stay pressed exactly as long as the pose lasts.
// `active_modifiers` always equals the keys pressed and not yet released.
class LeftHandModifiers {
  public:
    explicit LeftHandModifiers(GestureContext& ctx) : ctx_(ctx) {}

    // Brings the held keys in line with the pose: releases first, then presses.
    void process_left_modifiers(const LandmarkMap& lm);
    // Lets every held key go ("... Modifier Up (Auto-Release)").
    void release_all_modifiers();

    const ModifierSet& active_modifiers() const { return active_modifiers_; }
    // Whether a modifier is held; safe from any thread (the click workers ask).
    bool holds(std::string_view name) const;

    // The modifiers a pose asks for, by the first modifier pose of the
    // catalogue the hand shows; none when that pose's gesture is switched off.
    static ModifierSet desired_modifiers(
        const GestureRecognizer& gr, const LandmarkMap& lm,
        const GestureBindings& bindings = GestureBindings::defaults());

  private:
    void send(const std::string& name, bool down);
    void publish();

    GestureContext& ctx_;
    ModifierSet active_modifiers_;
    std::atomic<unsigned> held_bits_{0};
};

}  // namespace kelmtor
