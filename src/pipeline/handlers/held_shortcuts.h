#pragma once

#include <vector>

#include "pipeline/gesture_context.h"

namespace kelmtor {

// A pose of the pointer hand held to fire a shortcut once: 15 passes of hold,
// re-armed after more than 15 passes without the pose, and a cooldown of 15
// ticks.
struct ShortcutHold {
    int hold_frames = 0;
    int release_frames = 0;
    bool triggered = false;
    int cooldown = 0;

    // One pointer pass; true when the shortcut fires now.
    bool step(bool pose);
    void tick() {
        if (cooldown > 0) --cooldown;
    }

    static constexpr int kHold = 15;
    static constexpr int kRearm = 15;
    static constexpr int kCooldown = 15;
};

// The held shortcuts of the gesture table (paste, copy, escape, ...): each
// sends its bound chord once its pose has been held, with a glow and a line
// ("Paste (Ctrl+V)").
class HeldShortcuts {
  public:
    explicit HeldShortcuts(GestureContext& ctx);

    // One pass with a pointer hand that shows `poses`, in table order.
    void update(const PoseSet& poses);
    // Every tick, packet or not.
    void tick_cooldowns();

    // The hold of a held shortcut's gesture.
    const ShortcutHold& hold(GestureId id) const;

  private:
    struct Shortcut {
        const GestureInfo* gesture;
        ShortcutHold hold;
    };

    GestureContext& ctx_;
    std::vector<Shortcut> shortcuts_;
};

}  // namespace kelmtor
