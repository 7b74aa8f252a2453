// Entry point of kelmtor: builds the program in its start-up order, refuses to
// start without a working camera, and runs the main window until it closes.
//
//   kelmtor [--source VIDEO] [--frames N] [--stats] [--practice]
#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#ifdef _WIN32
#define NOMINMAX
#include <windows.h>
#endif

#include "actions/action_controller.h"
#include "core/app_logger.h"
#include "core/config_manager.h"
#include "core/exit_cleanup.h"
#include "core/paths.h"
#include "core/process_usage.h"
#include "gestures/gesture_recognizer.h"
#include "gui/app_window.h"
#include "pipeline/pipeline_stats.h"
#include "pipeline/stats_reporter.h"
#include "platform/desktop.h"
#include "platform/practice_desktop.h"
#include "vision/camera_manager.h"
#include "vision/hand_tracker.h"
#include "vision/runtime_files.h"
#include "vision/video_backend.h"

namespace {

using namespace kelmtor;

const char* kUsage =
    "usage: kelmtor [--source VIDEO] [--frames N] [--stats] [--practice]\n"
    "  --source VIDEO  a video file, a picture or a numbered picture sequence\n"
    "                  (frames/f_%03d.png) in place of the webcam\n"
    "  --frames N      end after N frames\n"
    "  --stats         print the camera rate, the vision worker's pass time, the\n"
    "                  wait in the queue, the frame-to-pointer latency, processor\n"
    "                  and memory once a second, and a table over the run at the end\n"
    "  --practice      practice mode: tracking and the gestures run as usual, but\n"
    "                  nothing reaches the desktop; each action they would send is\n"
    "                  shown in the console and the status line instead\n";

struct Options {
    std::string source;
    long frames = 0;  // passes before the program ends by itself; 0: until closed
    bool stats = false;
    bool practice = false;
};

[[noreturn]] void usage_error(const std::string& message) {
    std::fprintf(stderr, "kelmtor: %s\n%s", message.c_str(), kUsage);
    std::exit(2);
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--source") {
            if (i + 1 >= argc) usage_error("--source needs a file");
            o.source = argv[++i];
        } else if (a == "--frames") {
            if (i + 1 >= argc) usage_error("--frames needs a number");
            const std::string text = argv[++i];
            char* end = nullptr;
            const long n = std::strtol(text.c_str(), &end, 10);
            if (text.empty() || end == text.c_str() || *end != '\0' || n <= 0)
                usage_error("--frames takes a whole number above 0, not " + text);
            o.frames = n;
        } else if (a == "--stats") {
            o.stats = true;
        } else if (a == "--practice") {
            o.practice = true;
        } else if (a == "--help" || a == "-h") {
            std::printf("%s", kUsage);
            std::exit(0);
        } else {
            usage_error("unknown argument " + a);
        }
    }
    return o;
}

#ifdef _WIN32
const char* kCameraError =
    "Kelmtor could not access your webcam.\n\n"
    "This is usually because:\n"
    "1. Camera access is blocked in Windows Privacy Settings (Settings > Privacy & security > "
    "Camera).\n"
    "2. Another application (like Zoom or Teams) is currently using the camera.\n\n"
    "Please allow camera access and restart the application.";
#else
const char* kCameraError =
    "Kelmtor could not access your webcam.\n\n"
    "No camera device was found, or it cannot be opened. Please check:\n"
    "1. Is a camera connected?\n"
    "2. Is your user in the 'video' group (ls -l /dev/video*)?\n"
    "3. Is another program (a video call, a browser tab) holding the camera?\n\n"
    "Without a webcam, play a video file instead: kelmtor --source VIDEO";
#endif

