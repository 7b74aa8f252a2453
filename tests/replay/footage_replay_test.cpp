// The whole program but its window on the shared footage of real hands.
#include "replay/footage_replay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>
#include <thread>

#include "platform/recording_desktop.h"
#include "support/footage.h"
#include "support/poses.h"
#include "support/temp_dir.h"
#include "vision/camera/footage_reader.h"

namespace kelmtor {
namespace {

using namespace test;

struct Replayed {
    ReplaySummary summary;
    std::vector<ReplayEvent> events;
    std::vector<std::string> desktop;  // what reached the recording desktop
};

// `config`: the text of the settings file to replay with (none: first-run settings).
Replayed replay(const std::string& clip, std::optional<int> max_hands = std::nullopt,
                const std::string& config = "") {
    RecordingDesktop desktop;
    desktop.set_screen(1920, 1080);
    Replayed r;
    ReplayOptions options;
    options.files = {(testdata_dir() / "hands" / "video" / clip).string()};
    options.max_hands = max_hands;
    TempDir dir;
    if (!config.empty()) {
        std::ofstream(dir / "configfile.ini") << config;
        options.config_file = (dir / "configfile.ini").string();
    }
    options.report_pointer_moves = true;
    r.summary =
        FootageReplay().run(options, desktop, [&](const ReplayEvent& e) { r.events.push_back(e); });
    r.desktop = desktop.events();
    return r;
}

// Settings under which every hand may act at once, whatever it does: the
// gestures' own rules on footage of natural motion.
constexpr const char* kEveryHandActs =
    "[settings]\ngesture_steady_time = 0\ngesture_min_hand_size = 0\n"
    "gesture_max_hand_size = 10\ngesture_whole_hand = 0\ngesture_tap_after_pointing = 60\n";

std::vector<std::string> input_of(const Replayed& r) {
    std::vector<std::string> out;
    for (const auto& e : r.desktop) {
        if (e.rfind("cursor", 0) != 0 && e.rfind("move", 0) != 0 && e != "screen_size")
            out.push_back(e);
    }
    return out;
}

// An open palm moving in front of the camera, palm towards it, 202 frames.
// With one hand the palm is the pointer hand and an open palm holds the cursor
// still: nothing at all reaches the desktop. The same run twice gives the same
// trace.
TEST(FootageReplay, AnOpenPalmDoesNothing) {
    const Replayed a = replay("mps_open_palm_640x360.mp4", 1);
    EXPECT_EQ(a.summary.frames, 202);
    EXPECT_GT(a.summary.frames_with_hands, 180);
    EXPECT_EQ(input_of(a), std::vector<std::string>{});
    EXPECT_EQ(a.summary.pointer_moves, 0);
    EXPECT_TRUE(a.summary.actions_by_kind.empty());

    const Replayed b = replay("mps_open_palm_640x360.mp4", 1);
    ASSERT_EQ(a.events.size(), b.events.size());
    EXPECT_EQ(a.summary.frames_with_hands, b.summary.frames_with_hands);
}

// The same palm in two-hand mode with the lite models (the cooling timetable's
// other half): the mirrored picture makes it a left hand, the modifier hand;
// while it turns (frames 12-15) it passes through the Alt+Shift pose. A hand
// free to act holds the two keys for a few frames, and lets go of whatever it
// holds: no key stays down. With the first-run settings the turning hand is
// moving and holds nothing.
TEST(FootageReplay, TheModifierHandLetsGoOfEveryKey) {
    const Replayed guarded =
        replay("mps_open_palm_640x360.mp4", 2, "[settings]\nmodel_complexity = 0\n");
    for (const auto& e : guarded.desktop) EXPECT_EQ(e.rfind("key ", 0), std::string::npos) << e;
    const Replayed r = replay("mps_open_palm_640x360.mp4", 2,
                              std::string(kEveryHandActs) + "model_complexity = 0\n");
    std::map<std::string, int> held;
    for (const auto& e : r.desktop) {
        if (e.rfind("key ", 0) != 0) continue;
        const auto space = e.rfind(' ');
        held[e.substr(4, space - 4)] += e.substr(space + 1) == "down" ? 1 : -1;
    }
    for (const auto& [key, n] : held) EXPECT_EQ(n, 0) << key;
    for (const auto& e : r.desktop) EXPECT_EQ(e.find("button"), std::string::npos) << e;
    EXPECT_EQ(r.summary.pointer_moves, 0) << "a left hand alone is no pointer hand";
    ASSERT_GE(held.size(), 2u) << "it held some modifiers";
    for (const char* name : {"ALT", "SHIFT"}) {
        EXPECT_EQ(r.summary.actions_by_kind.at(std::string("APP: ") + name + " Modifier Down"), 1);
        EXPECT_EQ(r.summary.actions_by_kind.at(std::string("APP: ") + name + " Modifier Up"), 1);
    }
}

// One hand finger-spelling (fist, one and two fingers, sideways), 325 frames.
// Whenever it points with the index alone, the cursor follows the fingertip
// across the screen; it trails it by the smoothing's few frames.
//
// What the program makes of finger-spelling besides pointing: the letter I (the
// little finger alone, frames 47-71) is the Escape pose and fires once, two
// thumb touches on the middle finger click (frames 133-138 and 164-168), the
// thumb sliding on to the ring finger double-clicks (frame 169), and a
// thumb-only sideways hand presses the right arrow, when every hand may act.
// No key stays held.
TEST(FootageReplay, TheCursorFollowsThePointingFingerAndPosesFireTheirShortcuts) {
    const Replayed r = replay("tfjs_asl_hand.25fps.mp4", std::nullopt, kEveryHandActs);
    EXPECT_EQ(r.summary.frames, 325);
    EXPECT_GT(r.summary.frames_with_hands, 300);
    const auto reference = load_json("expected/tfjs_asl_hand.full.json");
    // Where the trackpad maps the published fingertip: the 620x1080 frame is
    // cut to 620x348 about its middle, mirrored, scaled to 1409x793; the
    // trackpad is x 352..1057 of it.
    std::vector<double> cursor, finger;
    for (const auto& e : r.events) {
        if (e.line.rfind("POINTER: ", 0) != 0) continue;
        const double x = reference[e.frame][8][0].get<double>();
        const double display_x = (620.0 - x) * 1409.0 / 620.0;
        finger.push_back((std::clamp(display_x, 352.0, 1057.0) - 352.0) / 705.0 * 1920.0);
        cursor.push_back(std::stod(e.line.substr(9)));
    }
    ASSERT_GT(cursor.size(), 20u);
    const auto [lo, hi] = std::minmax_element(cursor.begin(), cursor.end());
    EXPECT_GT(*hi - *lo, 0.35 * 1920) << "across the screen";
    double mc = 0, mf = 0;
    for (std::size_t i = 0; i < cursor.size(); ++i) {
        mc += cursor[i] / cursor.size();
        mf += finger[i] / finger.size();
    }
    double sxy = 0, sxx = 0, syy = 0;
    std::vector<double> gaps;
    for (std::size_t i = 0; i < cursor.size(); ++i) {
        sxy += (cursor[i] - mc) * (finger[i] - mf);
        sxx += (cursor[i] - mc) * (cursor[i] - mc);
        syy += (finger[i] - mf) * (finger[i] - mf);
        gaps.push_back(std::abs(cursor[i] - finger[i]));
    }
    EXPECT_GT(sxy / std::sqrt(sxx * syy), 0.85) << "the cursor goes where the finger goes";
    EXPECT_LT(percentile(gaps, 0.5), 200.0) << "and trails it by little";

    const std::map<std::string, long> actions{{"ACTION: D-PAD TRIGGER: RIGHT ARROW", 7},
                                              {"ACTION: Escape Triggered (Esc)", 1},
                                              {"ACTION: Keyboard VK 0x27 (right) DOWN", 7},
                                              {"ACTION: Keyboard VK 0x27 (right) UP", 7},
                                              {"ACTION: Keyboard VK 0x27 PRESS", 7},
                                              {"ACTION: Mouse LEFT DOWN", 4},
                                              {"ACTION: Mouse LEFT UP", 4},
                                              {"APP: Escape (Esc)", 1}};
    EXPECT_EQ(r.summary.actions_by_kind, actions);
    std::map<std::string, int> held;
    for (const auto& e : r.desktop) {
        if (e.rfind("key ", 0) == 0 || e.rfind("button ", 0) == 0) {
            const auto space = e.rfind(' ');
            held[e.substr(0, space)] += e.substr(space + 1) == "down" ? 1 : -1;
        }
    }
    for (const auto& [key, n] : held) EXPECT_EQ(n, 0) << key;
}

// Finger-spelling with the Escape gesture switched off: the letter I presses
// nothing, and every other action comes as before, on the same frame.
TEST(FootageReplay, ASwitchedOffGestureLeavesEveryOtherActionAsItWas) {
    const Replayed before = replay("tfjs_asl_hand.25fps.mp4", std::nullopt, kEveryHandActs);
    const Replayed after = replay("tfjs_asl_hand.25fps.mp4", std::nullopt,
                                  std::string(kEveryHandActs) + "[gestures]\nescape = off\n");
    const auto trace = [](const Replayed& r, bool drop_escape) {
        std::vector<std::string> lines;
        for (const auto& e : r.events) {
            if (drop_escape && e.line.find("Esc") != std::string::npos) continue;
            lines.push_back(std::to_string(e.frame) + " " + e.line);
        }
        return lines;
    };
    ASSERT_EQ(before.summary.actions_by_kind.at("APP: Escape (Esc)"), 1);
    EXPECT_EQ(before.summary.actions_by_kind.at("ACTION: Escape Triggered (Esc)"), 1);
    EXPECT_EQ(after.summary.actions_by_kind.count("APP: Escape (Esc)"), 0u);
    EXPECT_EQ(after.summary.actions_by_kind.count("ACTION: Escape Triggered (Esc)"), 0u);
    EXPECT_EQ(trace(after, false), trace(before, true));
    std::vector<std::string> expected = input_of(before);
    expected.erase(std::find(expected.begin(), expected.end(), "combo esc"));
    EXPECT_EQ(input_of(after), expected);
    EXPECT_GT(expected.size(), 4u) << "clicks and arrow keys still come";
}

// The explanation of the finger-spelling clip: every action comes under the
// rule that fired it; where Escape fires, the pointer hand shows the little
// finger alone and the rule is its 15-pass hold; where a click goes down, the
// pointer hand shows the thumb on the middle finger and the rule is that touch.
TEST(FootageReplay, EveryActionIsExplainedByThePoseAndTheRule) {
    RecordingDesktop desktop;
    ReplayOptions options;
    options.files = {(testdata_dir() / "hands" / "video" / "tfjs_asl_hand.25fps.mp4").string()};
    options.explain = true;
    TempDir dir;
    std::ofstream(dir / "configfile.ini") << kEveryHandActs;
    options.config_file = (dir / "configfile.ini").string();
    std::vector<FrameExplanation> frames;
    FootageReplay().run(options, desktop, {},
                        [&](const FrameExplanation& e) { frames.push_back(e); });
    ASSERT_GE(frames.size(), 325u);
    const auto pointer_poses = [](const FrameExplanation& e) {
        for (const auto& h : e.hands) {
            if (std::find(h.roles.begin(), h.roles.end(), "pointer") != h.roles.end())
                return h.poses;
        }
        return std::vector<std::string>{};
    };
    const auto shows = [](const std::vector<std::string>& poses, const char* pose) {
        return std::find(poses.begin(), poses.end(), pose) != poses.end();
    };
    int escapes = 0, clicks = 0;
    for (const auto& frame : frames) {
        for (const auto& fired : frame.fired) {
            for (const auto& line : fired.lines) {
                if (line.rfind("ACTION: ", 0) == 0) {
                    EXPECT_FALSE(fired.rule.empty()) << "frame " << frame.frame << ": " << line;
                }
                if (line == "APP: Escape (Esc)") {
                    ++escapes;
                    EXPECT_EQ(fired.gesture, "escape");
                    EXPECT_EQ(fired.rule, "Pinky Only (Esc) held 15 passes");
                    EXPECT_TRUE(shows(pointer_poses(frame), "Pinky Only (Esc)")) << frame.frame;
                }
                if (line == "ACTION: Mouse LEFT DOWN" &&
                    fired.rule.find("touched") != std::string::npos) {
                    ++clicks;
                    EXPECT_EQ(fired.gesture, "left_click");
                    EXPECT_EQ(fired.rule, "Left Click (Hold) touched");
                    EXPECT_TRUE(shows(pointer_poses(frame), "Left Click (Hold)")) << frame.frame;
                }
            }
        }
    }
    EXPECT_EQ(escapes, 1);
    EXPECT_GE(clicks, 1);
}

// With the first-run settings the finger-spelling hand acts on nothing: the
// close-up hand fills most of the picture and the screen's shape cuts its
// raised fingers off, and such a hand is held back. The explanation says so
// beside its poses; the letter I's Escape counts no hold.
TEST(FootageReplay, AHandHeldBackActsOnNothingAndTheExplanationSaysWhy) {
    RecordingDesktop desktop;
    ReplayOptions options;
    options.files = {(testdata_dir() / "hands" / "video" / "tfjs_asl_hand.25fps.mp4").string()};
    options.explain = true;
    std::vector<FrameExplanation> frames;
    std::vector<std::string> lines;
    FootageReplay().run(
        options, desktop, [&](const ReplayEvent& e) { lines.push_back(e.line); },
        [&](const FrameExplanation& e) { frames.push_back(e); });
    for (const auto& line : lines) EXPECT_NE(line.rfind("ACTION: ", 0), 0u) << line;
    int held_back = 0;
    for (const auto& frame : frames) {
        for (const auto& hand : frame.hands) {
            if (!hand.held_back) continue;
            ++held_back;
            EXPECT_TRUE(*hand.held_back == "partly outside the picture" ||
                        hand.held_back->rfind("reaching toward the camera (", 0) == 0)
                << frame.frame << ": " << *hand.held_back;
        }
        for (const auto& fired : frame.fired) EXPECT_NE(fired.gesture, "escape") << fired.rule;
    }
    EXPECT_GT(held_back, 200);
    const std::string text = explanation_text(frames.at(71));
    EXPECT_NE(text.find("Pinky Only (Esc) (held back: "), std::string::npos) << text;
}

// Finger-spelling in training mode: the same poses tick their checklist entries
// (the fist, the letter I, the thumb on the middle finger and on the ring
// finger) and nothing reaches the desktop.
TEST(FootageReplay, TrainingModeTicksTheChecklistAndActsOnNothing) {
    TempDir dir;
    std::ofstream(dir / "configfile.ini") << "[settings]\ntraining_mode = 1\n";
    RecordingDesktop desktop;
    ReplayOptions options;
    options.files = {(testdata_dir() / "hands" / "video" / "tfjs_asl_hand.25fps.mp4").string()};
    options.config_file = (dir / "configfile.ini").string();
    const ReplaySummary s = FootageReplay().run(options, desktop, {});
    for (const auto& e : desktop.events()) EXPECT_EQ(e, "screen_size");
    for (const char* name : {"Fist", "Pinky Only (Esc)", "Left Click (Hold)", "Double Click"})
        EXPECT_NE(std::find(s.training_completed.begin(), s.training_completed.end(), name),
                  s.training_completed.end())
            << name;
}

// The pointer's way as the cursor benchmarks read it: each frame's index
// fingertip as the hand model gave it (here recorded hands moving a fraction
// of a pixel more than 4 display pixels a frame), before the tracker's
// smoothing and to a fraction of a pixel, mapped onto the screen as the
// cursor maps it.
TEST(FootageReplay, ThePointerTraceGivesTheModelsOwnFingertip) {
    constexpr double kDispW = 1409, kDispH = 793;  // a 1280x720 camera, a 1920x1080 screen
    const LandmarkMap hand = poses::pointing().at(600, 600).size(150).build();
    const auto moved = [](int frame) { return 4.37 * frame; };
    nlohmann::json results = nlohmann::json::array();
    for (int f = 0; f < 40; ++f) {
        nlohmann::json points = nlohmann::json::array();
        for (const auto& p : hand)  // unmirrored, normalised to the camera frame
            points.push_back({1.0 - (p.x + moved(f)) / kDispW, p.y / kDispH, 0.0});
        results.push_back({{"hands", {{{"label", "Left"}, {"landmarks", points}}}}});
    }
    TempDir dir;
    std::ofstream(dir / "hands.json") << nlohmann::json{{"results", results}}.dump();
    RecordingDesktop desktop;
    desktop.set_screen(1920, 1080);
    ReplayOptions options;
    options.landmarks_file = (dir / "hands.json").string();
    options.frame_size = cv::Size(1280, 720);
    options.max_hands = 1;
    std::vector<ReplayPointerSample> samples;
    FootageReplay().run(options, desktop, {}, {},
                        [&](const ReplayPointerSample& s) { samples.push_back(s); });
    int seen = 0;
    for (const auto& s : samples) {
        if (!s.fingertip) continue;
        ++seen;
        // The trackpad is x 352..1057, y 118..516 of the display frame.
        EXPECT_NEAR(s.fingertip->x, (hand[8].x + moved(s.frame) - 352) / 705 * 1920, 1e-3)
            << s.frame;
        EXPECT_NEAR(s.fingertip->y, (hand[8].y - 118) / 398.0 * 1080, 1e-3) << s.frame;
        EXPECT_TRUE(s.cursor) << s.frame;
    }
    EXPECT_GE(seen, 35);
}

// Footage of a still room with a person and no hand for 24 s, then an open
// palm coming in: the worker takes every frame (the replay's settings keep up
// with 30 frames a second) until, 20 s of footage after the start without a
// hand, it sleeps and takes 5 frames a second, passing over the rest as a
// camera drops them; the palm wakes it on the first frame it takes of it, and
// from then on it takes every frame again. All of it on the footage's own
// clock: a replay slowed down and loaded with busy threads prints the same
// trace, frame for frame.
TEST(FootageReplay, TheReplayRunsOnTheFootagesTimeWhateverTheLoad) {
    TempDir dir;
    const std::string clip = (dir / "room.avi").string();
    {
        cv::Mat room =
            cv::imread((testdata_dir() / "hands/images/mps_grvideo_frame010.jpg").string());
        ASSERT_FALSE(room.empty());
        cv::resize(room, room, cv::Size(640, 360), 0, 0, cv::INTER_AREA);
        cv::VideoWriter out(clip, cv::CAP_OPENCV_MJPEG, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'),
                            30.0, room.size());
        ASSERT_TRUE(out.isOpened());
        for (int i = 0; i < 24 * 30; ++i) out.write(room);
        FootageReader palm({(testdata_dir() / "hands/video/mps_open_palm_640x360.mp4").string()});
        cv::Mat frame;
        for (int i = 0; i < 60 && palm.next(frame); ++i) out.write(frame);
    }
    struct Run {
        std::vector<std::string> trace;
        std::vector<long> passes;  // the frames the dispatcher took
        long first_hand = -1;
    };
    const auto run = [&](bool slowed) {
        RecordingDesktop desktop;
        ReplayOptions options;
        options.files = {clip};
        options.explain = true;
        Run r;
        std::atomic<bool> busy{slowed};
        std::vector<std::thread> load;
        for (int i = 0; slowed && i < 3; ++i) {
            load.emplace_back([&busy] {
                volatile double x = 1.0;
                while (busy) x = x * 1.0000001 + 1e-9;
            });
        }
        FootageReplay().run(
            options, desktop,
            [&](const ReplayEvent& e) {
                r.trace.push_back(std::to_string(e.frame) + " " + e.line);
            },
            [&](const FrameExplanation& e) {
                r.passes.push_back(e.frame);
                if (r.first_hand < 0 && !e.hands.empty()) r.first_hand = e.frame;
                std::string line = std::to_string(e.frame) + " " + e.route;
                for (const auto& h : e.hands) {
                    for (const auto& pose : h.poses) line += " " + pose;
                }
                r.trace.push_back(line);
                // The slowed run: the real time between the worker's passes
                // grows, by a second now and then.
                if (slowed) {
                    std::this_thread::sleep_for(
                        std::chrono::milliseconds(e.frame % 200 == 0 ? 1000 : 3));
                }
            });
        busy = false;
        for (auto& t : load) t.join();
        return r;
    };
    const Run plain = run(false);
    ASSERT_GT(plain.passes.size(), 600u);
    for (std::size_t i = 0; i <= 600; ++i) ASSERT_EQ(plain.passes[i], static_cast<long>(i));
    // Asleep from just after 20 s: one frame in six of the 30 a second.
    const auto asleep = std::find(plain.passes.begin(), plain.passes.end(), 613);
    ASSERT_NE(asleep, plain.passes.end());
    for (auto p = asleep; p + 1 != plain.passes.end() && *(p + 1) < 720; ++p)
        EXPECT_EQ(*(p + 1) - *p, 6) << "after frame " << *p;
    EXPECT_GE(plain.first_hand, 720);
    EXPECT_LT(plain.first_hand, 726) << "the first frame it takes of the palm";
    const auto woken = std::find(plain.passes.begin(), plain.passes.end(), plain.first_hand);
    for (auto p = woken; p + 1 != plain.passes.end(); ++p) EXPECT_EQ(*(p + 1) - *p, 1);

    const Run slowed = run(true);
    EXPECT_EQ(slowed.trace, plain.trace);
}

// The cooling timetable keeps to the footage's time: at complexity 1 the
// models stay full for the first 600 s of footage (the replay runs the
// complexity it is given), go lite just after, and come back just after 300 s
// more. Recorded hands on blank frames give 16 minutes of footage in seconds.
TEST(FootageReplay, TheCoolingTimetableKeepsToTheFootagesTime) {
    TempDir dir;
    {
        nlohmann::json results = nlohmann::json::array();
        for (int frame = 0; frame < 16 * 60 * 10; ++frame) {
            results.push_back({{"file", "clip#" + std::to_string(frame)},
                               {"width", 320},
                               {"height", 180},
                               {"hands", nlohmann::json::array()}});
        }
        std::ofstream(dir / "hands.json") << nlohmann::json{{"results", results}}.dump();
    }
    RecordingDesktop desktop;
    ReplayOptions options;
    options.landmarks_file = (dir / "hands.json").string();
    options.frame_size = cv::Size(320, 180);
    options.picture_fps = 10;
    options.complexity = 1;
    std::vector<ReplayEvent> cooling;
    FootageReplay().run(options, desktop, [&](const ReplayEvent& e) {
        if (e.line.find("Thermal Throttling") != std::string::npos) cooling.push_back(e);
    });
    ASSERT_EQ(cooling.size(), 2u);
    EXPECT_EQ(cooling[0].line,
              "APP: Thermal Throttling: Reducing model complexity to 0 to cool down.");
    EXPECT_GE(cooling[0].time, 600.0);
    EXPECT_LT(cooling[0].time, 601.0);
    EXPECT_EQ(cooling[1].line, "APP: Thermal Throttling: Restoring model complexity to 1.");
    EXPECT_GE(cooling[1].time, 900.0);
    EXPECT_LT(cooling[1].time, 901.5);
}

TEST(FootageReplay, FootageThatCannotBePlayedIsAnError) {
    TempDir dir;
    std::ofstream(dir / "notes.txt") << "not a video\n";
    std::ofstream(dir / "empty.mp4");
    RecordingDesktop desktop;
    for (const std::string& file : {(dir / "missing.mp4").string(), (dir / "notes.txt").string(),
                                    (dir / "empty.mp4").string()}) {
        ReplayOptions options;
        options.files = {file};
        EXPECT_THROW(FootageReplay().run(options, desktop, {}), FootageError) << file;
    }
}

TEST(FootageReplay, ActionKindsDropTheirNumbers) {
    EXPECT_EQ(action_kind("ACTION: Mouse SCROLL -60"), "ACTION: Mouse SCROLL");
    EXPECT_EQ(action_kind("ACTION: Mouse LEFT DOWN"), "ACTION: Mouse LEFT DOWN");
    EXPECT_EQ(action_kind("APP: Screenshot Saved to /tmp/x"), "APP: Screenshot Saved to /tmp/x");
}

}  // namespace
}  // namespace kelmtor
