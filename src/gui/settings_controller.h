#pragma once

#include <QWidget>
#include <filesystem>
#include <optional>
#include <string>

#include "core/config_manager.h"
#include "gui/settings_window.h"
#include "gui/window_host.h"
#include "gui/window_states.h"
#include "pipeline/gesture_pipeline.h"
#include "platform/practice_desktop.h"
#include "platform/start_at_login.h"
#include "vision/camera/camera_manager.h"

namespace kelmtor {

// The settings of a running window: what the dialog starts from, saving and
// applying what it hands back (to the pipeline, the window's switches, its
// look and layout, the camera and the desktop's start at login), leaving
// training mode, and practice mode, which lasts for the run.
class SettingsController {
  public:
    struct Parts {
        QWidget& window;               // the dialog's parent
        WindowStatesHost& window_ops;  // layout, corner buttons, console
        WindowStates& states;
        WindowHost& host;
        GesturePipeline& pipeline;
        ConfigManager& config;
        CameraManager& camera;
        ActionController& actions;
        StartAtLogin* start_at_login = nullptr;  // may be null
        // The desktop the actions act on, which practice mode switches (null: none).
        PracticeDesktop* practice = nullptr;
        std::filesystem::path resource_dir;
        std::filesystem::path pictures_dir;  // where the folder chooser starts
        std::filesystem::path error_log;     // as the dialog names it
    };

    explicit SettingsController(Parts parts);
    ~SettingsController();

    // The settings as the window has them now: the configuration's, with
    // what the keys switched since and the camera in use.
    Settings current_settings() const;
    SettingsStart settings_start() const;
    // The settings dialog (modal).
    void show_settings();
    SettingsWindow* settings_window() const { return dialog_; }
    // Saves the settings and applies them at once; the `gestures` entries
    // given are written too, a frame rate given is the vision worker's from
    // now on, and practice mode, when given, holds for the rest of the run. Settings the file
    // cannot take apply to this run all the same; the result says why they were not saved. Only
    // settings not put in force (`in_force` false) change nothing.
    SaveResult apply(const Settings& s,
                     const std::optional<GestureEntries>& gestures = std::nullopt,
                     std::optional<bool> practice_mode = std::nullopt,
                     std::optional<int> target_fps = std::nullopt);
    void exit_training_mode();

    // Practice mode: tracking and the gestures run as ever, but nothing
    // reaches the desktop; each action they would send is shown in the
    // console and the status line. Switching lets go of whatever the
    // gestures hold first.
    void set_practice(bool on);
    bool practice() const { return p_.practice && p_.practice->practice(); }
    // The window closes: practice sentences still on their way are dropped.
    void stop() { stopped_ = true; }

  private:
    void start_at_login(bool on);
    void camera_channel(int channel);
    // A sentence of practice mode ("would press Ctrl+V"), on the window's thread.
    void practice_said(const std::string& sentence);

    Parts p_;
    SettingsWindow* dialog_ = nullptr;
    bool stopped_ = false;
};

}  // namespace kelmtor
