#include "pipeline/pointer_routing.h"

namespace kelmtor {
namespace {

// The place of a hand in the pass's list, or -1.
int place_of(const HandsData& hands, const LandmarkMap* lm) {
    for (std::size_t i = 0; i < hands.size(); ++i) {
        if (&hands[i].lm == lm) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

bool ShortcutHold::step(bool pose) {
    if (!pose) {
        hold_frames = 0;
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

void PointerRouting::count_pointer_hold(const LandmarkMap* lm, int& frames, const char* side) {
    if (lm && ctx_.gr.is_strict_pointer(*lm)) {
        if (++frames > 30) active_pointer_hand_ = side;
    } else {
        frames = 0;
    }
}

void PointerRouting::route(const HandsData& hands, const GlobalPoses& seen,
                           int three_finger_ready_frames, const DisplayGeometry& geometry,
                           const ScreenRect& screen, bool two_hand_mode) {
    last_pointer_hand_.reset();
    const LandmarkMap* pointer = nullptr;
    const LandmarkMap* clicker = nullptr;
    const LandmarkMap* modifier_hand = nullptr;
    if (two_hand_mode) {
        const auto [left, right] = first_of_each_side(hands);
        if (left && right) p_.screenshot.handle(*left, *right);
        count_pointer_hold(left, left_pointer_hold_frames_, "Left");
        count_pointer_hold(right, right_pointer_hold_frames_, "Right");
        modifier_hand = active_pointer_hand_ != "Left" ? left : right;
        // Only the right hand gives the focus toggle, whichever hand points.
        if (right) p_.focus_toggle.handle(*right, modifier_hand == right);
        const bool fired_focus = modifier_hand == right && p_.focus_toggle.fired_by_modifier_hand();
        if (fired_focus) {
            // The toggling hand's own Ctrl+Shift stays up while the pose lasts.
            p_.modifiers.release_all_modifiers();
        } else if (modifier_hand) {
            p_.modifiers.process_left_modifiers(*modifier_hand);
        } else {
            ctx_.actions.fired_by("", "no modifier hand in view: modifiers let go");
            p_.modifiers.release_all_modifiers();
        }
        if (active_pointer_hand_ == "Right" && right && qualifies(*right)) {
            pointer = right;
            clicker = left;
        } else if (active_pointer_hand_ == "Left" && left && qualifies(*left)) {
            pointer = left;
            clicker = right;
        }
    } else {
        for (const auto& hand : hands) {
            p_.focus_toggle.handle(hand.lm);
            if (qualifies(hand.lm)) {
                pointer = &hand.lm;
                break;
            }
        }
    }
    last_roles_ = {place_of(hands, pointer), place_of(hands, clicker),
                   place_of(hands, modifier_hand)};
    if (!pointer) return;
    last_pointer_hand_ = *pointer;
    with_pointer_hand(*pointer, hands[last_roles_.pointer].raw_fingertip, clicker, seen,
                      three_finger_ready_frames, geometry, screen, two_hand_mode);
}

bool PointerRouting::handle_gestures(const LandmarkMap& pointer) {
    if (!state_machine_) {
        state_machine_ = std::make_unique<GestureStateMachine>(ctx_.gr, ctx_.actions,
                                                               p_.profile_manager, ctx_.bindings);
        state_machine_->click_suppress_frames = p_.cursor.clicks.click_suppress_frames;
    }
    const bool spider_man =
        state_machine_->handle_gestures(pointer, p_.modifiers.active_modifiers());
    p_.cursor.clicks.click_suppress_frames = state_machine_->click_suppress_frames;
    return spider_man;
}

void PointerRouting::shortcut(ShortcutHold& hold, bool pose, GestureId id,
                              bool (ActionController::*action)(const KeyChord&), const char* what) {
    if (!hold.step(pose)) return;
    if (!ctx_.fires(id, std::string(gesture_info(id).name) + " held " +
                            std::to_string(ShortcutHold::kHold) + " passes"))
        return;
    const KeyChord& chord = ctx_.bindings.chord(id);
    (ctx_.actions.*action)(chord);
    ctx_.glow(0.5, "on");
    ctx_.action_message(std::string(what) + " (" + key_chord_label(chord) + ")");
}

void PointerRouting::with_pointer_hand(const LandmarkMap& lm,
                                       const std::optional<PrecisePoint>& fingertip,
                                       const LandmarkMap* clicker, const GlobalPoses& seen,
                                       int three_finger_ready_frames,
                                       const DisplayGeometry& geometry, const ScreenRect& screen,
                                       bool two_hand_mode) {
    const bool spider_man_now = handle_gestures(lm);
    const GestureStateMachine& sm = *state_machine_;
    const auto& gr = ctx_.gr;

    const bool open_palm = gr.is_open_palm(lm);
    const bool focus_pose = gr.is_app_focus_toggle_gesture(lm);
    const bool vulcan = gr.is_vulcan_salute(lm);
    const bool play_pause = gr.is_play_pause_gesture(lm);
    const bool v_sign = gr.is_v_sign(lm);
    const bool pinky_ring_v = gr.is_pinky_ring_v_sign(lm);
    const bool pinky_only = gr.is_pinky_only_extended(lm);

    shortcut(paste_, v_sign, GestureId::paste, &ActionController::paste, "Paste");
    shortcut(copy_, pinky_ring_v, GestureId::copy, &ActionController::copy, "Copy");
    shortcut(escape_, pinky_only, GestureId::escape, &ActionController::escape, "Escape");

    const bool freeze_cursor = spider_man_now || sm.is_in_spider_man || sm.is_scrolling_mode ||
                               open_palm || focus_pose || vulcan || play_pause || v_sign ||
                               pinky_ring_v || pinky_only;

    std::string name;
    if (sm.is_in_spider_man) {
        name = sm.alt_tab_overlay_active ? "Spider-Man (Alt-Tab)" : "Horn";
    } else if (spider_man_now) {
        name = gr.is_thumb_extended(lm) ? "Spider-Man (Alt-Tab)" : "Horn";
    } else if (gr.is_spider_man_upside_down(lm)) {
        name = "Spider-Man (Space)";
    } else if (sm.is_scrolling_mode) {
        name = "Scroll";
    } else if (open_palm) {
        name = "Open Palm";
    } else if (focus_pose) {
        name = "Focus Toggle";
    } else if (vulcan) {
        name = "Vulcan (Salute)";
    } else if (play_pause) {
        name = "Play/Pause";
    } else if (v_sign) {
        name = "V-Sign (Paste)";
    } else if (pinky_ring_v) {
        name = "Pinky-Ring V (Copy)";
    } else if (pinky_only) {
        name = "Pinky Only (Esc)";
    } else if (seen.three_finger_pinch) {
        name = "3FP Pinch";
    } else if (three_finger_ready_frames > 0) {
        name = "3FP Ready";
    } else if (gr.is_strict_pointer(lm)) {
        name = "Pointer";
    } else {
        name = "None";
    }

    const bool three_finger_active =
        seen.three_finger_open || three_finger_ready_frames > 0 || seen.three_finger_pinch;
    const auto label =
        p_.cursor.update_cursor({.lm = lm,
                                 .freeze_cursor = freeze_cursor,
                                 .bbox = geometry.bbox,
                                 .screen_width = screen.width,
                                 .screen_height = screen.height,
                                 .screen_x = screen.x,
                                 .screen_y = screen.y,
                                 .box_w = geometry.box_w(),
                                 .box_h = geometry.box_h(),
                                 .two_hand_mode = two_hand_mode,
                                 .clicker_lm = clicker,
                                 .is_3fp_active = three_finger_active,
                                 .is_scrolling_mode = sm.is_scrolling_mode,
                                 .is_enter_active = sm.enter_state > 0 || sm.enter_cooldown > 0,
                                 .bindings = &ctx_.bindings,
                                 .fingertip = fingertip});
    if (label) name = *label;
    if (name != current_gesture_name_) {
        current_gesture_name_ = name;
        ctx_.refresh_status_line();
    }
}

}  // namespace kelmtor
