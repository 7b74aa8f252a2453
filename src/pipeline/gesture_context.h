#pragma once

#include <functional>
#include <string>

#include "actions/action_controller.h"
#include "core/clock.h"
#include "gestures/gesture_bindings.h"
#include "gestures/gesture_recognizer.h"
#include "pipeline/dispatcher_host.h"
#include "pipeline/glow_signal.h"

namespace kelmtor {

// What every gesture handler of a pass works with: the pose predicates, the
// desktop actions, the window (through its host interface), the clock, the
// gestures switched on with their chords, the glow request they share and the
// status-line refresh.
class GestureContext {
  public:
    GestureContext(const GestureRecognizer& gr, ActionController& actions, DispatcherHost& host,
                   Clock& clock)
        : gr(gr), actions(actions), host(host), clock(clock) {}

    // Asks for a glow of `duration` seconds starting now.
    void glow(double duration, const std::string& type) {
        glow_.start_time = clock.wall_seconds();
        glow_.duration = duration;
        glow_.type = type;
        host.glow(glow_);
    }
    // Restarts a running pulsing glow (a salute still held keeps its highlight).
    void refresh_pulsating_glow() {
        if (glow_.type.rfind("pulsating_", 0) != 0) return;
        glow_.start_time = clock.wall_seconds();
        host.glow(glow_);
    }
    const GlowRequest& current_glow() const { return glow_; }

    void message(const std::string& text) { host.log_message(text); }
    // A message that tells of an action on the desktop ("Paste (Ctrl+V)",
    // "ALT Modifier Down"); in practice mode the practice desktop tells what
    // would have been, and this one is left out.
    void action_message(const std::string& text) {
        if (!actions.practising()) message(text);
    }
    // A gesture fires by `rule`: says so to the actions' rule listener and
    // answers whether its binding lets it act.
    bool fires(GestureId id, const std::string& rule) const {
        return gesture_fires(bindings, id, rule, actions);
    }
    void refresh_status_line() {
        if (refresh_status) refresh_status();
    }

    const GestureRecognizer& gr;
    ActionController& actions;
    DispatcherHost& host;
    Clock& clock;
    // Which gestures may fire and the chords they send; a switched-off gesture
    // goes through its states but sends, writes and glows nothing.
    GestureBindings bindings;
    std::function<void()> refresh_status;

  private:
    GlowRequest glow_;
};

}  // namespace kelmtor
