/*
 * Explains a dispatcher tick by comparison: the states of the gesture state machine and the cursor
 * controller are copied as texts before the tick and compared with fresh copies after it. Rules
 * and trace lines that arrive in between gather in one list, each line under the latest rule. The
 * explanation joins both with the hands, roles and poses read back from the dispatcher, and a last
 * function turns it into indented text. The mutex guards only the gathered list, so the copies and
 * the dispatcher must not be read while a tick is running.
 */
#include "replay/frame_explainer.h"

#include <cstdio>

#include "platform/desktop_input.h"

namespace kelmtor {
namespace {

// The overloads take exactly bool and int. A double or a long would be ambiguous between them and
// not compile, so a field of such a type needs an overload of its own.
std::string text(bool value) {
    return value ? "true" : "false";
}

std::string text(int value) {
    return std::to_string(value);
}

// The words also serve as a key: `explain` compares them with "normal" to decide whether a frame
// has roles. `no_hands` leaves the switch for the last return, which also covers a value outside
// the enumerators.
std::string route_name(FrameDispatcher::Route route) {
    switch (route) {
        case FrameDispatcher::Route::tracking_off:
            return "tracking off";
        case FrameDispatcher::Route::paused:
            return "paused for the real mouse or keyboard";
        case FrameDispatcher::Route::training:
            return "training";
        case FrameDispatcher::Route::normal:
            return "normal";
        case FrameDispatcher::Route::no_hands:
            break;
    }
    return "no hands";
}

// Pairs the fields by position, not by name, so both lists must come from the same `state_fields`
// overload. Fields past the shorter list are ignored, so an empty `before` reports nothing. A
// `fist_counter` of "3" before and "4" after becomes one change, "3" to "4".
void add_changes(const char* part, const FrameExplainer::Fields& before,
                 const FrameExplainer::Fields& after, std::vector<StateChange>& out) {
    for (std::size_t i = 0; i < after.size() && i < before.size(); ++i) {
        if (before[i].second != after[i].second)
            out.push_back({part, after[i].first, before[i].second, after[i].second});
    }
}

std::string joined(const std::vector<std::string>& items, const char* separator) {
    std::string out;
    for (const auto& item : items) out += (out.empty() ? "" : separator) + item;
    return out;
}

}  // namespace

FrameExplainer::FrameExplainer(const FrameDispatcher& dispatcher, const CursorController& cursor,
                               const GestureRecognizer& gr)
    : dispatcher_(dispatcher), cursor_(cursor), gr_(gr) {}

// A field shows up among the changes only if it is listed here. The list must not become empty,
// since `explain` takes an empty copy to mean that there was no state machine before the tick.
FrameExplainer::Fields FrameExplainer::state_fields(const GestureStateMachine& sm) {
    return {{"is_in_spider_man", text(sm.is_in_spider_man)},
            {"alt_tab_overlay_active", text(sm.alt_tab_overlay_active)},
            {"alt_tab_cooldown", text(sm.alt_tab_cooldown)},
            {"prev_thumb_closed", text(sm.prev_thumb_closed)},
            {"thumb_hold_frames", text(sm.thumb_hold_frames)},
            {"alt_tab_timeout_frames", text(sm.alt_tab_timeout_frames)},
            {"click_suppress_frames", text(sm.click_suppress_frames)},
            {"fist_counter", text(sm.fist_counter)},
            {"fist_hold_frames", text(sm.fist_hold_frames)},
            {"fist_release_timer", text(sm.fist_release_timer)},
            {"maximize_cooldown", text(sm.maximize_cooldown)},
            {"is_scrolling_mode", text(sm.is_scrolling_mode)},
            {"scroll_cooldown", text(sm.scroll_cooldown)},
            {"scroll_velocity", text(sm.scroll_velocity)},
            {"space_cooldown", text(sm.space_cooldown)},
            {"enter_state", text(sm.enter_state)},
            {"enter_timeout", text(sm.enter_timeout)},
            {"enter_cooldown", text(sm.enter_cooldown)}};
}

FrameExplainer::Fields FrameExplainer::state_fields(const CursorController& c) {
    const PointerClicks& k = c.clicks;
    const ArrowKeys& a = c.arrow_keys;
    // The filters are reduced to running or not, so their start and stop count as a change but the
    // values inside them don't. The optional key and resting place become "none" when unset, which
    // makes setting and clearing them visible too.
    return {{"filters", c.motion.filters_running() ? "running" : "none"},
            {"click_suppress_frames", text(k.click_suppress_frames)},
            {"click_hold_frames", text(k.click_hold_frames)},
            {"has_fired_tap", text(k.has_fired_tap)},
            {"is_drag_mode", text(k.is_drag_mode)},
            {"waiting_for_click_release", text(k.waiting_for_click_release)},
            {"has_fired_double_click", text(k.has_fired_double_click)},
            {"has_fired_right_click", text(k.has_fired_right_click)},
            {"right_click_held_frames", text(k.right_click_held_frames)},
            {"right_click_cooldown", text(k.right_click_cooldown)},
            {"right_click_post_scroll_cooldown", text(k.right_click_post_scroll_cooldown)},
            {"prev_scrolling_mode", text(k.prev_scrolling_mode)},
            {"dpad_current_key", a.dpad_current_key ? key_name(*a.dpad_current_key) : "none"},
            {"dpad_held_frames", text(a.dpad_held_frames)},
            {"dpad_repeat_count", text(a.dpad_repeat_count)},
            {"dpad_cooldown", text(a.dpad_cooldown)},
            {"dpad_was_enter_active", text(a.dpad_was_enter_active)},
            {"dwell_armed", text(c.dwell.armed())},
            {"dwell_resting_at", c.dwell.resting_at() ? text(c.dwell.resting_at()->first) + " " +
                                                            text(c.dwell.resting_at()->second)
                                                      : "none"}};
}

// Leaves the gathered rules and lines alone: those still there from before the tick would end up
// in its explanation unless `take_fired` is called first.
void FrameExplainer::before_tick() {
    const GestureStateMachine* sm = dispatcher_.pointer_routing().gesture_state_machine();
    state_machine_before_ = sm ? state_fields(*sm) : Fields{};
    cursor_before_ = state_fields(cursor_);
}

// Opens a new entry, to which the following lines are added. The gesture is copied because the
// view may not outlive the call.
void FrameExplainer::rule(std::string_view gesture, const std::string& rule) {
    std::lock_guard lock(mutex_);
    fired_.push_back({std::string(gesture), rule, {}});
}

void FrameExplainer::line(const std::string& line) {
    std::lock_guard lock(mutex_);
    // A line with no rule before it gets an entry with empty gesture and rule, which
    // `explanation_text` prints as "(no rule)".
    if (fired_.empty()) fired_.push_back({});
    fired_.back().lines.push_back(line);
}

std::vector<FiredRule> FrameExplainer::take_fired() {
    std::lock_guard lock(mutex_);
    std::vector<FiredRule> out;
    for (auto& f : fired_) {
        // A tidy-up that let nothing go explains nothing; a gesture that fired
        // and sent nothing (switched off, or in training) does.
        if (!f.lines.empty() || !f.gesture.empty()) out.push_back(std::move(f));
    }
    // Drops the skipped entries and the moved-from ones together, so that the next line cannot
    // attach itself to a rule already handed out.
    fired_.clear();
    return out;
}

FrameExplanation FrameExplainer::explain(long frame, double time) {
    FrameExplanation e;
    e.frame = frame;
    e.time = time;
    e.route = route_name(dispatcher_.last_route());

    const HandsData& hands = dispatcher_.last_hands();
    // On any other route the roles are default ones, so whatever `last_roles` holds then does not
    // reach the explanation.
    const PointerRouting::Roles roles =
        e.route == "normal" ? dispatcher_.pointer_routing().last_roles() : PointerRouting::Roles{};
    for (std::size_t i = 0; i < hands.size(); ++i) {
        HandExplanation hand;
        hand.side = hands[i].is_left ? "Left" : "Right";
        const int place = static_cast<int>(i);
        // Roles are indexes into `hands`, and the tests are independent: one hand may be both
        // pointer and clicker.
        if (roles.pointer == place) hand.roles.push_back("pointer");
        if (roles.clicker == place) hand.roles.push_back("clicker");
        if (roles.modifier == place) {
            hand.roles.push_back("modifier");
            if (const auto held = first_modifier_pose(gr_, hands[i].lm))
                hand.poses.emplace_back(pose_info(*held).name);
        }
        for (auto& pose : pose_names(poses_shown(gr_, hands[i].lm)))
            hand.poses.push_back(std::move(pose));
        hand.held_back = hands[i].held_back;
        hand.size = hands[i].size;
        hand.speed = hands[i].speed;
        e.hands.push_back(std::move(hand));
    }

    if (const GestureStateMachine* sm = dispatcher_.pointer_routing().gesture_state_machine()) {
        // Without a baseline `add_changes` would compare nothing, and the first frame's changes
        // would be lost.
        if (state_machine_before_.empty()) {
            // Built in this frame: what changed since it was new.
            const GestureStateMachine fresh(sm->gr, sm->action_controller, sm->profile_manager);
            state_machine_before_ = state_fields(fresh);
        }
        add_changes("state machine", state_machine_before_, state_fields(*sm), e.changes);
    }
    add_changes("cursor", cursor_before_, state_fields(cursor_), e.changes);
    // Empties the list, so a second call for the same frame would find no rules.
    e.fired = take_fired();
    return e;
}

std::string explanation_text(const FrameExplanation& e) {
    // Longer text would be cut and lose its line break. Frame 1234 at 41.133 s with the longest
    // route name takes 62 characters, which fits.
    char head[96];
    std::snprintf(head, sizeof(head), "frame %ld at %.3f s: %s\n", e.frame, e.time,
                  e.route.c_str());
    std::string out = head;
    for (const auto& hand : e.hands) {
        out +=
            "  " + hand.side + " hand, " +
            (hand.roles.empty() ? std::string("no role") : joined(hand.roles, " and ")) + ": " +
            (hand.poses.empty() ? std::string("no pose") : joined(hand.poses, ", ")) +
            (hand.held_back && !hand.poses.empty() ? " (held back: " + *hand.held_back + ")" : "") +
            "\n";
    }
    // Changes of one part share a line, and a new part ends the line before it. This relies on
    // `explain` adding all of the state machine's changes before the cursor's; mixed parts would
    // repeat their headings.
    std::string part;
    for (const auto& c : e.changes) {
        if (c.part != part) {
            out += (part.empty() ? "  " : "\n  ") + c.part + ": ";
            part = c.part;
        } else {
            out += ", ";
        }
        out += c.field + " " + c.before + " -> " + c.after;
    }
    if (!part.empty()) out += "\n";
    for (const auto& f : e.fired) {
        if (f.rule.empty()) {
            out += "  (no rule)\n";
        } else {
            out += "  fired: " + f.rule + (f.gesture.empty() ? "" : " [" + f.gesture + "]") + "\n";
        }
        for (const auto& line : f.lines) out += "    " + line + "\n";
    }
    return out;
}

}  // namespace kelmtor
