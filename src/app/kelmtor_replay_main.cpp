// kelmtor-replay: runs the whole program but its window on recorded footage
// and prints what it would do, frame by frame, then a summary. Deterministic:
// the pipeline runs on the footage's own time, as fast as the machine allows.
//
//   kelmtor-replay [options] VIDEO
//   kelmtor-replay [options] PICTURE...      an ordered list of pictures
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "core/utf8_text.h"
#include "platform/recording_desktop.h"
#include "replay/footage_replay.h"
#include "replay/hand_steps.h"
#include "vision/camera/footage_reader.h"
#include "vision/camera/video_backend.h"
#include "vision/inference/runtime_files.h"

namespace {

using namespace kelmtor;

// Reads the command line into one settings value, chooses a recording or a real desktop, and hands
// both to either a step count or a full footage replay. During a replay two callbacks receive the
// action lines and the per-frame explanations: text goes out as it comes, while JSON is gathered
// and written as one document once the run ends. Command-line mistakes end the program with status
// 2, a missing desktop or a footage error with 1, a model error with 3 and another standard
// exception with 4. The settings are checked before a desktop is created.
const char* kUsage =
    "Usage: kelmtor-replay [options] VIDEO | PICTURE...\n"
    "  or:  kelmtor-replay [options] --landmarks FILE [--size WxH] [VIDEO | PICTURE...]\n"
    "Runs the program without its window on a video file or an ordered list of\n"
    "pictures and prints each action with its frame number and time in the footage,\n"
    "then a summary.\n"
    "\n"
    "Options:\n"
    "  --complexity 0|1     the lite (0) or full (1, the default) models\n"
    "  --max-hands 1|2      one- or two-hand mode\n"
    "  --config FILE        take the settings from this configfile.ini, which is\n"
    "                       never written (first-run settings otherwise)\n"
    "  --screenshots DIR    save the screenshots the gestures take into DIR (none\n"
    "                       are saved otherwise)\n"
    "  --screen WxH         the recording desktop's screen (default 1920x1080)\n"
    "  --desktop fake|real  record the actions (the default) or send them to the\n"
    "                       running desktop\n"
    "  --fps N              the frame rate of a list of pictures (default 30)\n"
    "  --moves              print the pointer moves too\n"
    "  --json               print the trace as JSON\n"
    "  --explain            print every frame: its hands with their roles and\n"
    "                       poses, the state changes of the gesture state machine\n"
    "                       and the cursor, and the rule behind each action\n"
    "  --loop-frames N      replay N frames, starting the footage again at its end\n"
    "  --landmarks FILE     take the hands of each frame from what\n"
    "                       `kelmtor-track --video` printed for the same footage\n"
    "                       instead of tracking them\n"
    "  --size WxH           with --landmarks and no footage: the frames' size (and\n"
    "                       --fps N their rate)\n"
    "  --steps              count the frames that still have a hand after each step\n"
    "                       of the vision worker, against the tracker on its own on\n"
    "                       the frames cut to the screen's shape and mirrored\n"
    "  -h, --help           print this help and end\n";

// The nested replay settings are passed on unchanged to the replay or the step count; the other
// fields steer main itself. The screen size reaches the recording desktop alone.
struct Options {
    ReplayOptions replay;
    int screen_width = 1920;
    int screen_height = 1080;
    bool real_desktop = false;
    bool json = false;
    bool steps = false;
};

// Being [[noreturn]], it lets the code after a failed check assume that the check passed.
// std::exit flushes the output streams but does not unwind the stack, so locals of the calling
// functions are not destroyed. The default status 2 marks a wrong command line; main passes other
// numbers for failures at run time.
[[noreturn]] void fail(const std::string& message, int status = 2) {
    std::cerr << "kelmtor-replay: " << message << "\n";
    std::exit(status);
}

// Moves the caller's index onto the value, so the loop in parse steps past it on its next turn.
// The next argument is taken whatever it looks like: in `--config --json` the file name is --json.
std::string value(int& i, int argc, char** argv) {
    if (i + 1 >= argc) fail(std::string(argv[i]) + " needs a value\n" + kUsage);
    return argv[++i];
}

// strtol stops at the first character it cannot use, and anything left over is refused, so 30
// passes while 30fps and 2.5 do not. A number too large for long comes back as the limit of long,
// which lies outside the ranges used here and is refused too. Both bounds are themselves allowed.
long whole(const std::string& text, const std::string& option, long lo, long hi) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || end == text.c_str() || *end != '\0' || v < lo || v > hi)
        fail(option + " takes a whole number from " + std::to_string(lo) + " to " +
             std::to_string(hi) + ", not " + text);
    return v;
}

