// kelmtor-replay as a user runs it: hands recorded by kelmtor-track in place
// of tracking, and the explanation of each frame.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <tuple>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "support/poses.h"
#include "support/reference_hands.h"
#include "support/temp_dir.h"

namespace kelmtor {
namespace {

namespace fs = std::filesystem;

struct ToolRun {
    std::string out;
    std::string err;  // the standard error
    int status = -1;
};

// Runs a tool with `args` (and `env`, "NAME=value ..." before it) and takes
// what it prints on each stream.
ToolRun run(const std::string& program, const std::string& args, const std::string& env = "") {
    ToolRun r;
    const test::TempDir errors;
    const std::string command =
        env + " " + program + " " + args + " 2>" + (errors / "stderr").string();
    FILE* pipe = popen(command.c_str(), "r");
    std::array<char, 65536> buffer{};
    std::size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) r.out.append(buffer.data(), n);
    const int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = test::read_text(errors / "stderr");
    return r;
}

std::string clip() {
    return (test::testdata_dir() / "hands" / "video" / "mps_open_palm_640x360.mp4").string();
}

// A hand built in the display frame of a 640x360 camera on a 1920x1080 screen
// (the whole frame, scaled to 1409x793, mirrored), told as kelmtor-track tells
// it: normalised to the camera frame, unmirrored, and so of the other side.
nlohmann::json as_tracked(const LandmarkMap& display, const char* side_shown) {
    nlohmann::json points = nlohmann::json::array();
    for (const auto& p : display) {
        points.push_back({1.0 - (p.x + 0.5) / 1409.0, (p.y + 0.5) / 793.0, 0.0});
    }
    return {{"label", std::string(side_shown) == "Right" ? "Left" : "Right"},
            {"score", 0.95},
            {"landmarks", points},
            {"world", points}};
}

// Recorded hands for the 202 frames of the open-palm clip: none, then the
// little finger alone for 30 frames (10-39), none again, then the index
// pointing for 20 frames (45-64), then none.
// The settings under which every hand may act at once (the tool's own
// mechanics, whatever the guards say), as the option that gives them.
std::string every_hand_acts(const test::TempDir& dir) {
    std::ofstream(dir / "every_hand.ini")
        << "[settings]\ngesture_steady_time = 0\ngesture_min_hand_size = 0\n"
           "gesture_max_hand_size = 10\ngesture_whole_hand = 0\n"
           "gesture_tap_after_pointing = 60\n";
    return " --config " + (dir / "every_hand.ini").string() + " ";
}

std::string write_recorded_hands(const test::TempDir& dir) {
    using namespace test::poses;
    nlohmann::json results = nlohmann::json::array();
    for (int frame = 0; frame < 202; ++frame) {
        nlohmann::json hands = nlohmann::json::array();
        if (frame >= 10 && frame < 40)
            hands.push_back(as_tracked(pinky_only().at(700, 500).build(), "Right"));
        if (frame >= 45 && frame < 65)
            hands.push_back(as_tracked(pointing().at(600, 500).build(), "Right"));
        results.push_back({{"file", "clip#" + std::to_string(frame)},
                           {"width", 640},
                           {"height", 360},
                           {"hands", hands}});
    }
    std::ofstream(dir / "hands.json") << nlohmann::json{{"results", results}}.dump();
    return (dir / "hands.json").string();
}

// The events of a JSON replay, each with its frame.
std::vector<std::string> events(const nlohmann::json& replay) {
    std::vector<std::string> out;
    for (const auto& e : replay.at("events")) {
        out.push_back(std::to_string(e.at("frame").get<long>()) + " " +
                      e.at("line").get<std::string>());
    }
    return out;
}

// Recorded hands reach the dispatcher as tracked hands would: entry n is
// frame n of the footage, cut and mirrored as the vision worker cuts and
// mirrors the frames. The little finger held from frame 10 fires Escape on
// its 15th frame; the first fingertip the cursor follows lands where the
// trackpad maps it. Blank frames of the footage's size and rate give the
// same run as the footage.
TEST(ReplayTool, RecordedHandsActFrameByFrameWithOrWithoutTheFootage) {
    const test::TempDir dir;
    const std::string hands = write_recorded_hands(dir);
    const ToolRun with_footage =
        run(KELMTOR_REPLAY_TOOL,
            "--json --moves" + every_hand_acts(dir) + "--landmarks " + hands + " " + clip());
    ASSERT_EQ(with_footage.status, 0);
    const auto replay = nlohmann::json::parse(with_footage.out);
    EXPECT_EQ(replay.at("summary").at("frames"), 202);
    EXPECT_EQ(replay.at("summary").at("frames_with_hands"), 50);
    const auto seen = events(replay);
    EXPECT_NE(std::find(seen.begin(), seen.end(), "24 APP: Escape (Esc)"), seen.end());
    // The index tip of the pointing hand as recorded (the middle of its
    // display pixel), its place in the trackpad 352..1057 x 118..516 scaled
    // to the screen, to the nearest pixel.
    const LandmarkMap tip = test::poses::pointing().at(600, 500).build();
    const long x = std::lround((tip[8].x + 0.5 - 352) / 705.0 * 1920);
    const long y = std::lround((tip[8].y + 0.5 - 118) / 398.0 * 1080);
    ASSERT_GT(tip[8].y, 118) << "inside the trackpad";
    std::string first_move;
    for (const auto& e : seen) {
        if (e.find("POINTER: ") != std::string::npos) {
            first_move = e;
            break;
        }
    }
    EXPECT_EQ(first_move, "45 POINTER: " + std::to_string(x) + " " + std::to_string(y));

    const ToolRun bare =
        run(KELMTOR_REPLAY_TOOL, "--json --moves" + every_hand_acts(dir) + "--landmarks " + hands +
                                     " --size 640x360 --fps 25");
    ASSERT_EQ(bare.status, 0);
    EXPECT_EQ(events(nlohmann::json::parse(bare.out)), seen);
}

// The explanation, printed and as JSON: the frame where Escape fires names the
// hand's side, role and pose and the rule that fired it.
TEST(ReplayTool, TheExplanationNamesThePoseAndTheRuleOfEachAction) {
    const test::TempDir dir;
    const std::string hands = write_recorded_hands(dir);
    const std::string args =
        every_hand_acts(dir) + "--landmarks " + hands + " --size 640x360 --fps 25";

    const ToolRun text = run(KELMTOR_REPLAY_TOOL, "--explain " + args);
    ASSERT_EQ(text.status, 0);
    const auto at = text.out.find("frame 24 at 0.960 s: normal\n");
    ASSERT_NE(at, std::string::npos) << text.out.substr(0, 3000);
    const std::string block = text.out.substr(at, text.out.find("frame 25 ", at) - at);
    EXPECT_NE(block.find("  Right hand, pointer: Pinky Only (Esc)\n"), std::string::npos) << block;
    EXPECT_NE(block.find("  fired: Pinky Only (Esc) held 15 passes [escape]\n"), std::string::npos)
        << block;
    EXPECT_NE(block.find("    APP: Escape (Esc)\n"), std::string::npos) << block;
    EXPECT_NE(text.out.find("frame 40 at 1.600 s: no hands\n"), std::string::npos);

    const ToolRun json = run(KELMTOR_REPLAY_TOOL, "--explain --json " + args);
    ASSERT_EQ(json.status, 0);
    const auto frames = nlohmann::json::parse(json.out).at("frames");
    ASSERT_GT(frames.size(), 24u);
    const auto& frame = frames[24];
    EXPECT_EQ(frame.at("frame"), 24);
    EXPECT_EQ(frame.at("hands")[0].at("side"), "Right");
    EXPECT_EQ(frame.at("hands")[0].at("roles"), nlohmann::json::array({"pointer"}));
    EXPECT_EQ(frame.at("hands")[0].at("poses"), nlohmann::json::array({"Pinky Only (Esc)"}));
    EXPECT_EQ(frame.at("fired")[0].at("gesture"), "escape");
    EXPECT_EQ(frame.at("fired")[0].at("rule"), "Pinky Only (Esc) held 15 passes");
}

// ---- a missing model ----

struct Layout {
    const char* name;
    std::string program;  // its place in the folder
    std::string models;   // the models' folder in it
    std::string library;  // the inference library's folder in it
    std::string restore;  // the way back the error names
};

std::ostream& operator<<(std::ostream& out, const Layout& c) {
    return out << c.name;
}

struct Tool {
    const char* name;
    const char* binary;
    std::string args;
};

std::ostream& operator<<(std::ostream& out, const Tool& c) {
    return out << c.name;
}

// A run that goes well prints the tools' own output and nothing of the
// libraries under them (the inference library told the terminal it created
// its delegate).
TEST(Tools, SayNothingOfTheirLibraries) {
    const std::string picture =
        (test::testdata_dir() / "hands" / "images" / "mps_thumb_up.jpg").string();
    for (const char* tool : {KELMTOR_REPLAY_TOOL, KELMTOR_TRACK_TOOL}) {
        const ToolRun r = run(tool, picture);
        EXPECT_EQ(r.status, 0) << tool;
        EXPECT_EQ(r.err, "") << tool;
        EXPECT_FALSE(r.out.empty()) << tool;
    }
}

class AMissingModel : public ::testing::TestWithParam<std::tuple<Layout, Tool>> {};

// The tools laid out as a user has them, with the hand landmark model gone:
// one line that names the missing file in the folder where it belongs for
// that layout (a folder that exists), and the way back; a failed status; no
// run without hands and no library's name.
TEST_P(AMissingModel, EndsTheToolWithOneLineNamingWhereItBelongs) {
    const auto& [layout, tool] = GetParam();
    const test::TempDir dir;
    const fs::path program = dir / layout.program;
    fs::create_directories(program.parent_path());
    fs::copy_file(tool.binary, program);
    const fs::path cache = fs::path(KELMTOR_SOURCE_ROOT) / ".cache";
    fs::create_directories(dir / layout.models);
    for (const auto& entry : fs::directory_iterator(cache / "models"))
        if (entry.path().filename() != "hand_landmark_full.tflite")
            fs::create_symlink(entry.path(), dir / layout.models / entry.path().filename());
    fs::create_directories(dir / layout.library);
    fs::create_symlink(cache / "runtime" / "linux_amd64" / "libtensorflowlite_c.so",
                       dir / layout.library / "libtensorflowlite_c.so");
    const ToolRun r =
        run(program.string(), tool.args + " " + clip(),
            "env -u KELMTOR_RUNTIME_DIR LD_LIBRARY_PATH=" + (dir / layout.library).string());
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    const fs::path missing = dir / layout.models / "hand_landmark_full.tflite";
    EXPECT_NE(r.err.find(missing.string()), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_directory(missing.parent_path()));
    EXPECT_NE(r.err.find(layout.restore), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("MediaPipe"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("summary"), std::string::npos) << "no replay without the model";
}

INSTANTIATE_TEST_SUITE_P(
    Tools, AMissingModel,
    ::testing::Combine(
        ::testing::Values(Layout{"Portable", "kelmtor-tool", "models", "runtime/linux_amd64",
                                 "unpack the program's zip again"},
                          Layout{"Installed", "bin/kelmtor-tool", "share/kelmtor/models",
                                 "lib/kelmtor", "reinstall Kelmtor"}),
        ::testing::Values(Tool{"Replay", KELMTOR_REPLAY_TOOL, ""},
                          Tool{"Track", KELMTOR_TRACK_TOOL, "--video"})),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
    });

// ---- settings, screenshots and switched-off gestures ----

// Two open hands framing the screen with the thumb tips together, the index
// tips `index_gap` pixels apart, in the display frame of the open-palm clip.
std::vector<nlohmann::json> framing(int index_gap) {
    using namespace test::poses;
    const LandmarkMap l = open_palm().left_hand().at(550, 430).build();
    LandmarkMap r = open_palm().at(690, 430).build();
    const int dx = l[4].x + 10 - r[4].x, dy = l[4].y - r[4].y;
    for (auto& p : r) p = {p.x + dx, p.y + dy};
    r[8] = {l[8].x + index_gap, l[8].y};
    return {as_tracked(l, "Left"), as_tracked(r, "Right")};
}

// 120 frames of the open-palm clip's size (--size 640x360): the screenshot
// gesture (framed, index tips together, apart again, 12 frames each from
// frame 10), then the focus-toggle pose held from frame 80 to 110.
const std::string kGestureFrames = "--size 640x360 --fps 25";
std::string write_gestures(const test::TempDir& dir) {
    using namespace test::poses;
    nlohmann::json results = nlohmann::json::array();
    for (int frame = 0; frame < 120; ++frame) {
        nlohmann::json hands = nlohmann::json::array();
        if (frame >= 10 && frame < 46) {
            for (auto& h : framing(frame >= 22 && frame < 34 ? 10 : 150)) hands.push_back(h);
        } else if (frame >= 80 && frame < 110) {
            hands.push_back(as_tracked(focus_toggle().at(700, 450).build(), "Right"));
        }
        results.push_back({{"hands", hands}});
    }
    std::ofstream(dir / "gestures.json") << nlohmann::json{{"results", results}}.dump();
    return (dir / "gestures.json").string();
}

// The settings of --config name a screenshot folder: the replay neither makes
// it nor saves into it, and the screenshot is only told; asked for a folder
// with --screenshots, it saves there. The settings file is never written.
TEST(ReplayTool, SavesScreenshotsOnlyWhereAsked) {
    const test::TempDir dir;
    const std::string hands = write_gestures(dir);
    const fs::path configured = dir / "configured shots";
    const std::string settings =
        "[screenshots]\nfolder = " + configured.string() + "\n[settings]\ntwo_hand_mode = 1\n";
    test::write_text(dir / "configfile.ini", settings);
    const std::string args = "--json --config '" + (dir / "configfile.ini").string() +
                             "' --landmarks " + hands + " " + kGestureFrames;

    const ToolRun told = run(KELMTOR_REPLAY_TOOL, args);
    ASSERT_EQ(told.status, 0) << told.err;
    const auto told_events = events(nlohmann::json::parse(told.out));
    EXPECT_NE(std::find(told_events.begin(), told_events.end(),
                        "36 APP: Screenshot Mode: would save a screenshot (no folder to save "
                        "it in)"),
              told_events.end())
        << nlohmann::json(told_events).dump(1);
    EXPECT_FALSE(fs::exists(configured));
    EXPECT_EQ(test::read_text(dir / "configfile.ini"), settings);

    const fs::path asked = dir / "asked";
    fs::create_directories(asked);
    const ToolRun saved = run(KELMTOR_REPLAY_TOOL, args + " --screenshots " + asked.string());
    ASSERT_EQ(saved.status, 0) << saved.err;
    const auto saved_events = events(nlohmann::json::parse(saved.out));
    EXPECT_NE(std::find(saved_events.begin(), saved_events.end(),
                        "36 APP: Screenshot Saved to " + asked.string()),
              saved_events.end())
        << nlohmann::json(saved_events).dump(1);
    int pictures = 0;
    for (const auto& f : fs::directory_iterator(asked)) pictures += f.path().extension() == ".png";
    EXPECT_EQ(pictures, 1);
    EXPECT_FALSE(fs::exists(configured));
}

// Text that is not UTF-8 (here a screenshot folder named in Latin-1) is
// written with \xNN escapes in the JSON, which stays whole.
TEST(ReplayTool, JsonEscapesTextThatIsNotUtf8) {
    const test::TempDir dir;
    const std::string hands = write_gestures(dir);
    const fs::path latin1 = dir / "Sch\xf6ne Bilder";
    fs::create_directories(latin1);
    const ToolRun r =
        run(KELMTOR_REPLAY_TOOL, "--json --max-hands 2 --landmarks " + hands + " --screenshots '" +
                                     latin1.string() + "' " + kGestureFrames);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_FALSE(r.out.empty());
    const auto seen = events(nlohmann::json::parse(r.out));
    const std::string escaped = (dir / "Sch\\xF6ne Bilder").string();
    EXPECT_NE(std::find(seen.begin(), seen.end(), "36 APP: Screenshot Saved to " + escaped),
              seen.end())
        << nlohmann::json(seen).dump(1);
}

// Gestures switched off in the settings still show their rule in the
// explanation, marked, with nothing sent after it: the screenshot and the
// focus toggle as every other.
TEST(ReplayTool, TheExplanationMarksEverySwitchedOffGesture) {
    const test::TempDir dir;
    const std::string hands = write_gestures(dir);
    test::write_text(dir / "configfile.ini",
                     "[settings]\ntwo_hand_mode = 1\n[gestures]\nscreenshot = off\n"
                     "focus_toggle = off\n");
    const ToolRun r =
        run(KELMTOR_REPLAY_TOOL, "--explain --config " + (dir / "configfile.ini").string() +
                                     " --landmarks " + hands + " " + kGestureFrames);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const std::string& rule :
         {std::string("both hands Open Palm with the thumb tips together (switched off) "
                      "[screenshot]"),
          std::string("Focus Toggle held 20 passes (switched off) [focus_toggle]")}) {
        const auto at = r.out.find("  fired: " + rule + "\n");
        ASSERT_NE(at, std::string::npos) << rule << "\n" << r.out.substr(0, 4000);
        const auto next = r.out.find('\n', at + 1);
        EXPECT_NE(r.out.compare(next + 1, 4, "    "), 0) << "nothing sent after " << rule;
    }
    EXPECT_EQ(r.out.find("Screenshot Mode"), std::string::npos);
    EXPECT_EQ(r.out.find("Focused"), std::string::npos);
}

TEST(ReplayTool, RecordedLandmarksNeedTheFramesSomewhere) {
    const test::TempDir dir;
    std::ofstream(dir / "hands.json") << "{\"results\": []}";
    const std::string hands = (dir / "hands.json").string();
    EXPECT_EQ(run(KELMTOR_REPLAY_TOOL, "--landmarks " + hands).status, 2) << "no footage, no size";
    EXPECT_EQ(run(KELMTOR_REPLAY_TOOL, "--size 640x480 " + clip()).status, 2);
    EXPECT_EQ(run(KELMTOR_REPLAY_TOOL, "--landmarks " + clip() + " " + clip()).status, 1)
        << "a video is no landmarks file";
}

}  // namespace
}  // namespace kelmtor
