#pragma once

#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "actions/action_controller.h"
#include "core/config_manager.h"
#include "gestures/gesture_recognizer.h"
#include "gestures/profile_manager.h"
#include "gui/frame_renderer.h"
#include "gui/help_window.h"
#include "gui/overlay_canvas.h"
#include "gui/overlay_window.h"
#include "gui/settings_window.h"
#include "gui/window_states.h"
#include "pipeline/display_geometry.h"
#include "pipeline/gesture_pipeline.h"
#include "platform/practice_desktop.h"
#include "platform/start_at_login.h"
#include "pointer/cursor_controller.h"
#include "pointer/pointer_area.h"
#include "vision/camera/camera_manager.h"
#include "vision/scene/person_validator.h"
#include "vision/tracking/hand_tracker.h"

namespace kelmtor {

// The program's one main window. It composes the pipeline (vision worker,
// frame dispatcher, cursor, renderer) and implements the window side the
// dispatcher reaches: the preview of the trackpad region, the header strip
// with the status line and the light swatch, the console, the keyboard
// shortcuts, the window states and the orderly exit.
class AppWindow : public QWidget, public DispatcherHost, public WindowStatesHost {
  public:
    struct Collaborators {
        ConfigManager& config_manager;
        CameraManager& camera_manager;
        std::shared_ptr<HandTracker> hand_tracker;
        const GestureRecognizer& gesture_recognizer;
        ActionController& action_controller;
        Desktop& desktop;
        std::filesystem::path resource_dir;
        // Where the training files live.
        std::filesystem::path data_dir;
        // Where the settings' folder chooser starts.
        std::filesystem::path pictures_dir;
        // The error log, as the settings dialog names it.
        std::filesystem::path error_log;
        // The desktop's start at login ("Start with the desktop"; may be null).
        StartAtLogin* start_at_login = nullptr;
        // Ends the program after this many passes (0: never); for demos and tests.
        long frame_limit = 0;
        // Person check model (the pose model by default).
        PersonValidator::ModelFactory person_model = PersonValidator::pose_model_factory();
        // Collects the timing of every frame shown (may be null).
        PipelineStats* stats = nullptr;
        // The desktop the action controller acts on, which practice mode
        // switches (null: no practice mode).
        PracticeDesktop* practice = nullptr;
    };

    explicit AppWindow(Collaborators c);
    ~AppWindow() override;

    // ---- the operations of the main window ----
    void apply_window_size() override;
    void update_console_header();
    void log_message(const std::string& text) override;
    void toggle_skeleton() override { show_skeleton_flag_ = !show_skeleton_flag_; }
    void toggle_camera_feed();
    void toggle_video();
    void toggle_tracking() override;
    // The keyboard shortcuts: s v z m x t k c r (any case).
    void key_pressed(const QString& text);
    void exit_app();
    // Saves the settings and applies them at once. Settings the file cannot
    // take apply to this run all the same; the result says why they were not
    // saved. Only settings not put in force (`in_force` false) change nothing.
    // The `gestures` entries given are written too; practice mode, when
    // given, holds for the rest of the run.
    SaveResult apply_settings(const Settings& s,
                              const std::optional<GestureEntries>& gestures = std::nullopt,
                              std::optional<bool> practice_mode = std::nullopt);
    // The settings dialog (modal); the help window of the gestures and keys.
    void show_settings();
    void show_training();
    // The "↺" button: asks, and on yes resets the training progress.
    void ask_reset_training();
    void reset_training_state();
    void exit_training_mode();
    // The settings as the window has them now: the configuration's, with
    // what the keys switched since and the camera in use.
    Settings current_settings() const;
    // What the dialog starts from.
    SettingsStart settings_start() const;
    void bring_to_front() override { states_.bring_to_front(); }
    // Camera frames the vision worker has read so far.
    long frames_read() const { return pipeline_->worker().frames_read(); }
    void toggle_transparency() override { states_.toggle_transparency(); }
    void minimize_window() { states_.minimize_window(); }
    // One dispatcher tick; schedules the next.
    void process_frame();
    // Takes a packet that has just arrived, between the timer's ticks.
    void take_packet_now();
    // Practice mode: tracking and the gestures run as ever, but nothing reaches
    // the desktop; each action they would send is shown in the console and
    // the status line. Switching lets go of whatever the gestures hold first.
    void set_practice(bool on);
    bool practice() const { return c_.practice && c_.practice->practice(); }
    // A standing word at the end of the status line (" | INPUT: X11 PROGRAMS
    // ONLY" while the pointer and keys reach fewer programs than the session
    // has); empty for none.
    void set_status_note(const std::string& note);

