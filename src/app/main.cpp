// Entry point of kelmtor: builds the program in its start-up order, refuses to
// start without a working camera, and runs the main window until it closes.
//
//   kelmtor [--source VIDEO] [--frames N] [--stats] [--practice] [--toggle]
#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include "actions/action_controller.h"
#include "core/app_logger.h"
#include "core/config_manager.h"
#include "core/executable_path.h"
#include "core/exit_cleanup.h"
#include "core/exit_signals.h"
#include "core/instance_lock.h"
#include "core/paths.h"
#include "core/process_usage.h"
#include "gestures/gesture_recognizer.h"
#include "gui/app_window.h"
#include "pipeline/display_geometry.h"
#include "pipeline/stats/pipeline_stats.h"
#include "pipeline/stats/stats_reporter.h"
#include "platform/desktop.h"
#include "platform/desktop_session.h"
#include "platform/input_choice.h"
#include "platform/wayland_windows/wayland_windows.h"
#include "platform/practice_desktop.h"
#include "platform/physical_input.h"
#include "platform/start_at_login.h"
#include "vision/camera/camera_manager.h"
#include "vision/camera/video_backend.h"
#include "vision/inference/runtime_files.h"
#include "vision/tracking/hand_tracker.h"

namespace {

using namespace kelmtor;

const char* kUsage =
    "Usage: kelmtor [--source VIDEO] [--frames N] [--stats] [--practice] [--toggle]\n"
    "Tracks your hands in the webcam picture and turns them into pointer moves,\n"
    "clicks and shortcuts on the desktop.\n"
    "\n"
    "Options:\n"
    "  --source VIDEO  a video file, a picture or a numbered picture sequence\n"
    "                  (frames/f_%03d.png) in place of the webcam\n"
    "  --frames N      end after N frames\n"
    "  --stats         print the camera rate, the vision worker's pass time, the\n"
    "                  wait in the queue, the frame-to-pointer latency, processor\n"
    "                  and memory once a second, and a table over the run at the end\n"
    "  --practice      practice mode: tracking and the gestures run as usual, but\n"
    "                  nothing reaches the desktop; each action they would send is\n"
    "                  shown in the console and the status line instead\n"
    "  --toggle        to the Kelmtor already running: do what its hot key Alt+H\n"
    "                  does (fetch the window, or turn it click-through), for a\n"
    "                  desktop shortcut where Alt+H cannot be had (Wayland); with\n"
    "                  none running, starts Kelmtor\n"
    "  -h, --help      print this help and end\n";

struct Options {
    std::string source;
    long frames = 0;  // passes before the program ends by itself; 0: until closed
    bool stats = false;
    bool practice = false;
    bool toggle = false;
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
            errno = 0;
            const long n = std::strtol(text.c_str(), &end, 10);
            if (text.empty() || end == text.c_str() || *end != '\0' || n <= 0 || errno == ERANGE)
                usage_error("--frames takes a whole number from 1 to " +
                            std::to_string(std::numeric_limits<long>::max()) + ", not " + text);
            o.frames = n;
        } else if (a == "--stats") {
            o.stats = true;
        } else if (a == "--practice") {
            o.practice = true;
        } else if (a == "--toggle") {
            o.toggle = true;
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

const char* kStartError = "Kelmtor Start-up Error";

// A text of several lines as one, for the log: each run of line breaks a space.
std::string one_line(const std::string& text) {
    std::string line;
    for (char c : text) {
        if (c != '\n') {
            line += c;
        } else if (!line.empty() && line.back() != ' ') {
            line += ' ';
        }
    }
    return line;
}

// A start that cannot go on: the reason in the error box for a user who started
// the program from the desktop, on the standard error and in the error log.
int refuse_start(const std::string& title, const std::string& text, int status) {
    log_error(title + ": " + one_line(text));
    std::fprintf(stderr, "%s\n\n%s\n", title.c_str(), text.c_str());
    QMessageBox::critical(nullptr, QString::fromStdString(title), QString::fromStdString(text));
    return status;
}

const char* kAlreadyRunning =
    "Kelmtor is already running, but its window could not be brought to the front.";

// The display this start runs on, as the instances compare it (":1" and
// ":1.0" are the same display); empty where there is only one (Windows).
std::string display_of_this_start() {
#ifdef _WIN32
    return {};
#else
    const char* value = std::getenv("DISPLAY");
    std::string display = value ? value : "";
    if (display.rfind("unix:", 0) == 0) display.erase(0, 4);
    const auto colon = display.rfind(':');
    if (colon != std::string::npos) {
        const auto dot = display.find('.', colon);
        if (dot != std::string::npos) display.erase(dot);
    }
    return display;
#endif
}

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

// The toolkit's own notes ("QStandardPaths: XDG_RUNTIME_DIR not set, ...")
// go to the error log, not the terminal; only its fatal errors are printed.
void keep_toolkit_notes_in_the_log() {
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        const std::string text = message.toStdString();
        if (type == QtFatalMsg) {
            log_error("The window toolkit fails: " + text);
            std::fprintf(stderr, "kelmtor: %s\n", text.c_str());
        } else if (type == QtWarningMsg || type == QtCriticalMsg) {
            log_error("The window toolkit says: " + text);
        }
    });
}

}  // namespace

