/*
 * Translates between the key codes a chord is stored in and Qt's keys, and builds the page that
 * edits gesture bindings with them. A key press in a ChordEdit goes through keyPressEvent to
 * on_keys, which the page ties to chord_edited; there chord_of either yields a chord, which the
 * row stores and shows, or a message appears. The rows hold the page's state: present writes
 * bindings into them and bindings() reads them back, so edits stay on the page until a caller
 * asks. Rows are filled in gesture_table() order but looked up by gesture id, so the two orders
 * must agree.
 */
#include "gui/gestures_page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <array>
#include <utility>

#include "platform/desktop_input.h"

namespace kelmtor {
namespace {

// Keys whose Qt code differs from the virtual-key code (letters and digits
// share theirs).
const std::array<std::pair<int, Qt::Key>, 24> kQtKeys{{
    {vk::space, Qt::Key_Space},
    {vk::enter, Qt::Key_Return},
    {vk::tab, Qt::Key_Tab},
    {vk::escape, Qt::Key_Escape},
    {vk::backspace, Qt::Key_Backspace},
    {vk::insert, Qt::Key_Insert},
    {vk::del, Qt::Key_Delete},
    {vk::home, Qt::Key_Home},
    {vk::end, Qt::Key_End},
    {vk::page_up, Qt::Key_PageUp},
    {vk::page_down, Qt::Key_PageDown},
    {vk::left, Qt::Key_Left},
    {vk::right, Qt::Key_Right},
    {vk::up, Qt::Key_Up},
    {vk::down, Qt::Key_Down},
    {vk::printscreen, Qt::Key_Print},
    {vk::media_play_pause, Qt::Key_MediaTogglePlayPause},
    {vk::media_next, Qt::Key_MediaNext},
    {vk::media_previous, Qt::Key_MediaPrevious},
    {vk::volume_mute, Qt::Key_VolumeMute},
    {vk::volume_down, Qt::Key_VolumeDown},
    {vk::volume_up, Qt::Key_VolumeUp},
    // Other names Qt gives the same keys.
    {vk::enter, Qt::Key_Enter},
    {vk::media_play_pause, Qt::Key_MediaPlay},
}};

// chord_of lists a chord's modifiers in this order, whatever order they were pressed in.
const std::array<std::pair<int, Qt::KeyboardModifier>, 4> kQtModifiers{{
    {vk::ctrl, Qt::ControlModifier},
    {vk::alt, Qt::AltModifier},
    {vk::shift, Qt::ShiftModifier},
    {vk::win, Qt::MetaModifier},
}};

// The table is searched first and its first match wins, so vk::enter gives Key_Return although
// Key_Enter is listed further down. A code that is neither in the table nor a letter, digit or
// function key gives nothing.
std::optional<Qt::Key> qt_key(int code) {
    for (const auto& [c, key] : kQtKeys) {
        if (c == code) return key;
    }
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9'))
        return static_cast<Qt::Key>(code);
    // Function keys run in step in both numberings: vk::f1 + 4 becomes Key_F1 + 4, which is
    // Key_F5.
    if (code >= vk::f1 && code < vk::f1 + 24)
        return static_cast<Qt::Key>(Qt::Key_F1 + code - vk::f1);
    return std::nullopt;
}

// The inverse of qt_key, except that two Qt keys can share one code: Key_Enter gives vk::enter,
// which qt_key turns back into Key_Return.
std::optional<int> vk_code(Qt::Key key) {
    for (const auto& [c, k] : kQtKeys) {
        if (k == key) return c;
    }
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return static_cast<int>(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return vk::f1 + (key - Qt::Key_F1);
    return std::nullopt;
}

}  // namespace

ChordEdit::ChordEdit(QWidget* parent) : QLineEdit(parent) {
    setReadOnly(true);  // typed into by its keys, not as text
    setPlaceholderText("press the keys");
}

bool ChordEdit::event(QEvent* e) {
    // Tab and Shift+Tab would move the focus on; here they are keys of a chord.
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            // Reported as handled, so the base class does not get to move the focus.
            return true;
        }
    }
    return QLineEdit::event(e);
}

void ChordEdit::keyPressEvent(QKeyEvent* e) {
    int key = e->key();
    switch (key) {
        case Qt::Key_Control:
        case Qt::Key_Shift:
        case Qt::Key_Alt:
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_AltGr:
        case Qt::Key_unknown:
            return;  // a modifier on its own: the chord comes with the next key
        // Qt reports Shift+Tab as a key of its own, which kQtKeys does not list. Shift is still in
        // the event's modifiers, so the chord comes out as Shift with Tab.
        case Qt::Key_Backtab:
            key = Qt::Key_Tab;  // Shift+Tab
            break;
        default:
            break;
    }
    // Other flags are dropped, such as the keypad one, so a digit typed on the keypad gives the
    // same sequence as one from the top row.
    const auto modifiers = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier |
                                             Qt::ShiftModifier | Qt::MetaModifier);
    // Calling an empty std::function throws, so a field without a listener ignores the key.
    if (on_keys) on_keys(QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(key))));
}

// Modifiers may stand anywhere in the chord; of several other keys the last one counts. A chord of
// modifiers alone, or one whose last other key has no Qt counterpart here, gives an empty
// sequence.
QKeySequence GesturesPage::sequence_of(const KeyChord& chord) {
    Qt::KeyboardModifiers modifiers;
    Qt::Key key = Qt::Key_unknown;
    for (int code : chord.keys) {
        bool modifier = false;
        for (const auto& [c, m] : kQtModifiers) {
            if (c == code) {
                modifiers |= m;
                modifier = true;
            }
        }
        if (!modifier) key = qt_key(code).value_or(Qt::Key_unknown);
    }
    if (key == Qt::Key_unknown) return {};
    return QKeySequence(QKeyCombination(modifiers, key));
}

