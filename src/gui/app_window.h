#pragma once

#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>

#include "gui/console_view.h"
#include "gui/corner_buttons.h"
#include "gui/help_window.h"
#include "gui/pipeline_timer.h"
#include "gui/settings_controller.h"
#include "gui/status_strip.h"
#include "gui/window_host.h"

namespace kelmtor {

// The program's one main window: the preview of the trackpad region, the
// status strip with the status line and the light swatch, the console, the
// corner buttons, the keyboard shortcuts, dragging, and the timer that runs
// the pipeline it holds. Its side of the dispatcher is the WindowHost; its
// settings are the SettingsController's.
class AppWindow : public QWidget, public WindowStatesHost {
  public:
    struct Collaborators {
        ConfigManager& config_manager;
        CameraManager& camera_manager;
        std::shared_ptr<HandTracker> hand_tracker;
        const GestureRecognizer& gesture_recognizer;
        ActionController& action_controller;
        Desktop& desktop;
        std::filesystem::path resource_dir;
        std::filesystem::path data_dir;      // where the training files live
        std::filesystem::path pictures_dir;  // where the folder chooser starts
        std::filesystem::path error_log;     // as the settings dialog names it
        // The desktop's start at login ("Start with the desktop"; may be null).
        StartAtLogin* start_at_login = nullptr;
        // Ends the program after this many passes (0: never); for demos and tests.
        long frame_limit = 0;
        // Person check model (the pose model by default).
        PersonValidator::ModelFactory person_model = PersonValidator::pose_model_factory();
        // Collects the timing of every frame shown (may be null).
        PipelineStats* stats = nullptr;
        // The desktop the actions act on, which practice mode switches (null: none).
        PracticeDesktop* practice = nullptr;
        // The real mouse and keyboard, which the hands step aside for (null:
        // not watched).
        const PhysicalInput* physical_input = nullptr;
    };

    explicit AppWindow(Collaborators c);
    ~AppWindow() override;

    // ---- the operations of the main window ----
    void apply_window_size() override;
    void update_console_header();
    // A standing word at the end of the status line (see WindowHost).
    void set_status_note(const std::string& note);
    // What the user must know and do, where the user looks: a box of the
    // window's own beside it (the program runs on meanwhile; a text already
    // shown this run gets no second box) and, when given, a standing word
    // on the status line; the console has it too.
    void tell_once(const std::string& text, const std::string& status_note = {});
    void log_message(const std::string& text) override { log_text_->log_message(text); }
    // The keyboard shortcuts: s v z m x t k c r (any case).
    void key_pressed(const QString& text);
    void exit_app();
    void show_settings() { settings_->show_settings(); }
    void show_training();
    // The "↺" button: asks, and on yes resets the training progress.
    void ask_reset_training();
    void exit_training_mode() { settings_->exit_training_mode(); }
    void bring_to_front() { states_.bring_to_front(); }
    // Camera frames the vision worker has read so far.
    long frames_read() const { return pipeline_->worker().frames_read(); }

    // ---- what tests and the start-up read ----
    const DisplayGeometry& geometry() const { return geometry_; }
    const PointerArea& pointer_area() const { return pipeline_->pointer_area(); }
    const FrameDispatcher& dispatcher() const { return pipeline_->dispatcher(); }
    const CursorController& cursor() const { return pipeline_->cursor(); }
    WindowStates& states() { return states_; }
    QString status_text() const { return strip_->status().text(); }
    QString console_text() const { return log_text_->toPlainText(); }
    bool track_flag() const { return host_->track_flag(); }
    bool show_window_flag() const { return host_->show_window_flag(); }
    bool exited() const { return exited_; }
    bool training_mode() const { return pipeline_->settings().default_training_mode; }
    bool two_hand_mode() const { return pipeline_->settings().default_two_hand_mode; }
    bool show_overlay_flag() const { return pipeline_->settings().default_show_overlay; }
    bool practice() const { return settings_->practice(); }
    QPushButton* settings_button() const { return buttons_->settings(); }
    QPushButton* reset_button() const { return buttons_->reset(); }
    QPushButton* exit_training_button() const { return buttons_->leave(); }
    // The dialogs while they are open (tests drive them).
    SettingsWindow* settings_window() const { return settings_->settings_window(); }
    HelpWindow* help_window() const { return help_window_; }
    QMessageBox* reset_question() const { return reset_question_; }

    // ---- WindowStatesHost ----
    void start_focus_period() override { host_->start_focus_period(); }
    void show_corner_buttons(bool shown) override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void setup_ui();

    Collaborators c_;
    WindowStates states_;
    DisplayGeometry geometry_;
    // The monitor of the home position (the display geometry's screen).
    ScreenRect home_screen_;
    bool exited_ = false;

    QLabel* label_ = nullptr;
    StatusStrip* strip_ = nullptr;
    ConsoleView* log_text_ = nullptr;
    std::optional<CornerButtons> buttons_;
    HelpWindow* help_window_ = nullptr;
    QPointer<QMessageBox> reset_question_;
    std::set<std::string> told_;  // the texts tell_once showed
    QPoint drag_start_;

    // Built once the widgets stand (their first messages go to the console).
    std::unique_ptr<WindowHost> host_;
    std::unique_ptr<GesturePipeline> pipeline_;
    std::unique_ptr<SettingsController> settings_;
    std::optional<PipelineTimer> timer_;
};

}  // namespace kelmtor
