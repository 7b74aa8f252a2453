// Entry point of kelmtor. Until the main window arrives, the program runs the
// vision pipeline without a window: it reads the webcam (or, with --source, a
// video file), tracks the hands and reports them once a second on the console
// and in the event log.
//
//   kelmtor [--source VIDEO] [--frames N]
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <thread>

#include "core/app_logger.h"
#include "core/config_manager.h"
#include "core/exit_cleanup.h"
#include "core/paths.h"
#include "pipeline/vision_worker.h"
#include "platform/desktop.h"
#include "vision/camera_manager.h"
#include "vision/hand_tracker.h"
#include "vision/person_validator.h"

namespace {

using namespace kelmtor;

std::atomic<bool> g_quit{false};

struct Options {
    std::string source;
    long frames = -1;  // packets to take before ending; -1: until interrupted
};

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--source" && i + 1 < argc) {
            o.source = argv[++i];
        } else if (a == "--frames" && i + 1 < argc) {
            o.frames = std::strtol(argv[++i], nullptr, 10);
        } else if (a == "--help" || a == "-h") {
            std::printf("usage: kelmtor [--source VIDEO] [--frames N]\n");
            std::exit(0);
        } else {
            std::fprintf(stderr, "kelmtor: unknown argument %s\n", a.c_str());
            std::exit(2);
        }
    }
    return o;
}

void console(const std::string& message) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[40];
    std::strftime(stamp, sizeof(stamp), "[%d:%m:%y] [%H:%M:%S]", &local);
    std::printf("%s %s\n", stamp, message.c_str());
    std::fflush(stdout);
    log_event("APP: " + message);
}

const char* kCameraError =
    "Kelmtor could not access your webcam.\n\n"
    "This is usually because:\n"
    "1. Camera access is blocked in Windows Privacy Settings (Settings > Privacy & security > "
    "Camera).\n"
    "2. Another application (like Zoom or Teams) is currently using the camera.\n\n"
    "Please allow camera access and restart the application.";

std::string describe(const HandResults& results, int width, int height) {
    std::string text = std::to_string(results.size()) + (results.size() == 1 ? " hand" : " hands");
    for (std::size_t i = 0; i < results.size(); ++i) {
        const LandmarkMap lm =
            HandTracker::extract_landmarks(results.multi_hand_landmarks[i], width, height);
        const std::string label =
            results.multi_handedness.empty() ? "Left" : results.multi_handedness[i].front().label;
        text += (i ? ", " : ": ") + label + " wrist (" + std::to_string(lm[0].x) + ", " +
                std::to_string(lm[0].y) + ") index tip (" + std::to_string(lm[8].x) + ", " +
                std::to_string(lm[8].y) + ")";
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    ExitCleanup::instance().install([] { g_quit = true; });
    // The desktop lives until the process ends: the exit-time cleanup uses it.
    std::shared_ptr<Desktop> desktop = create_desktop();
    if (desktop) {
        ExitCleanup::instance().set_withdraw_keep_awake([desktop] { desktop->keep_awake(false); });
    }
    try {
        const auto app_dir = get_app_dir();
        const auto resource_dir = get_resource_dir();
        ConfigManager config(app_dir);
        const auto values = config.values();

        // The camera: the configured channel with one fallback, or the given video.
        CameraSource source{CameraManager::parse_channel(values->default_camera_channel),
                            options.source};
        CameraManager camera(source, 640, 480, utf8_from_path(resource_dir));
        if (options.source.empty() && (!camera.is_opened() || !camera.is_working)) {
            camera.change_channel(values->default_camera_channel != "0" ? 0 : 1);
            cv::Mat probe;
            camera.is_working = camera.read_direct(probe);
        }
        if (!camera.is_opened() || !camera.is_working) {
            std::fprintf(
                stderr, "Camera Access Error\n\n%s\n",
                options.source.empty() ? kCameraError : ("cannot play " + options.source).c_str());
            return 0;
        }

        char* end = nullptr;
        const long parsed = std::strtol(values->default_model_complexity.c_str(), &end, 10);
        const int complexity =
            (end && *end == '\0' && end != values->default_model_complexity.c_str())
                ? static_cast<int>(parsed)
                : 1;
        auto tracker = std::make_shared<HandTracker>(complexity);
        tracker->set_mode(values->default_two_hand_mode == "1");

        const ScreenSize screen =
            desktop && desktop->screen_size() ? *desktop->screen_size() : ScreenSize{1920, 1080};
        const CropRect crop =
            centred_crop(camera.width(), camera.height(), screen.width, screen.height);
        VisionSettingsStore settings;
        settings.update([&](VisionSettings& s) {
            s.crop_x = crop.x;
            s.crop_y = crop.y;
            s.crop_w = crop.w;
            s.crop_h = crop.h;
            s.disp_w = crop.w;
            s.disp_h = crop.h;
            s.two_hand_mode = values->default_two_hand_mode == "1";
            s.track_flag = values->default_tracking == "1";
        });
        PersonValidator validator;
        PacketSlot queue;
        VisionWorker::Collaborators collaborators{camera, settings,   queue,
                                                  config, &validator, desktop.get()};
        collaborators.log_message = console;
        collaborators.app_start_time = system_clock().wall_seconds();
        VisionWorker worker(std::move(collaborators), tracker);
        if (desktop) desktop->keep_awake(true);
        worker.start();
        console("SORVALENIX APPLICATION STARTED");
        console("source: " +
                (options.source.empty() ? "camera " + std::to_string(camera.channel())
                                        : options.source) +
                ", display frame " + std::to_string(crop.w) + "x" + std::to_string(crop.h) +
                ", model complexity " + std::to_string(complexity));

        long packets = 0;
        auto next_report = std::chrono::steady_clock::now();
        std::string last;
        while (!g_quit && (options.frames < 0 || packets < options.frames)) {
            auto packet = queue.try_take();
            if (!packet) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            ++packets;
            if (std::chrono::steady_clock::now() >= next_report) {
                next_report += std::chrono::seconds(1);
                std::string text =
                    packet->results ? describe(*packet->results, crop.w, crop.h) : "tracker failed";
                if (packet->results && packet->results->empty()) {
                    const std::string hint = validator.get_result();
                    if (!hint.empty() && hint != PersonValidator::kReady) text += " - " + hint;
                }
                if (worker.sleep_mode()) text += " [SLEEP]";
                console(text);
            }
        }
        worker.stop();
        validator.shutdown();
        camera.release();
        console("SORVALENIX APPLICATION CLOSED");
    } catch (...) {
        log_error("Fatal error at start-up:", true);
        std::fprintf(stderr, "kelmtor: %s\n", current_exception_text().c_str());
        return 1;
    }
    return 0;
}
