#pragma once

// The real main window in this process, with its whole pipeline (vision
// worker, dispatcher, renderer) on the shared open-palm clip as the camera,
// for tests that drive the window with QTest and look inside it.

#include <QTest>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "actions/action_controller.h"
#include "core/config_manager.h"
#include "gestures/gesture_recognizer.h"
#include "gui/app_window.h"
#include "platform/practice_desktop.h"
#include "platform/xdg_autostart.h"
#include "support/temp_dir.h"
#include "vision/camera/camera_manager.h"
#include "vision/tracking/hand_tracker.h"

namespace kelmtor::test {

inline const std::string kPalmClip =
    KELMTOR_SOURCE_ROOT "/../shared/testdata/hands/video/mps_open_palm_640x360.mp4";

// Runs the event loop for a while.
inline void settle(int ms) {
    QTest::qWait(ms);
}

// Runs the event loop until `done` holds (at most five seconds).
inline bool eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 100 && !done(); ++i) QTest::qWait(50);
    return done();
}

// How the program starts.
struct WindowProgramOptions {
    // The "configfile.ini" to start with (empty: a first run).
    std::string config = {};
    // Anything more to do in the application directory before the start.
    std::function<void(const std::filesystem::path&)> prepare = {};
    // The desktop (the running X display when none).
    std::unique_ptr<Desktop> desktop = {};
    // The hand model (the real one when none).
    HandModelFactory hands = {};
    // The video or picture that stands in for the camera (the open-palm clip when empty).
    std::string source = {};
};

struct WindowProgram {
    using Options = WindowProgramOptions;

    explicit WindowProgram(Options o = {})
        : prepared(prepare_dir(dir, o)),
          desktop(o.desktop ? std::move(o.desktop) : create_desktop()),
          config(dir.path(), system_hardware_info()),
          camera(CameraSource{0, o.source.empty() ? kPalmClip : o.source}, 640, 480,
                 dir.path().string()),
          tracker(o.hands ? std::make_shared<HandTracker>(0, 0.6f, 0.6f, o.hands)
                          : std::make_shared<HandTracker>(0)),
          practice(*desktop),
          actions(practice),
          window({.config_manager = config,
                  .camera_manager = camera,
                  .hand_tracker = tracker,
                  .gesture_recognizer = gr,
                  .action_controller = actions,
                  .desktop = *desktop,
                  .resource_dir = KELMTOR_SOURCE_ROOT,
                  .data_dir = dir.path(),
                  .pictures_dir = dir.path(),
                  .error_log = dir / "error.log",
                  .start_at_login = &autostart,
                  .practice = &practice}) {
        window.bring_to_front();
        settle(800);
    }
    ~WindowProgram() { window.exit_app(); }

    std::string file() const { return read_text(dir / "configfile.ini"); }

    static bool prepare_dir(const TempDir& dir, const Options& o) {
        if (!o.config.empty()) write_text(dir / "configfile.ini", o.config);
        if (o.prepare) o.prepare(dir.path());
        return true;
    }

    TempDir dir;
    bool prepared;
    // The desktop's autostart entries, in the test's own folder.
    XdgAutostart autostart{dir / "autostart", "/usr/bin/kelmtor"};
    std::unique_ptr<Desktop> desktop;
    ConfigManager config;
    CameraManager camera;
    std::shared_ptr<HandTracker> tracker;
    GestureRecognizer gr;
    // The desktop the gestures act on: the real one unless practice is on.
    PracticeDesktop practice;
    ActionController actions;
    AppWindow window;
};

}  // namespace kelmtor::test