// Goes through the arguments from left to right: a repeated option keeps its last value, while
// file names pile up in the order given, which is the order of a picture list. Rules that involve
// two options wait until after the loop, so it does not matter which was typed first. A file whose
// name starts with a dash has to be given as ./-name.
Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--complexity") {
            o.replay.complexity = static_cast<int>(whole(value(i, argc, argv), a, 0, 1));
        } else if (a == "--max-hands") {
            o.replay.max_hands = static_cast<int>(whole(value(i, argc, argv), a, 1, 2));
        } else if (a == "--config") {
            o.replay.config_file = value(i, argc, argv);
        } else if (a == "--screenshots") {
            o.replay.screenshot_dir = value(i, argc, argv);
        } else if (a == "--fps") {
            o.replay.picture_fps = static_cast<double>(whole(value(i, argc, argv), a, 1, 240));
        } else if (a == "--screen") {
            const std::string s = value(i, argc, argv);
            // The first x splits the text, so 1280x720 gives 1280 and 720. A missing number leaves
            // an empty part, which whole refuses, and a second x stays in the height, where it is
            // refused as leftover text.
            const auto x = s.find('x');
            if (x == std::string::npos) fail("--screen takes WIDTHxHEIGHT, not " + s);
            o.screen_width = static_cast<int>(whole(s.substr(0, x), a, 320, 16384));
            o.screen_height = static_cast<int>(whole(s.substr(x + 1), a, 240, 16384));
        } else if (a == "--desktop") {
            const std::string d = value(i, argc, argv);
            if (d != "fake" && d != "real") fail("--desktop takes fake or real, not " + d);
            o.real_desktop = d == "real";
        } else if (a == "--loop-frames") {
            o.replay.frame_limit = whole(value(i, argc, argv), a, 1, 100000000);
        } else if (a == "--moves") {
            o.replay.report_pointer_moves = true;
        } else if (a == "--explain") {
            o.replay.explain = true;
        } else if (a == "--landmarks") {
            o.replay.landmarks_file = value(i, argc, argv);
        } else if (a == "--size") {
            const std::string s = value(i, argc, argv);
            const auto x = s.find('x');
            if (x == std::string::npos) fail("--size takes WIDTHxHEIGHT, not " + s);
            o.replay.frame_size = cv::Size(static_cast<int>(whole(s.substr(0, x), a, 16, 16384)),
                                           static_cast<int>(whole(s.substr(x + 1), a, 16, 16384)));
        } else if (a == "--steps") {
            o.steps = true;
        } else if (a == "--json") {
            o.json = true;
        } else if (a == "--help" || a == "-h") {
            // Help ends the program in the middle of the loop, so it works without footage, but a
            // mistake earlier on the line is reported first.
            std::cout << kUsage;
            std::exit(0);
        } else if (!a.empty() && a[0] == '-') {
            fail("unknown option " + a + "\n" + kUsage);
        } else {
            o.replay.files.push_back(a);
        }
    }
    if (o.steps && !o.replay.landmarks_file.empty())
        fail("--steps counts the steps of tracking the footage, which --landmarks leaves out");
    // Hands come either from tracking, which needs footage, or from a landmarks file, which needs
    // the frames' size from exactly one place. So `--landmarks FILE --size 640x480` passes and so
    // does `--landmarks FILE clip.mp4`, but giving both the size and footage, or neither, is
    // refused.
    if (o.replay.landmarks_file.empty()) {
        if (o.replay.files.empty()) fail(std::string("no footage given\n") + kUsage);
        if (o.replay.frame_size) fail("--size goes with --landmarks when there is no footage");
    } else if (o.replay.files.empty() && !o.replay.frame_size) {
        fail("--landmarks without footage needs the frames' size: --size WxH (and --fps N)");
    } else if (!o.replay.files.empty() && o.replay.frame_size) {
        fail("--size is for --landmarks without footage: the footage gives the frames' size");
    }
    return o;
}

// The document with every text in it (names as well as values) such that it
// can be written: bytes that are not UTF-8 (a window title or folder in
// another encoding) become \xNN.
nlohmann::json printable(const nlohmann::json& j) {
    // dump throws on a string that is not valid UTF-8, so the replay's document comes through here
    // first. Arrays and objects are rebuilt item by item at any depth; numbers, booleans and null
    // are returned as they are.
    if (j.is_string()) return escape_invalid_utf8(j.get_ref<const std::string&>());
    if (j.is_array()) {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& item : j) out.push_back(printable(item));
        return out;
    }
    if (j.is_object()) {
        nlohmann::json out = nlohmann::json::object();
        for (const auto& [key, item] : j.items()) out[escape_invalid_utf8(key)] = printable(item);
        return out;
    }
    return j;
}