int main(int argc, char** argv) {
    // A termination request waits from here until the exit-time cleanup can take it.
    hold_exit_signals();
#ifdef _WIN32
    use_parent_console();
#endif
    keep_freed_picture_memory();
    const Options options = parse(argc, argv);
    quiet_video_libraries();
    picture_work_on_calling_threads();
    keep_toolkit_notes_in_the_log();

    // Until the window's event loop runs, a signal ends the program at once
    // (in order: the exit-time cleanup runs); from then on it asks the window.
    ExitCleanup::instance().install();
    // The desktop lives until the process ends: the exit-time cleanup uses it.
    // Without one the toolkit could not start either: say why, before it aborts.
    std::string reason;
    std::shared_ptr<Desktop> desktop = create_desktop({}, &reason);
    if (!desktop) {
        log_error(reason);
        std::fprintf(stderr, "kelmtor: %s\n", reason.c_str());
        return 1;
    }
    ExitCleanup::instance().set_release_modifiers(
        [desktop] { desktop->input().release_held_input(); });
    ExitCleanup::instance().set_withdraw_keep_awake(
        [desktop] { desktop->session().keep_awake(false); });

    // Outlives the lock below, whose requests it takes until the lock ends.
    std::optional<QApplication> app;
    // One program per application directory: a second start fetches the
    // running one's window and ends.
    const FilePlaces places = get_file_places();
    InstanceLock instance(places.config_dir);
    const InstanceLock::State instance_state = instance.acquire();
    const std::string display = display_of_this_start();
    InstanceLock::FrontAnswer front;
    if (instance_state == InstanceLock::State::held_elsewhere) {
        front = instance.request_front(
            display, std::chrono::seconds(3),
            options.toggle ? InstanceLock::Ask::toggle : InstanceLock::Ask::front);
        if (front.outcome == InstanceLock::Front::in_front) {
            std::printf(options.toggle
                            ? "Kelmtor is already running; it did what Alt+H does.\n"
                            : "Kelmtor is already running; its window is in front now.\n");
            return 0;
        }
    }

#ifndef _WIN32
    // The desktop backend acts on the program's own windows as X windows, also
    // in a Wayland session with Xwayland.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
#endif
    app.emplace(argc, argv);
    if (instance_state == InstanceLock::State::held_elsewhere) {
        const std::string text =
            front.outcome == InstanceLock::Front::other_display
                ? "Kelmtor is already running on the display " + front.display +
                      ", not on this one (" + display +
                      "): its window cannot be brought here. Close it there, or use it there."
                : std::string(kAlreadyRunning) + (instance.request_failure().empty()
                                                      ? std::string()
                                                      : " (" + instance.request_failure() + ")");
        std::fprintf(stderr, "%s\n", text.c_str());
        log_error(text);
        QMessageBox::information(nullptr, "Kelmtor", QString::fromStdString(text));
        return 1;
    }
    if (instance_state == InstanceLock::State::failed || !instance.folder_problem().empty()) {
        // Said before the window comes: what cannot be kept, and what runs anyway.
        const std::string text =
            instance_state == InstanceLock::State::failed
                ? "Kelmtor could not lock its settings folder (" + instance.failure() +
                      ").\n\nIt runs, but a second start will not find this one and opens a "
                      "second window."
                : "Kelmtor cannot write in its settings folder (" + instance.folder_problem() +
                      ").\n\nIt runs, and keeps its lock in " + utf8_from_path(instance.file()) +
                      " instead, but settings changed in this run cannot be saved there.";
        std::fprintf(stderr, "kelmtor: %s\n", one_line(text).c_str());
        log_error(one_line(text));
        QMessageBox::warning(nullptr, "Kelmtor", QString::fromStdString(text));
    }
    try {
        const auto& resource_dir = places.resource_dir;
        ConfigManager config(places.config_dir, system_hardware_info(), {},
                             {.base = places.pictures_dir,
                              .first_run_folder = places.screenshot_folder,
                              .make_at_load = places.make_screenshot_folder_at_start});
        const auto values = config.values();
#ifndef _WIN32
        // The pointer and the keys go through the backend that reaches the
        // session's programs; its devices are made once, now, and kept until
        // the program ends (a device made just before an event loses it).
        ChosenInput input =
            choose_session_input(values->default_input_backend, *desktop, process_environment);
        if (input.input) desktop = with_input(desktop, std::move(input.input));
        // Xwayland knows the X11 programs' windows only: the others' go through
        // sway's IPC, or the desktop's own window keys.
        std::string windows_line;
        desktop = with_wayland_windows(desktop, process_environment, &windows_line);
        ExitCleanup::instance().set_release_modifiers(
            [desktop] { desktop->input().release_held_input(); });
        ExitCleanup::instance().set_withdraw_keep_awake(
            [desktop] { desktop->session().keep_awake(false); });
        if (options.stats)
            std::printf("stats: input through %s\n",
                        input_backend_description(input.backend).c_str());
#endif

        CameraSource source{values->default_camera_channel, options.source};
        CameraManager camera(source, 640, 480, utf8_from_path(resource_dir));
        if (options.source.empty() && (!camera.is_opened() || !camera.is_working)) {
            camera.change_channel(values->default_camera_channel != 0 ? 0 : 1);
            cv::Mat probe;
            camera.is_working = camera.read_direct(probe);
        }
        if (!camera.is_opened() || !camera.is_working) {
            return refuse_start("Camera Access Error",
                                options.source.empty()
                                    ? kCameraError
                                    : "Kelmtor could not play the video: " +
                                          unplayable_video_reason(options.source) + ".",
                                1);
        }
        // Every frame is cut to the screen's shape: a picture too small for
        // that leaves nothing to show.
        const ScreenRect screen = primary_monitor(desktop->screen());
        const CropRect crop =
            centred_crop(camera.width(), camera.height(), screen.width, screen.height);
        if (crop.w < 1 || crop.h < 1) {
            const std::string what = options.source.empty() ? "the camera" : options.source;
            return refuse_start(
                kStartError,
                "Kelmtor cannot show " + what + ": at " + std::to_string(camera.width()) + " x " +
                    std::to_string(camera.height()) +
                    " pixels, it is too small to cut to the shape of the screen (" +
                    std::to_string(screen.width) + " x " + std::to_string(screen.height) +
                    ").\n\nPlease choose a larger picture or video.",
                1);
        }

        // The hand model is built here, once, so that a missing or broken
        // model file stops the start with its box; the worker then owns it.
        auto tracker = std::make_shared<HandTracker>(values->default_model_complexity);
        tracker->set_mode(values->default_two_hand_mode);
        tracker->load();
        GestureRecognizer recognizer;
        // The gestures act through the practice switch: on the desktop, or in
        // practice mode on a recording that stands in for it.
        PracticeDesktop practice(*desktop);
        practice.set_practice(options.practice);
        ActionController actions(practice);
        PipelineStats stats;
        const auto program = executable_path();
        const auto start_at_login = program.empty() ? nullptr : create_start_at_login(program);
        // The hands step aside while the real mouse or keyboard is used.
        std::string unwatched;
        const auto physical_input = create_physical_input(&unwatched);
        if (!physical_input)
            log_error("The real mouse and keyboard cannot be watched (" + unwatched +
                      "): the hands do not step aside for them");

        const auto icon = find_asset(resource_dir, "kelmtor.ico");
        if (std::filesystem::exists(icon))
            app->setWindowIcon(QIcon(QString::fromStdString(utf8_from_path(icon))));

        AppWindow window({.config_manager = config,
                          .camera_manager = camera,
                          .hand_tracker = std::move(tracker),
                          .gesture_recognizer = recognizer,
                          .action_controller = actions,
                          .desktop = *desktop,
                          .resource_dir = resource_dir,
                          .data_dir = places.data_dir,
                          .pictures_dir = places.pictures_dir,
                          .error_log = places.log_dir / "error.log",
                          .start_at_login = start_at_login.get(),
                          .frame_limit = options.frames,
                          .stats = options.stats ? &stats : nullptr,
                          .practice = &practice,
                          .physical_input = physical_input.get()});
        const bool serving =
            instance_state == InstanceLock::State::acquired &&
            instance.serve_front_requests(
                display, [target = QPointer<AppWindow>(&window)](InstanceLock::Answer answer) {
                    QMetaObject::invokeMethod(
                        QCoreApplication::instance(),
                        [target, answer] {
                            if (!target) return;
                            target->bring_to_front();
                            target->log_message("Started again: the window came to the front");
                            answer();
                        },
                        Qt::QueuedConnection);
                },
                [target = QPointer<AppWindow>(&window)](InstanceLock::Answer answer) {
                    QMetaObject::invokeMethod(
                        QCoreApplication::instance(),
                        [target, answer] {
                            if (target) target->states().hotkey_action("--toggle");
                            answer();
                        },
                        Qt::QueuedConnection);
                });
        if (instance_state == InstanceLock::State::acquired && !serving)
            log_error("A second start cannot bring this window to the front: " +
                      instance.failure());
        ExitCleanup::instance().set_request_exit([target = QPointer<AppWindow>(&window)] {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [target] {
                    if (target) target->exit_app();
                },
                Qt::QueuedConnection);
        });
        window.log_message("KELMTOR APPLICATION STARTED");
#ifndef _WIN32
        window.log_message(input.log_line);
        if (input.warn_in_box) {
            // Where the user looks: a box, once, and the status line.
            window.tell_once(input.warning, " | INPUT: X11 PROGRAMS ONLY");
        } else if (!input.warning.empty()) {
            // The user's own choice: the console and the status line.
            window.log_message(input.warning);
            window.set_status_note(" | INPUT: X11 PROGRAMS ONLY");
        }
        if (!windows_line.empty()) window.log_message(windows_line);
        if (is_wayland_session(process_environment))
            window.log_message(
                "In a Wayland session Alt+H reaches Kelmtor only while an X11 program has the "
                "focus: give the desktop a keyboard shortcut that runs \"kelmtor --toggle\", "
                "which does what Alt+H does.");
#endif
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
        const int status = app->exec();
        ExitCleanup::instance().set_request_exit({});
        window.exit_app();
        if (reporter) {
            std::printf("stats over the run:\n%s", reporter->run_table().c_str());
            std::fflush(stdout);
        }
        return status;
    } catch (const MissingRuntimeError& e) {
        return refuse_start(kStartError, e.what(), 3);
    } catch (const ModelError& e) {
        return refuse_start(
            kStartError,
            std::string("Kelmtor could not load its hand-tracking files: ") + e.what() + ".", 3);
    } catch (...) {
        return refuse_start(
            kStartError,
            "Kelmtor could not start because of an unexpected error:\n\n" +
                current_exception_text() + "\n\nThe error log " +
                utf8_from_path(AppLogger::get_instance().directory() / "error.log") +
                " keeps this text for a report.",
            1);
    }
}
