#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <functional>
#include <optional>

#include "core/config_manager.h"
#include "gestures/gesture_bindings.h"
#include "gui/gestures_page.h"

namespace kelmtor {

// What the settings dialog starts from: the settings as the window has them
// now (some switched by keys without saving), and what else it shows.
struct SettingsStart {
    Settings settings;
    // Named when the settings could not be saved.
    std::filesystem::path error_log = "error.log";
    bool practice_mode = false;  // for this run only
    GestureBindings gestures;    // in force
    // The frame rate this machine starts with; the one in force
    // (`settings.default_target_fps`) is lower when frames came too slowly.
    int machine_fps = 0;
};

// What OK hands over: the settings, the `gestures` entries to write (entries
// not named stay as they are) and practice mode for the rest of the run,
// which is never saved.
struct SettingsChoice {
    Settings settings;
    GestureEntries gestures;
    bool practice_mode = false;
    // The frame rate set back to the machine's own (none: left as it is).
    std::optional<int> target_fps;
};

// The modal settings dialog: OK hands every value to `apply` (which saves and
// applies them) and closes when they were saved; Cancel changes nothing. When
// they apply to this run but could not be saved, the dialog stays open and
// says why, and Cancel becomes Close.
class SettingsWindow : public QDialog {
  public:
    using Apply = std::function<SaveResult(const SettingsChoice&)>;

    SettingsWindow(QWidget* parent, const SettingsStart& start,
                   const std::filesystem::path& browse_dir, const std::filesystem::path& logo,
                   Apply apply);

    void browse_folder();
    void save_and_close();
    // Why a screenshot folder cannot take screenshots (it or the folder it
    // would be made in cannot be written); empty when it can.
    static std::string folder_problem(const std::filesystem::path& folder);
    void cancel() { reject(); }

    // The controls, for tests that drive the dialog.
    QLineEdit* entry_folder() const { return entry_folder_; }
    QLineEdit* entry_channel() const { return entry_channel_; }
    QSlider* opacity() const { return opacity_; }
    QLabel* opacity_value() const { return opacity_value_; }
    QLabel* about_text() const { return about_text_; }
    QLabel* frame_rate() const { return frame_rate_; }
    QPushButton* frame_rate_back() const { return frame_rate_back_; }
    QCheckBox* check(const QString& label) const;
    QPushButton* ok_button() const { return ok_; }
    QPushButton* cancel_button() const { return cancel_; }
    QLabel* error_label() const { return error_; }
    QTabWidget* tabs() const { return tabs_; }
    QDoubleSpinBox* dwell_seconds() const { return dwell_seconds_; }
    QSpinBox* dwell_radius() const { return dwell_radius_; }
    QSpinBox* precision_aid() const { return precision_aid_; }
    QComboBox* pointer_filter() const { return pointer_filter_; }
    QDoubleSpinBox* pause_seconds() const { return pause_seconds_; }
    GesturesPage* gestures_page() const { return gestures_page_; }

  private:
    SettingsStart start_;
    std::filesystem::path browse_dir_;
    Apply apply_;
    QLineEdit* entry_folder_ = nullptr;
    QLineEdit* entry_channel_ = nullptr;
    QSlider* opacity_ = nullptr;
    QLabel* opacity_value_ = nullptr;
    QLabel* about_text_ = nullptr;
    QLabel* frame_rate_ = nullptr;
    QPushButton* frame_rate_back_ = nullptr;
    std::optional<int> target_fps_;  // set back, from OK on
    QString shown_folder_;           // the folder as the entry first showed it
    QCheckBox* bg_video_ = nullptr;
    QCheckBox* show_splash_ = nullptr;
    QCheckBox* splash_text_ = nullptr;
    QCheckBox* always_on_top_ = nullptr;
    QCheckBox* chk_show_overlay_ = nullptr;
    QCheckBox* tracking_ = nullptr;
    QCheckBox* training_ = nullptr;
    QCheckBox* two_hands_ = nullptr;
    QCheckBox* practice_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    GesturesPage* gestures_page_ = nullptr;
    QCheckBox* all_monitors_ = nullptr;
    QCheckBox* start_at_login_ = nullptr;
    QCheckBox* dwell_click_ = nullptr;
    QDoubleSpinBox* dwell_seconds_ = nullptr;
    QSpinBox* dwell_radius_ = nullptr;
    QSpinBox* precision_aid_ = nullptr;
    QComboBox* pointer_filter_ = nullptr;
    QCheckBox* pause_ = nullptr;
    QDoubleSpinBox* pause_seconds_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QLabel* error_ = nullptr;
};

}  // namespace kelmtor