// A figure that may be absent is written as null, so its name is there either way. The braces form
// an object because each entry is a pair that starts with a string; one entry of another shape
// would turn that list into an array. The default json type sorts names, so the order here is not
// the order printed.
nlohmann::json summary_json(const ReplaySummary& s) {
    return {{"frames", s.frames},
            {"frames_with_hands", s.frames_with_hands},
            {"pointer_moves", s.pointer_moves},
            {"actions_by_kind", s.actions_by_kind},
            {"jitter",
             {{"samples", s.jitter_samples},
              {"median", s.jitter_median ? nlohmann::json(*s.jitter_median) : nullptr},
              {"p95", s.jitter_p95 ? nlohmann::json(*s.jitter_p95) : nullptr}}},
            {"training_completed", s.training_completed},
            {"footage_fps", s.footage_fps},
            {"footage_seconds", s.footage_seconds},
            {"run_seconds", s.run_seconds},
            {"milliseconds",
             {{"pass", {{"median", s.pass.median}, {"p95", s.pass.p95}}},
              {"prepare", {{"median", s.prepare.median}, {"p95", s.prepare.p95}}},
              {"track", {{"median", s.track.median}, {"p95", s.track.p95}}},
              {"dispatch", {{"median", s.dispatch.median}, {"p95", s.dispatch.p95}}}}},
            {"resources_at_500",
             {{"rss_kb", s.resources_at_500.rss_kb},
              {"threads", s.resources_at_500.threads},
              {"open_files", s.resources_at_500.open_files}}},
            {"resources_at_end",
             {{"rss_kb", s.resources_at_end.rss_kb},
              {"threads", s.resources_at_end.threads},
              {"open_files", s.resources_at_end.open_files}}}};
}

// An absent reason or speed becomes null, and so does an empty gesture or rule name, which gives a
// reader one test for all four. Empty lists stay as empty arrays.
nlohmann::json explanation_json(const FrameExplanation& e) {
    nlohmann::json hands = nlohmann::json::array();
    for (const auto& h : e.hands)
        hands.push_back({{"side", h.side},
                         {"roles", h.roles},
                         {"poses", h.poses},
                         {"held_back", h.held_back ? nlohmann::json(*h.held_back) : nullptr},
                         {"size", h.size},
                         {"speed", h.speed ? nlohmann::json(*h.speed) : nullptr}});
    nlohmann::json changes = nlohmann::json::array();
    for (const auto& c : e.changes)
        changes.push_back(
            {{"part", c.part}, {"field", c.field}, {"from", c.before}, {"to", c.after}});
    nlohmann::json fired = nlohmann::json::array();
    for (const auto& f : e.fired) {
        fired.push_back(
            {{"gesture", f.gesture.empty() ? nlohmann::json() : nlohmann::json(f.gesture)},
             {"rule", f.rule.empty() ? nlohmann::json() : nlohmann::json(f.rule)},
             {"lines", f.lines}});
    }
    return {{"frame", e.frame}, {"time", e.time},     {"route", e.route},
            {"hands", hands},   {"changes", changes}, {"fired", fired}};
}

