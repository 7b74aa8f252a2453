#pragma once

#include <QCheckBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "gestures/gesture_bindings.h"

namespace kelmtor {

// A field that takes a chord by its keys: press them in it (modifiers first)
// and it shows them as the settings file writes them ("ctrl+shift+v",
// "win+d", "enter"); Tab goes into the chord like any other key.
class ChordEdit : public QLineEdit {
  public:
    explicit ChordEdit(QWidget* parent = nullptr);
    // Called with each combination pressed in the field.
    std::function<void(const QKeySequence&)> on_keys;

  protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};

// The settings dialog's "Gestures" page: every gesture that fires an action,
// by the name training gives it, with its switch and, for a gesture that sends
// keys, a field that takes the chord to send (press the keys in it).
class GesturesPage : public QWidget {
  public:
    GesturesPage(const GestureBindings& bindings, QWidget* parent = nullptr);

    // The bindings as the page shows them now.
    GestureBindings bindings() const;
    // Back to every gesture on with its default chord.
    void reset_to_defaults();

    // The controls of a gesture, for tests that drive the page.
    QCheckBox* switch_of(GestureId id) const { return rows_[index(id)].on; }
    ChordEdit* chord_field(GestureId id) const { return rows_[index(id)].chord; }
    QLabel* message() const { return message_; }

    // A chord as Qt's key sequence, and back; nothing for a sequence whose
    // keys the desktop layer cannot send.
    static QKeySequence sequence_of(const KeyChord& chord);
    static std::optional<KeyChord> chord_of(const QKeySequence& sequence);

  private:
    struct Row {
        QCheckBox* on = nullptr;
        ChordEdit* chord = nullptr;  // null for a gesture that sends no chord
        KeyChord accepted;           // the field's last chord that can be sent
    };
    static std::size_t index(GestureId id) { return static_cast<std::size_t>(id); }
    void present(const GestureBindings& bindings);
    void chord_edited(GestureId id, const QKeySequence& typed);

    std::vector<Row> rows_;
    QLabel* message_ = nullptr;
};

}  // namespace kelmtor