    // ---- what tests and the start-up read ----
    const DisplayGeometry& geometry() const { return geometry_; }
    const PointerArea& pointer_area() const { return pipeline_->pointer_area(); }
    const FrameDispatcher& dispatcher() const { return pipeline_->dispatcher(); }
    WindowStates& states() { return states_; }
    QString status_text() const { return console_header_->text(); }
    QString console_text() const { return log_text_->toPlainText(); }
    bool track_flag() const { return track_flag_; }
    bool show_skeleton_flag() const { return show_skeleton_flag_; }
    bool show_window_flag() const { return show_window_flag_; }
    bool show_raw_camera() const { return pipeline_->show_raw_camera(); }
    bool exited() const { return exited_; }
    bool training_mode() const { return applied_.default_training_mode; }
    bool two_hand_mode() const { return applied_.default_two_hand_mode; }
    bool show_overlay_flag() const { return applied_.default_show_overlay; }
    QPushButton* settings_button() const { return btn_settings_; }
    QPushButton* reset_button() const { return btn_reset_; }
    QPushButton* exit_training_button() const { return btn_exit_training_; }
    // The dialog while it is open (tests drive it).
    SettingsWindow* settings_window() const { return settings_window_; }
    HelpWindow* help_window() const { return help_window_; }
    // The reset button's question while it is open.
    QMessageBox* reset_question() const { return reset_question_; }

    // ---- DispatcherHost ----
    void update_console_header(const std::string& status_text) override;
    void set_light_swatch(const std::string& colour) override;
    void glow(const GlowRequest&) override {}
    WindowFlags flags() const override;
    void set_app_start_time(double wall_seconds) override { app_start_time_ = wall_seconds; }
    WindowId main_window() override { return states_.top_level(); }
    WindowId overlay_window() override;
    WindowId foreground_window() override { return desktop_.windows().foreground_window(); }
    bool is_iconic() override { return isMinimized(); }
    bool logical_minimized() override { return states_.logical_minimized; }
    RenderedFrame render(const FrameView& view) override;
    void show_overlay(const RenderedFrame& frame, const FrameView& view) override;
    bool overlay_shown() override { return overlay_.shown(); }
    void withdraw_overlay() override { overlay_.withdraw(); }
    void show_preview(const cv::Mat& picture) override;

    // ---- WindowStatesHost ----
    void start_focus_period() override;
    void show_corner_buttons(bool shown) override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Ends the program once the frame limit is reached; true then.
    bool frame_limit_reached();
    void setup_ui();
    // A sentence of practice mode ("would press Ctrl+V"), on this thread.
    void practice_said(const std::string& sentence);
    // The gestures in force, one line each, for the help window.
    std::vector<std::string> gestures_in_force() const;
    QFont mono(int points, bool bold) const;
    // The primary monitor, or the screen when the desktop lists no monitor.
    ScreenRect primary_monitor();

    Collaborators c_;
    Desktop& desktop_;
    FrameRenderer frame_renderer_;
    // Built once the window stands (its first messages go to the console).
    std::unique_ptr<GesturePipeline> pipeline_;
    WindowStates states_;
    OverlayWindow overlay_;
    OverlayCanvas overlay_canvas_;
    SettingsWindow* settings_window_ = nullptr;
    HelpWindow* help_window_ = nullptr;
    QPointer<QMessageBox> reset_question_;

    // The settings last applied.
    Settings applied_;
    // display flags the keys switch
    bool show_window_flag_ = false;
    bool track_flag_ = true;
    bool show_skeleton_flag_ = true;
    double app_start_time_ = 0.0;
    bool is_startup_ = true;

    DisplayGeometry geometry_;
    // The monitor of the home position (the display geometry's screen).
    ScreenRect home_screen_;
    long passes_ = 0;
    bool exited_ = false;
    QFont mono_;

    QLabel* label_ = nullptr;
    QFrame* console_frame_ = nullptr;
    QLabel* console_header_ = nullptr;
    std::string status_note_;
    QLabel* light_quality_text_ = nullptr;
    QLabel* light_quality_block_ = nullptr;
    QPlainTextEdit* log_text_ = nullptr;
    QPushButton* btn_settings_ = nullptr;
    QPushButton* btn_reset_ = nullptr;
    QPushButton* btn_exit_training_ = nullptr;
    QTimer tick_timer_;
    QTimer profile_timer_;
    QPoint drag_start_;
};

}  // namespace kelmtor