#ifdef _WIN32
// A window program has no console of its own: started from a command prompt,
// it prints there, unless its output already goes to a file or a pipe.
void use_parent_console() {
    const auto unredirected = [](DWORD which) {
        const HANDLE h = GetStdHandle(which);
        return h == nullptr || h == INVALID_HANDLE_VALUE || GetFileType(h) == FILE_TYPE_UNKNOWN;
    };
    const bool out = unredirected(STD_OUTPUT_HANDLE), err = unredirected(STD_ERROR_HANDLE);
    if (!(out || err) || !AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (out) std::freopen("CONOUT$", "w", stdout);
    if (err) std::freopen("CONOUT$", "w", stderr);
}
#endif

int complexity_of(const std::string& text) {
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    return end != text.c_str() && *end == '\0' ? static_cast<int>(parsed) : 1;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    use_parent_console();
#endif
    keep_freed_picture_memory();
    const Options options = parse(argc, argv);
    quiet_video_libraries();

    // Until the window's event loop runs, a signal ends the program at once
    // (in order: the exit-time cleanup runs); from then on it asks the window.
    ExitCleanup::instance().install();
    // The desktop lives until the process ends: the exit-time cleanup uses it.
    std::shared_ptr<Desktop> desktop = create_desktop();
    if (desktop) {
        ExitCleanup::instance().set_release_modifiers([desktop] { desktop->release_held_input(); });
        ExitCleanup::instance().set_withdraw_keep_awake([desktop] { desktop->keep_awake(false); });
    }

    QApplication app(argc, argv);
    if (!desktop) {
        std::fprintf(stderr, "kelmtor: no desktop to act on\n");
        return 1;
    }
    try {
        const auto app_dir = get_app_dir();
        const auto resource_dir = get_resource_dir();
        ConfigManager config(app_dir);
        const auto values = config.values();

        CameraSource source{CameraManager::parse_channel(values->default_camera_channel),
                            options.source};
        CameraManager camera(source, 640, 480, utf8_from_path(resource_dir));
        if (options.source.empty() && (!camera.is_opened() || !camera.is_working)) {
            camera.change_channel(values->default_camera_channel != "0" ? 0 : 1);
            cv::Mat probe;
            camera.is_working = camera.read_direct(probe);
        }
        if (!camera.is_opened() || !camera.is_working) {
            const std::string text =
                options.source.empty() ? kCameraError
                                       : "Kelmtor could not play the video " + options.source +
                                             ".\n\nIs it a video file that exists and can be read?";
            std::fprintf(stderr, "Camera Access Error\n\n%s\n", text.c_str());
            QMessageBox::critical(nullptr, "Camera Access Error", QString::fromStdString(text));
            return 1;
        }

        auto tracker =
            std::make_shared<HandTracker>(complexity_of(values->default_model_complexity));
        GestureRecognizer recognizer;
        // The gestures act through the practice switch: on the desktop, or in
        // practice mode on a recording that stands in for it.
        PracticeDesktop practice(*desktop);
        practice.set_practice(options.practice);
        ActionController actions(practice);
        PipelineStats stats;

        const auto icon = find_asset(resource_dir, "kelmtor.ico");
        if (std::filesystem::exists(icon))
            app.setWindowIcon(QIcon(QString::fromStdString(utf8_from_path(icon))));

        AppWindow window({.config_manager = config,
                          .camera_manager = camera,
                          .hand_tracker = tracker,
                          .gesture_recognizer = recognizer,
                          .action_controller = actions,
                          .desktop = *desktop,
                          .resource_dir = resource_dir,
                          .app_dir = app_dir,
                          .frame_limit = options.frames,
                          .stats = options.stats ? &stats : nullptr,
                          .practice = &practice});
        ExitCleanup::instance().set_request_exit([target = QPointer<AppWindow>(&window)] {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [target] {
                    if (target) target->exit_app();
                },
                Qt::QueuedConnection);
        });
        window.log_message("SORVALENIX APPLICATION STARTED");
        QTimer::singleShot(100, &window, [&window] { window.bring_to_front(); });
        std::optional<StatsReporter> reporter;
        QTimer stats_timer;
        if (options.stats) {
            reporter.emplace(
                StatsReporter::Sources{.stats = stats,
                                       .frames_read = [&window] { return window.frames_read(); },
                                       .clock = system_clock()});
            QObject::connect(&stats_timer, &QTimer::timeout, [&reporter] {
                std::printf("%s\n", reporter->second_line().c_str());
                std::fflush(stdout);
            });
            stats_timer.start(1000);
        }
        const int status = app.exec();
        ExitCleanup::instance().set_request_exit({});
        window.exit_app();
        if (reporter) {
            std::printf("stats over the run:\n%s", reporter->run_table().c_str());
            std::fflush(stdout);
        }
        return status;
    } catch (const ModelError& e) {
        log_error(std::string("Fatal error at start-up: ") + e.what());
        std::fprintf(stderr, "kelmtor: %s\n", e.what());
        QMessageBox::critical(nullptr, "Kelmtor", e.what());
        return 3;
    } catch (...) {
        log_error("Fatal error at start-up:", true);
        std::fprintf(stderr, "kelmtor: %s\n", current_exception_text().c_str());
        return 1;
    }
}
