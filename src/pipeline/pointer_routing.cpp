/*
 * Turns one pass's hand list into roles and then into actions. route() picks the pointer, clicker
 * and modifier hands, runs the two-hand gestures and modifiers first, and passes the pointer hand
 * to with_pointer_hand(), which runs the state machine, the held shortcuts and finally the cursor.
 * The shared bindings carry the reason a hand is held back, set around each handler call by a
 * scoped guard. Landmarks are passed as pointers into the caller's list, so that list must stay
 * unchanged during the pass.
 */
#include "pipeline/pointer_routing.h"

#include <cstdio>

namespace kelmtor {
namespace {

// The place of a hand in the pass's list, or -1.
int place_of(const HandsData& hands, const LandmarkMap* lm) {
    for (std::size_t i = 0; i < hands.size(); ++i) {
        // Compares addresses, not landmark values: `lm` must point into this same list. Null
        // matches no entry and gives -1.
        if (&hands[i].lm == lm) return static_cast<int>(i);
    }
    return -1;
}

// The hand of the pass's list that `lm` is, or null.
const HandEntry* entry_of(const HandsData& hands, const LandmarkMap* lm) {
    const int place = place_of(hands, lm);
    return place < 0 ? nullptr : &hands[static_cast<std::size_t>(place)];
}

// While it lives, the gestures act only as far as `hand` may (HandGuard).
class HeldBack {
  public:
    HeldBack(GestureBindings& bindings, const HandEntry* hand) : bindings_(bindings) {
        bindings_.hold_back(hand ? hand->held_back : std::nullopt);
    }
    // Clears the reason instead of restoring an earlier one, so two guards must not overlap: the
    // inner one's end would lift the outer one's hold. That is why the guards in route() sit in
    // their own scopes.
    ~HeldBack() { bindings_.hold_back(std::nullopt); }
    HeldBack(const HeldBack&) = delete;
    HeldBack& operator=(const HeldBack&) = delete;

