#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "actions/key_chord.h"
#include "core/settings.h"
#include "gestures/pose_catalogue.h"

namespace kelmtor {

class ActionController;

// Which gestures are switched on and, for those that send a key chord, the
// chord they send. Built with every gesture on and its default chord: the
// program's behaviour when the settings file says nothing.
class GestureBindings {
  public:
    GestureBindings();
    // Every gesture on with its default chord, shared.
    static const GestureBindings& defaults();

    // Reads the `[gestures]` entries: "on" or "off" ("1", "0", "true",
    // "false", "yes", "no" as well), and for a gesture that sends a chord the
    // chord itself ("ctrl+v"), which also switches it on. An entry that cannot
    // be read, or a key that names no gesture, keeps the default and gets one
    // line through `report`.
    static GestureBindings from_entries(const GestureEntries& entries,
                                        const std::function<void(const std::string&)>& report);

    bool on(GestureId id) const { return at(id).on; }
    // The chord a gesture sends (empty for a gesture that sends none).
    const KeyChord& chord(GestureId id) const { return at(id).chord; }
    void set_on(GestureId id, bool on) { at(id).on = on; }
    // Ignored for a gesture that sends no chord, or an empty chord.
    void set_chord(GestureId id, KeyChord chord);

    // Whether the gesture is switched on and sends its default chord.
    bool is_default(GestureId id) const;
    // Whether it sends a chord other than its default.
    bool rebound(GestureId id) const;
    // The entry as the settings file writes it: "off", "on", or the chord.
    std::string entry_text(GestureId id) const;
    // The entries a save writes: every gesture that is not as by default,
    // and every one the file already names (`existing`), in table order.
    GestureEntries entries_to_save(const GestureEntries& existing) const;
    // What to say beside the gesture's name where the bindings in force are
    // shown: "off", the chord's label when it was rebound ("Ctrl+Shift+V"),
    // or nothing when it is as by default.
    std::string note(GestureId id) const;
    // Whether training may tick this checklist entry: not when every gesture
    // that shows the entry's pose is switched off.
    bool may_tick(std::string_view checklist_name) const;
    // The note for a checklist entry (see `note`), from the gesture that shows it.
    std::string checklist_note(std::string_view checklist_name) const;

    // While a reason is held, no gesture acts: the hand whose pose would act
    // is held back (moving, partly outside the picture, far away). A gesture
    // that fires meanwhile goes through its states as a switched-off one
    // does, and its rule is marked with the reason.
    void hold_back(std::optional<std::string> reason) { held_back_ = std::move(reason); }
    const std::optional<std::string>& held_back() const { return held_back_; }
    // Switched on and not held back.
    bool acts(GestureId id) const { return on(id) && !held_back_; }

    // The same gestures on with the same chords (whatever is held back).
    bool operator==(const GestureBindings& other) const { return bindings_ == other.bindings_; }

  private:
    struct Binding {
        bool on = true;
        KeyChord chord;
        bool operator==(const Binding&) const = default;
    };
    Binding& at(GestureId id) { return bindings_[static_cast<std::size_t>(id)]; }
    const Binding& at(GestureId id) const { return bindings_[static_cast<std::size_t>(id)]; }

    std::vector<Binding> bindings_;
    std::optional<std::string> held_back_;
};

// A gesture fires by `rule` ("Pinky Only (Esc) held 15 passes"): the rule
// goes to the action controller's rule listener under the gesture's key,
// marked when the gesture is switched off or held back; the answer is whether
// it may act.
bool gesture_fires(const GestureBindings& bindings, GestureId id, const std::string& rule,
                   const ActionController& actions);

}  // namespace kelmtor