// Only the first combination of a sequence is used. Modifiers go in first and the key last, so
// Ctrl+Shift+V becomes vk::ctrl, vk::shift, 'V'.
std::optional<KeyChord> GesturesPage::chord_of(const QKeySequence& sequence) {
    if (sequence.count() < 1) return std::nullopt;
    const QKeyCombination combination = sequence[0];
    const auto key = vk_code(combination.key());
    if (!key) return std::nullopt;
    KeyChord chord;
    for (const auto& [code, m] : kQtModifiers) {
        if (combination.keyboardModifiers() & m) chord.keys.push_back(code);
    }
    chord.keys.push_back(*key);
    return chord;
}

GesturesPage::GesturesPage(const GestureBindings& bindings, QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    auto* intro = new QLabel(
        "Untick a gesture to switch it off: it is still recognised but sends nothing. For a "
        "gesture that sends keys, click its field and press the keys it should send.",
        this);
    intro->setWordWrap(true);
    outer->addWidget(intro);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget(scroll);
    auto* grid = new QGridLayout(list);
    grid->setContentsMargins(0, 0, 10, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(2);
    int row = 0;
    for (const auto& g : gesture_table()) {
        Row r;
        r.on =
            new QCheckBox(QString::fromUtf8(g.name.data(), static_cast<int>(g.name.size())), list);
        r.on->setObjectName(QString::fromUtf8(g.key.data(), static_cast<int>(g.key.size())));
        auto* what =
            new QLabel(QString::fromUtf8(g.action.data(), static_cast<int>(g.action.size())), list);
        what->setStyleSheet("color: #666666;");
        grid->addWidget(r.on, row, 0);
        grid->addWidget(what, row, 1);
        if (!g.default_chord.empty()) {
            r.chord = new ChordEdit(list);
            r.chord->setMinimumWidth(150);
            const GestureId id = g.id;
            // The id is captured rather than the row, because r is a local that is copied into
            // rows_, and the vector may move its elements as it grows.
            r.chord->on_keys = [this, id](const QKeySequence& typed) { chord_edited(id, typed); };
            connect(r.on, &QCheckBox::toggled, r.chord, &QWidget::setEnabled);
            grid->addWidget(r.chord, row, 2);
        }
        rows_.push_back(r);
        ++row;
    }
    grid->setColumnStretch(1, 1);
    // The empty row after the last gesture takes the spare height, which keeps the rows together
    // at the top.
    grid->setRowStretch(row, 1);
    scroll->setWidget(list);
    outer->addWidget(scroll, 1);

    message_ = new QLabel(this);
    message_->setStyleSheet("color: #cc2222;");
    message_->setWordWrap(true);
    message_->hide();
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(message_, 1);
    auto* defaults = new QPushButton("Defaults", this);
    defaults->setToolTip("Every gesture on, with the keys it sends at first");
    connect(defaults, &QPushButton::clicked, this, [this] { reset_to_defaults(); });
    bottom->addWidget(defaults, 0, Qt::AlignRight);
    outer->addLayout(bottom);

    // Must come last: it writes to every row and hides message_, so both have to exist.
    present(bindings);
}

void GesturesPage::present(const GestureBindings& bindings) {
    for (const auto& g : gesture_table()) {
        Row& r = rows_[index(g.id)];
        r.on->setChecked(bindings.on(g.id));
        if (!r.chord) continue;
        r.accepted = bindings.chord(g.id);
        r.chord->setText(QString::fromStdString(key_chord_text(r.accepted)));
        // Set directly because toggled fires only on a change: a new box starts unticked, so a
        // gesture that is off at first would otherwise leave its field enabled.
        r.chord->setEnabled(bindings.on(g.id));
    }
    message_->hide();
}

// Changes the controls only; the defaults reach the caller through bindings(), like any other
// edit.
void GesturesPage::reset_to_defaults() {
    present(GestureBindings());
}

// Takes the typed keys only if they can be sent. Otherwise accepted and the field's text both stay
// as they were, so the two keep matching and bindings() still returns the last good chord.
void GesturesPage::chord_edited(GestureId id, const QKeySequence& typed) {
    Row& r = rows_[index(id)];
    const auto chord = chord_of(typed);
    if (!chord) {
        if (!typed.isEmpty()) {
            message_->setText(typed.toString(QKeySequence::NativeText) +
                              " cannot be sent; letters, digits, f1 to f24, the arrows, "
                              "the editing keys and the media keys can, with ctrl, alt, "
                              "shift and win.");
            message_->show();
        }
        return;  // the field keeps its keys
    }
    message_->hide();
    r.accepted = *chord;
    r.chord->setText(QString::fromStdString(key_chord_text(r.accepted)));
}

// Starts from default bindings and overwrites them row by row. A gesture without a chord field
// keeps its default chord, and one that is switched off still hands over its chord, so switching
// it on again brings the same keys back.
GestureBindings GesturesPage::bindings() const {
    GestureBindings b;
    for (const auto& g : gesture_table()) {
        const Row& r = rows_[index(g.id)];
        b.set_on(g.id, r.on->isChecked());
        if (r.chord) b.set_chord(g.id, r.accepted);
    }
    return b;
}

}  // namespace kelmtor