// The conversions have to match the field types: a count that stops being long needs its %ld
// changed as well, for printf converts nothing.
void print_summary(const ReplaySummary& s) {
    std::printf("-- summary --\n");
    std::printf("frames: %ld (%ld with hands), %.2f s of footage at %.2f fps, replayed in %.2f s\n",
                s.frames, s.frames_with_hands, s.footage_seconds, s.footage_fps, s.run_seconds);
    std::printf("pointer moves: %ld\n", s.pointer_moves);
    std::printf("actions by kind:%s\n", s.actions_by_kind.empty() ? " none" : "");
    for (const auto& [kind, count] : s.actions_by_kind)
        std::printf("  %6ld  %s\n", count, kind.c_str());
    // The two figures are optional and are read without a test, so whoever fills the summary must
    // set both whenever the sample count is above zero.
    if (s.jitter_samples > 0) {
        std::printf("cursor jitter at rest: median %.2f px, p95 %.2f px over %ld frames\n",
                    *s.jitter_median, *s.jitter_p95, s.jitter_samples);
    } else {
        std::printf("cursor jitter at rest: no samples\n");
    }
    std::printf(
        "worker pass: median %.1f ms, p95 %.1f ms (prepare %.1f / %.1f, motion mask and "
        "tracking %.1f / %.1f); dispatcher tick with a frame: %.1f / %.1f ms\n",
        s.pass.median, s.pass.p95, s.prepare.median, s.prepare.p95, s.track.median, s.track.p95,
        s.dispatch.median, s.dispatch.p95);
    const auto& a = s.resources_at_500;
    const auto& b = s.resources_at_end;
    // The first reading decides for both lines: without a memory figure after 500 frames there is
    // nothing to compare the end with, and neither is printed. The JSON summary carries both
    // readings regardless.
    if (a.rss_kb > 0) {
        std::printf("process after 500 frames: %ld kB resident, %ld threads, %ld open files\n",
                    a.rss_kb, a.threads, a.open_files);
        std::printf("process at the end:       %ld kB resident, %ld threads, %ld open files\n",
                    b.rss_kb, b.threads, b.open_files);
    }
    if (!s.training_completed.empty()) {
        std::printf("training checklist completed:");
        for (const auto& name : s.training_completed) std::printf(" [%s]", name.c_str());
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = parse(argc, argv);
    kelmtor::quiet_video_libraries();
    std::unique_ptr<Desktop> desktop;
    if (o.real_desktop) {
        // Failure arrives as a null pointer and has to be caught here, since the pointer is
        // dereferenced further down.
        desktop = create_desktop();
        if (!desktop) fail("no desktop to act on (is DISPLAY set?)", 1);
    } else {
        auto recording = std::make_unique<RecordingDesktop>();
        recording->set_screen(o.screen_width, o.screen_height);
        // The trace tells the actions; the calls need not be kept all along.
        recording->keep_only_the_last(256);
        desktop = std::move(recording);
    }
    // JSON has to wait for the end because it is one document, so a run that throws prints none of
    // it, while text lines already shown remain. Both lists stay empty in text mode.
    nlohmann::json events = nlohmann::json::array();
    nlohmann::json frames = nlohmann::json::array();
    // JSON is tested first, so with --json and --explain together these callbacks print nothing
    // during the run. In plain text, frame 12 at 0.4 s shows as 12 right-aligned in six columns,
    // then 0.400.
    const auto on_event = [&](const ReplayEvent& e) {
        if (o.json) {
            events.push_back({{"frame", e.frame}, {"time", e.time}, {"line", e.line}});
        } else if (o.replay.explain) {
            // Each frame's explanation carries its lines; pointer moves follow it.
            if (e.line.rfind("POINTER: ", 0) == 0) std::printf("  %s\n", e.line.c_str());
        } else {
            std::printf("%6ld %9.3f  %s\n", e.frame, e.time, e.line.c_str());
        }
    };
    const auto on_frame = [&](const FrameExplanation& e) {
        if (o.json) {
            frames.push_back(explanation_json(e));
        } else {
            std::fputs(explanation_text(e).c_str(), stdout);
        }
    };
    try {
        // The step count takes the place of the replay: the callbacks are not used, and main
        // returns before a FootageReplay is made.
        if (o.steps) {
            const HandStepReport report = count_hand_steps(o.replay, *desktop);
            if (o.json) {
                nlohmann::json steps = nlohmann::json::array();
                for (const auto& step : report.steps) {
                    steps.push_back({{"step", step.name},
                                     {"frames_taken", step.frames_taken},
                                     {"frames_with_hand", step.frames_with_hand},
                                     {"of_tools", step.of_tools}});
                }
                std::cout << nlohmann::json{{"frames", report.frames}, {"steps", steps}}.dump(2)
                          << "\n";
            } else {
                std::fputs(format_hand_steps(report).c_str(), stdout);
            }
            return 0;
        }
        FootageReplay replay;
        const ReplaySummary summary = replay.run(o.replay, *desktop, on_event, on_frame);
        if (o.json) {
            nlohmann::json out{{"events", events}};
            if (o.replay.explain) out["frames"] = frames;
            out["summary"] = summary_json(summary);
            std::cout << printable(out).dump(2) << "\n";
        } else {
            print_summary(summary);
        }
    } catch (const FootageError& e) {
        // The first handler that fits takes the exception, so the general one has to stay last to
        // keep the statuses for footage and models distinct.
        fail(e.what(), 1);
    } catch (const ModelError& e) {
        fail(e.what(), 3);
    } catch (const std::exception& e) {
        fail(e.what(), 4);
    }
    return 0;
}
