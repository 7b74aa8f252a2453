/*
 * Counts the passes in which a hand shows the focus toggle pose and runs one action when the count
 * is full. The count, the fired state and the modifier hand's mark last until a pass without the
 * pose clears all three. The modifier keys held at the moment of firing choose the action.
 */
#include "pipeline/handlers/focus_toggle_gesture.h"

namespace kelmtor {

void FocusToggleGesture::handle(const LandmarkMap& lm, bool modifier_hand) {
    if (!shows(ctx_.gr, lm, PoseId::focus_toggle)) {
        focus_gesture_held_ = false;
        fired_by_modifier_hand_ = false;
        focus_gesture_frames_ = 0;
        return;
    }
    if (focus_gesture_held_) return;
    if (ctx_.bindings.held_back()) {
        // A hand held back (moving, say) counts its hold from when it may act.
        focus_gesture_frames_ = 0;
        return;
    }
    if (++focus_gesture_frames_ < kHold) return;
    // Marked as held before asking whether the gesture fires, so a refusal also uses up this hold
    // and is not asked again each pass.
    focus_gesture_held_ = true;
    focus_gesture_frames_ = 0;
    // A Ctrl or Alt that the toggling hand holds itself changes nothing.
    const bool alt = !modifier_hand && modifiers_.holds("ALT");
    // Alt wins when both keys are held, so at most one of the two flags is true.
    const bool ctrl = !modifier_hand && !alt && modifiers_.holds("CTRL");
    if (ctx_.fires(GestureId::focus_toggle, "Focus Toggle held " + std::to_string(kHold) +
                                                " passes" +
                                                (alt    ? " with ALT held"
                                                 : ctrl ? " with CTRL held"
                                                        : "")))
        act(modifier_hand, alt, ctrl);
}

void FocusToggleGesture::act(bool modifier_hand, bool alt, bool ctrl) {
    if (modifier_hand) {
        fired_by_modifier_hand_ = true;
        // The keys go up before the window calls below, and this branch goes on to them instead of
        // returning.
        modifiers_.release_all_modifiers();
    } else if (alt) {
        ctx_.host.toggle_skeleton();
        ctx_.message("Skeleton Toggled (ALT + Focus Toggle)");
        return;
    } else if (ctrl) {
        ctx_.actions.undo();
        ctx_.glow(0.5, "on");
        ctx_.action_message("Undo (Ctrl+Z)");
        return;
    }
    const WindowId window = ctx_.host.main_window();
    if (ctx_.host.is_iconic() || ctx_.host.foreground_window() != window) {
        ctx_.host.bring_to_front();
        ctx_.message("Kelmtor Focused");
        return;
    }
    ctx_.host.toggle_transparency();
    ctx_.message(std::string("Kelmtor ") +
                 (ctx_.host.flags().is_solid_override ? "Solid" : "Click-Through"));
}

}  // namespace kelmtor
