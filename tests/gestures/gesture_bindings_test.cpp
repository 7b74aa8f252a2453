// The `[gestures]` entries read into bindings.
#include "gestures/gesture_bindings.h"

#include <gtest/gtest.h>

#include "platform/desktop.h"

namespace kelmtor {
namespace {

using Entries = GestureEntries;

// The rows below fill the fields by position, so a new field has to go into the same place in each
// row.
struct EntryCase {
    const char* name;
    Entries entries;
    // The gesture that may leave its default. For an unknown key it names the gesture the misspelt
    // entry must not have touched.
    GestureId id;
    bool on;
    const char* chord;  // as written; "" for a gesture without one
    int error_lines;
    const char* note;  // beside the name where the bindings are shown
};

class Entry : public ::testing::TestWithParam<EntryCase> {};

// Reads the case's entries over the defaults. A refused entry costs one line and leaves the
// default standing: "ctrl+banana" gives one error and paste stays on with ctrl+v.
TEST_P(Entry, ReadsIntoTheBinding) {
    const auto& c = GetParam();
    std::vector<std::string> errors;
    const auto b = GestureBindings::from_entries(
        c.entries, [&](const std::string& line) { errors.push_back(line); });
    EXPECT_EQ(b.on(c.id), c.on);
    EXPECT_EQ(key_chord_text(b.chord(c.id)), c.chord);
    EXPECT_EQ(static_cast<int>(errors.size()), c.error_lines);
    // rfind with start position 0 can match only at the very beginning, so this is a prefix test.
    for (const auto& e : errors) EXPECT_EQ(e.rfind("Config: [gestures] ", 0), 0u) << e;
    EXPECT_EQ(b.note(c.id), c.note);
    // Every other gesture keeps its default.
    for (const auto& g : gesture_table()) {
        if (g.id != c.id) {
            EXPECT_TRUE(b.is_default(g.id)) << g.key;
        }
    }
}

// Keys and values are read without regard to case ("ON", "Modifier_Alt"), and " 0 " shows that
// blanks around a value do not count. The note stays empty when the chord written is the default
// one, as with win+d. The row names become test names, so they keep to letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, Entry,
    ::testing::Values(
        EntryCase{"missing", {}, GestureId::paste, true, "ctrl+v", 0, ""},
        EntryCase{"off", {{"escape", "off"}}, GestureId::escape, false, "esc", 0, "off"},
        EntryCase{"zero", {{"scroll", " 0 "}}, GestureId::scroll, false, "", 0, "off"},
        EntryCase{"on", {{"copy", "ON"}}, GestureId::copy, true, "ctrl+c", 0, ""},
        EntryCase{"rebound",
                  {{"paste", "Ctrl+Shift+V"}},
                  GestureId::paste,
                  true,
                  "ctrl+shift+v",
                  0,
                  "ctrl+shift+v"},
        EntryCase{"rebound_to_default",
                  {{"show_desktop", "win+d"}},
                  GestureId::show_desktop,
                  true,
                  "win+d",
                  0,
                  ""},
        EntryCase{"unreadable_chord",
                  {{"paste", "ctrl+banana"}},
                  GestureId::paste,
                  true,
                  "ctrl+v",
                  1,
                  ""},
        EntryCase{"no_chord_for_a_switch",
                  {{"left_click", "ctrl+v"}},
                  GestureId::left_click,
                  true,
                  "",
                  1,
                  ""},
        EntryCase{"unknown_key", {{"pastee", "off"}}, GestureId::paste, true, "ctrl+v", 1, ""},
        EntryCase{"case_of_key",
                  {{"Modifier_Alt", "off"}},
                  GestureId::modifier_alt,
                  false,
                  "",
                  0,
                  "off"}),
    [](const auto& info) { return std::string(info.param.name); });

// A save writes what differs from the defaults and what the file names
// already, in the table's order; an untouched file gets nothing new.
TEST(GestureBindings, SavesChangesAndTheEntriesTheFileHas) {
    GestureBindings b;
    EXPECT_TRUE(b.entries_to_save({}).empty());
    b.set_on(GestureId::escape, false);
    b.set_chord(GestureId::paste, *parse_key_chord("ctrl+shift+v"));
    b.set_chord(GestureId::left_click, *parse_key_chord("ctrl+v"));  // no chord of its own
    // Paste comes before escape although it was set later. Copy is unchanged but the file has it,
    // and it is written back as "copy", not "Copy". Left click is absent, since the chord given to
    // it does not take.
    EXPECT_EQ(b.entries_to_save({{"Copy", "ctrl+c"}}),
              (Entries{{"paste", "ctrl+shift+v"}, {"copy", "ctrl+c"}, {"escape", "off"}}));
    // Reading the saved entries back must give equal bindings, so a save loses nothing that the
    // comparison looks at.
    EXPECT_EQ(GestureBindings::from_entries(b.entries_to_save({}), {}), b);
}

// A checklist entry is ticked while one gesture that shows its pose is on.
TEST(GestureBindings, ChecklistEntriesFollowTheirGestures) {
    GestureBindings b;
    b.set_on(GestureId::enter, false);
    b.set_on(GestureId::minimize, false);
    b.set_chord(GestureId::copy, *parse_key_chord("alt+c"));
    EXPECT_FALSE(b.may_tick("Enter (Ready)"));
    EXPECT_FALSE(b.may_tick("Enter (Curled)"));
    EXPECT_EQ(b.checklist_note("Enter (Curled)"), "off");
    EXPECT_TRUE(b.may_tick("3FP Pinch")) << "closing and the desktop still use the pinch";
    EXPECT_TRUE(b.may_tick("Fist")) << "a pose of no gesture of its own";
    EXPECT_EQ(b.checklist_note("Pinky-Ring V (Copy)"), "alt+c") << "named as the file names it";
    EXPECT_EQ(b.checklist_note("V-Sign (Paste)"), "");
    // With minimize already off, these two are the last gestures that keep the pinch tickable, so
    // both have to go before it is refused.
    b.set_on(GestureId::close_window, false);
    b.set_on(GestureId::show_desktop, false);
    EXPECT_FALSE(b.may_tick("3FP Pinch"));
}

}  // namespace
}  // namespace kelmtor
