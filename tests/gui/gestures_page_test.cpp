// The settings' "Gestures" page: its switches and key fields, and the key
// sequences it reads into chords.
#include "gui/gestures_page.h"

#include <gtest/gtest.h>

#include <QTest>

#include "platform/desktop.h"

namespace kelmtor {
namespace {

// A key sequence as Qt holds it, paired with the text of the chord it must turn into.
struct SequenceCase {
    QKeySequence sequence;
    const char* chord;  // as written; "" when it cannot be sent
};

class Sequences : public ::testing::TestWithParam<SequenceCase> {};

// Reads a sequence into a chord, checks its text, then turns the chord into a sequence and reads
// that again.
TEST_P(Sequences, ReadIntoChordsAndBack) {
    const auto& c = GetParam();
    const auto chord = GesturesPage::chord_of(c.sequence);
    if (std::string(c.chord).empty()) {
        EXPECT_FALSE(chord.has_value()) << c.sequence.toString().toStdString();
        // Nothing further to check: there is no chord to dereference or to turn back.
        return;
    }
    ASSERT_TRUE(chord.has_value()) << c.sequence.toString().toStdString();
    EXPECT_EQ(key_chord_text(*chord), c.chord);
    // Chords are compared, not sequences, because two keys can share one chord: Key_Enter reads as
    // "enter" here, while the page's enter field holds Key_Return.
    EXPECT_EQ(GesturesPage::chord_of(GesturesPage::sequence_of(*chord)), chord);
}

// Modifiers are written before the key, ctrl ahead of shift, and Qt's META becomes "win".
INSTANTIATE_TEST_SUITE_P(
    Table, Sequences,
    ::testing::Values(SequenceCase{QKeySequence(Qt::CTRL | Qt::Key_V), "ctrl+v"},
                      SequenceCase{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V), "ctrl+shift+v"},
                      SequenceCase{QKeySequence(Qt::Key_Escape), "esc"},
                      SequenceCase{QKeySequence(Qt::META | Qt::Key_D), "win+d"},
                      SequenceCase{QKeySequence(Qt::ALT | Qt::Key_F4), "alt+f4"},
                      SequenceCase{QKeySequence(Qt::Key_MediaPlay), "playpause"},
                      SequenceCase{QKeySequence(Qt::Key_Enter), "enter"},
                      SequenceCase{QKeySequence(Qt::Key_PageDown), "pagedown"},
                      SequenceCase{QKeySequence(Qt::CTRL | Qt::Key_7), "ctrl+7"},
                      SequenceCase{QKeySequence(Qt::SHIFT | Qt::Key_Exclam),
                                   ""},  // no such key to send
                      SequenceCase{QKeySequence(Qt::Key_Eacute), ""},
                      SequenceCase{QKeySequence(), ""}));

// The page shows the bindings it is given and reads back what the user set:
// a switch, a chord typed into a field, and the defaults again.
TEST(GesturesPage, ShowsAndReadsTheBindings) {
    GestureBindings start;
    start.set_on(GestureId::escape, false);
    start.set_chord(GestureId::copy, *parse_key_chord("alt+c"));
    GesturesPage page(start);
    EXPECT_EQ(page.bindings(), start);
    EXPECT_FALSE(page.switch_of(GestureId::escape)->isChecked());
    EXPECT_FALSE(page.chord_field(GestureId::escape)->isEnabled()) << "off: no keys to choose";
    EXPECT_EQ(page.switch_of(GestureId::paste)->text(), "V-Sign (Paste)");
    EXPECT_EQ(page.chord_field(GestureId::left_click), nullptr) << "a click sends no chord";

    page.switch_of(GestureId::modifier_win)->setChecked(false);
    ChordEdit* paste = page.chord_field(GestureId::paste);
    QTest::keyClick(paste, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(paste->text(), "ctrl+shift+v");
    ChordEdit* enter = page.chord_field(GestureId::enter);
    QTest::keyClick(enter, Qt::Key_Eacute);
    EXPECT_FALSE(page.message()->isHidden()) << "a key that cannot be sent is refused";
    EXPECT_EQ(enter->text(), "enter") << "and the field keeps its keys";

    GestureBindings expected = start;
    expected.set_on(GestureId::modifier_win, false);
    expected.set_chord(GestureId::paste, *parse_key_chord("ctrl+shift+v"));
    EXPECT_EQ(page.bindings(), expected);

    page.reset_to_defaults();
    EXPECT_EQ(page.bindings(), GestureBindings());
    EXPECT_TRUE(page.message()->isHidden());
}

// The fields name the keys as the settings file writes them, whatever the
// keyboard calls them: the Win key is "win", Return is "enter"; a modifier
// alone waits for its key, and Tab goes into the chord.
TEST(GesturesPage, NamesTheKeysAsTheSettingsFileDoes) {
    GesturesPage page{GestureBindings()};
    EXPECT_EQ(page.chord_field(GestureId::show_desktop)->text(), "win+d");
    EXPECT_EQ(page.chord_field(GestureId::enter)->text(), "enter");
    EXPECT_EQ(page.chord_field(GestureId::escape)->text(), "esc");
    ChordEdit* space = page.chord_field(GestureId::space);
    QTest::keyClick(space, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(space->text(), "space") << "a modifier alone changes nothing yet";
    QTest::keyClick(space, Qt::Key_Return, Qt::MetaModifier | Qt::AltModifier);
    EXPECT_EQ(space->text(), "alt+win+enter");
    QTest::keyClick(space, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(space->text(), "ctrl+tab");
    EXPECT_EQ(page.bindings().chord(GestureId::space), *parse_key_chord("ctrl+tab"));
}

}  // namespace
}  // namespace kelmtor