  private:
    GestureBindings& bindings_;
};

}  // namespace

void PointerRouting::count_pointer_hold(const LandmarkMap* lm, int& frames, const char* side) {
    if (lm && ctx_.gr.is_strict_pointer(*lm)) {
        // A side takes over on its 31st strict pointer pass in a row; one pass without the pose
        // starts the count again. The active side then stays until the other side earns it, even
        // if its hand leaves the view.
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
        if (left && right) {
            // The two hands frame a screenshot only while both may act.
            const HandEntry* l = entry_of(hands, left);
            // The left hand's reason goes first; otherwise the right hand's entry is used, which
            // holds nothing back if that hand may act too.
            const HandEntry* held = l && l->held_back ? l : entry_of(hands, right);
            const HeldBack guard(ctx_.bindings, held);
            p_.screenshot.handle(*left, *right);
        }
        count_pointer_hold(left, left_pointer_hold_frames_, "Left");
        // Counted after the left, so when both hands have held the pose long enough the right one
        // ends up active.
        count_pointer_hold(right, right_pointer_hold_frames_, "Right");
        // The modifier hand is the one that does not point: with "Right" active it is the left
        // hand, or null when no left hand is in view.
        modifier_hand = active_pointer_hand_ != "Left" ? left : right;
        // Only the right hand gives the focus toggle, whichever hand points.
        if (right) {
            const HeldBack guard(ctx_.bindings, entry_of(hands, right));
            p_.focus_toggle.handle(*right, modifier_hand == right);
        }
        // Read after handle() above, so that a toggle fired in this very pass already keeps the
        // modifiers from being processed.
        const bool fired_focus = modifier_hand == right && p_.focus_toggle.fired_by_modifier_hand();
        if (fired_focus) {
            // The toggling hand's own Ctrl+Shift stays up while the pose lasts.
            p_.modifiers.release_all_modifiers();
        } else if (modifier_hand) {
            const HeldBack guard(ctx_.bindings, entry_of(hands, modifier_hand));
            p_.modifiers.process_left_modifiers(*modifier_hand);
        } else {
            ctx_.actions.fired_by("", "no modifier hand in view: modifiers let go");
            p_.modifiers.release_all_modifiers();
        }
        // There is no fallback to the other hand: if the active side is missing, the pass has no
        // pointer until the other side has held the pose long enough to take over.
        if (active_pointer_hand_ == "Right" && right && qualifies(*right)) {
            pointer = right;
            clicker = left;
        } else if (active_pointer_hand_ == "Left" && left && qualifies(*left)) {
            pointer = left;
            clicker = right;
        }
    } else {
        for (const auto& hand : hands) {
            {
                const HeldBack guard(ctx_.bindings, &hand);
                // Runs before the hand is tested as pointer, so the chosen hand still gets its
                // focus toggle; hands after it in the list are not looked at.
                p_.focus_toggle.handle(hand.lm);
            }
            if (qualifies(hand.lm)) {
                pointer = &hand.lm;
                break;
            }
        }
    }
    // Stored before the early return, so that a pass without a pointer reports -1 here and not the
    // roles of an earlier pass.
    last_roles_ = {place_of(hands, pointer), place_of(hands, clicker),
                   place_of(hands, modifier_hand)};
    if (!pointer) return;
    // Kept as a copy, because the list belongs to the caller and may be gone when
    // last_pointer_hand() is asked.
    last_pointer_hand_ = *pointer;
    // The pointer hand's poses and touches act only as far as it may; its
    // fingertip moves the cursor whatever it does.
    const HeldBack guard(ctx_.bindings, entry_of(hands, pointer));
    with_pointer_hand(*pointer, hands[last_roles_.pointer].raw_fingertip, clicker, seen,
                      three_finger_ready_frames, geometry, screen, two_hand_mode);
}

bool PointerRouting::handle_gestures(const LandmarkMap& pointer) {
    // Created with the first pointer hand, so gesture_state_machine() is null until then. The
    // click suppression count is taken from the cursor at this point; afterwards the machine's
    // count is copied back to the cursor on each call, before the cursor is updated in the same
    // pass.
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

std::string PointerRouting::frame_name(const LandmarkMap& lm, const PoseSet& poses,
                                       bool spider_man_now, const GlobalPoses& seen,
                                       int three_finger_ready_frames) const {
    // Needs handle_gestures() to have run, since that creates the machine. The first match below
    // wins: a running machine mode names the frame ahead of a pose that is merely visible, and the
    // plain pointer pose comes last.
    const GestureStateMachine& sm = *state_machine_;
    if (sm.is_in_spider_man) return sm.alt_tab_overlay_active ? "Spider-Man (Alt-Tab)" : "Horn";
    if (spider_man_now) return ctx_.gr.is_thumb_extended(lm) ? "Spider-Man (Alt-Tab)" : "Horn";
    if (ctx_.gr.is_spider_man_upside_down(lm)) return "Spider-Man (Space)";
    if (sm.is_scrolling_mode) return "Scroll";
    if (const auto held = status_line_pose(poses)) return std::string(pose_info(*held).name);
    if (seen.three_finger_pinch) return std::string(pose_info(PoseId::three_finger_pinch).name);
    if (three_finger_ready_frames > 0)
        return std::string(pose_info(PoseId::three_finger_open).name);
    if (poses.has(PoseId::pointer)) return std::string(pose_info(PoseId::pointer).name);
    return "None";
}

void PointerRouting::with_pointer_hand(const LandmarkMap& lm,
                                       const std::optional<PrecisePoint>& fingertip,
                                       const LandmarkMap* clicker, const GlobalPoses& seen,
                                       int three_finger_ready_frames,
                                       const DisplayGeometry& geometry, const ScreenRect& screen,
                                       bool two_hand_mode) {
    // Has to come first: it creates the machine used on the next line and brings its modes up to
    // date for the freeze, the name and the cursor call below.
    const bool spider_man_now = handle_gestures(lm);
    const GestureStateMachine& sm = *state_machine_;
    const PoseSet poses = poses_shown(ctx_.gr, lm);

    // A hand held back (moving, say) counts no hold of a guarded pose: its
    // shortcut counts from when the hand may act.
    shortcuts_.update(ctx_.bindings.held_back() ? unguarded(poses) : poses);

    // Any one of these is enough to keep the cursor still; the state machine's modes count even in
    // a pass where the pose itself is not seen.
    const bool freeze_cursor =
        spider_man_now || sm.is_in_spider_man || sm.is_scrolling_mode || holds_cursor(poses);
    std::string name = frame_name(lm, poses, spider_man_now, seen, three_finger_ready_frames);

    const bool three_finger_active =
        seen.three_finger_open || three_finger_ready_frames > 0 || seen.three_finger_pinch;
    // A thumb touch is a click when made from pointing: the index out, the
    // middle finger not, no touch yet (a hand that comes to the touch from
    // another shape, as finger-spelling does, clicks nothing).
    const double now = ctx_.clock.monotonic_seconds();
    if (ctx_.gr.is_index_extended(lm) && !ctx_.gr.is_middle_extended(lm) &&
        !ctx_.gr.is_thumb_clicking(lm))
        last_pointing_time_ = now;
    std::optional<std::string> tap_held_back;
    // With the default 0.5 s, pointing at 10.0 and touching at 10.4 leaves the tap free, while at
    // 10.6 the reason is set. The touch itself does not renew the time. The starting value of -1e9
    // holds taps back until the hand has pointed once.
    if (now - last_pointing_time_ > tap_after_pointing_) {
        char text[64];
        std::snprintf(text, sizeof text, "not made from pointing within %.1f s",
                      tap_after_pointing_);
        tap_held_back = text;
    }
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
                                 .fingertip = fingertip,
                                 .tap_held_back = tap_held_back});
    // A label from the cursor replaces the pose name. The status line is refreshed only when the
    // final name changes, and the first name counts as a change because nothing is stored yet.
    if (label) name = *label;
    if (name != current_gesture_name_) {
        current_gesture_name_ = name;
        ctx_.refresh_status_line();
    }
}

}  // namespace kelmtor
