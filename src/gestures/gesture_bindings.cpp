/*
 * Keeps an on/off switch and a key chord for each gesture, and turns them into settings entries,
 * notes and the final word on whether a gesture may act. Reading starts from the defaults and
 * applies the entries in order; saving walks the gesture table and writes what differs or was
 * already named. The notes and checklist answers are worked out from the same bindings on each
 * call, so nothing needs refreshing after a change.
 */
#include "gestures/gesture_bindings.h"

#include <algorithm>

#include "actions/action_controller.h"
#include "core/ini_document.h"

namespace kelmtor {
namespace {

KeyChord default_chord(const GestureInfo& g) {
    if (g.default_chord.empty()) return {};
    // A default that cannot be parsed counts as no chord.
    return parse_key_chord(g.default_chord).value_or(KeyChord{});
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

GestureBindings::GestureBindings() {
    // Bindings are looked up by the gesture id's numeric value, so the table must list the
    // gestures in id order.
    for (const auto& g : gesture_table()) bindings_.push_back({true, default_chord(g)});
}

const GestureBindings& GestureBindings::defaults() {
    static const GestureBindings bindings;
    return bindings;
}

void GestureBindings::set_chord(GestureId id, KeyChord chord) {
    if (gesture_info(id).default_chord.empty() || chord.empty()) return;
    at(id).chord = std::move(chord);
}

GestureBindings GestureBindings::from_entries(
    const GestureEntries& entries, const std::function<void(const std::string&)>& report) {
    GestureBindings b;
    const auto tell = [&](const std::string& line) {
        if (report) report(line);
    };
    // Entries apply in order, so a later one for the same gesture wins. "on" and "off" leave the
    // chord alone: "ctrl+v" followed by "off" keeps the chord but switches the gesture off.
    for (const auto& [key, raw] : entries) {
        const GestureInfo* g = find_gesture(key);
        if (!g) {
            tell("Config: [gestures] " + key + " names no gesture; it is ignored");
            continue;
        }
        // Trimmed and lowercased, " ON " reads as "on"; the report below still quotes the raw
        // text.
        const std::string value = ascii_lower(trimmed(raw));
        if (value == "on" || value == "1" || value == "true" || value == "yes") {
            b.set_on(g->id, true);
            continue;
        }
        if (value == "off" || value == "0" || value == "false" || value == "no") {
            b.set_on(g->id, false);
            continue;
        }
        // A gesture without a default chord has nothing to rebind, so even a valid chord counts as
        // unreadable for it.
        const auto chord = g->default_chord.empty() ? std::nullopt : parse_key_chord(value);
        if (!chord) {
            const std::string keeps = g->default_chord.empty()
                                          ? std::string("on")
                                          : "on, sending " + std::string(g->default_chord);
            tell(
                "Config: [gestures] " + std::string(g->key) + " = " + raw + " cannot be read (" +
                (g->default_chord.empty() ? "on or off" : "on, off or a key chord such as ctrl+v") +
                "); it stays " + keeps);
            continue;
        }
        b.set_on(g->id, true);
        b.set_chord(g->id, *chord);
    }
    return b;
}

bool GestureBindings::is_default(GestureId id) const {
    return on(id) && !rebound(id);
}

bool GestureBindings::rebound(GestureId id) const {
    // A gesture that sends no chord compares empty with empty and is never rebound.
    return chord(id) != default_chord(gesture_info(id));
}

std::string GestureBindings::entry_text(GestureId id) const {
    // The switch comes first, so the chord of a switched-off gesture is not written.
    if (!on(id)) return "off";
    if (chord(id).empty()) return "on";
    return key_chord_text(chord(id));
}

GestureEntries GestureBindings::entries_to_save(const GestureEntries& existing) const {
    GestureEntries out;
    for (const auto& g : gesture_table()) {
        const bool named = std::any_of(existing.begin(), existing.end(), [&](const auto& e) {
            return ascii_lower(e.first) == g.key;
        });
        // A named entry is written even at its default, so that a gesture switched back on
        // replaces its old "off".
        if (named || !is_default(g.id)) out.emplace_back(std::string(g.key), entry_text(g.id));
    }
    return out;
}

std::string GestureBindings::note(GestureId id) const {
    if (!on(id)) return "off";
    if (rebound(id)) return key_chord_text(chord(id));
    return {};
}

namespace {

// Whether one of the gesture's poses has this checklist entry.
bool shown_on_checklist(const GestureInfo& g, std::string_view checklist_name) {
    return std::any_of(g.poses.begin(), g.poses.end(),
                       [&](PoseId id) { return pose_info(id).name == checklist_name; });
}

}  // namespace

bool GestureBindings::may_tick(std::string_view checklist_name) const {
    bool shown = false;
    for (const auto& g : gesture_table()) {
        if (!shown_on_checklist(g, checklist_name)) continue;
        if (on(g.id)) return true;
        shown = true;
    }
    // An entry that no gesture shows may be ticked; one that was shown gets here only if all its
    // gestures are off.
    return !shown;
}

std::string GestureBindings::checklist_note(std::string_view checklist_name) const {
    if (!may_tick(checklist_name)) return "off";
    // When several gestures show the entry, the first rebound one in table order gives the note.
    for (const auto& g : gesture_table()) {
        if (shown_on_checklist(g, checklist_name) && rebound(g.id))
            return key_chord_text(chord(g.id));
    }
    return {};
}

bool gesture_fires(const GestureBindings& bindings, GestureId id, const std::string& rule,
                   const ActionController& actions) {
    const bool on = bindings.on(id);
    const auto& held_back = bindings.held_back();
    // The rule is reported even when the gesture may not act. Being switched off takes precedence
    // over being held back in the mark.
    actions.fired_by(gesture_info(id).key, !on         ? rule + " (switched off)"
                                           : held_back ? rule + " (held back: " + *held_back + ")"
                                                       : rule);
    return on && !held_back;
}

}  // namespace kelmtor
