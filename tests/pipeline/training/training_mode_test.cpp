// Training mode: the scan's names and roles, the checklist and the progress file.
#include "pipeline/training/training_mode.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/dispatch_rig.h"
#include "support/poses.h"
#include "support/temp_dir.h"

namespace kelmtor {
namespace {

using namespace test;
using namespace test::poses;
using Lines = std::vector<std::string>;

// Checks what training mode makes of the hands it is shown: a line for each hand, glows, ticks on
// the checklist and a saved progress file. A rig joins a real recogniser and action controller to
// a recording desktop, a headless host and a fake clock. Tests build hands in a pose, pass them to
// a scan and read back the lines, the completed names and the host's glows and messages. Tests
// about files write them before building the rig and read the folder afterwards.
struct TrainingRig {
    explicit TrainingRig(const std::filesystem::path& dir = {})
        : ctx(gr, actions, host, clock),
          training(ctx, dir, [this](const std::string& line) { errors.push_back(line); }) {}
    RecordingDesktop desktop;
    FakeClock clock;
    HeadlessHost host;
    GestureRecognizer gr;
    ActionController actions{desktop, clock, [](const std::string&) {}};
    GestureContext ctx;
    // Declared before the training mode, whose error callback appends here: members are built in
    // order of declaration, so the list exists before anything can be reported.
    Lines errors;
    TrainingMode training;
};

// The first field of an entry says whether it is the left hand. The two helpers place their hands
// 200 apart at the same height, so both can be in one scan.
HandEntry left(HandBuilder pose) {
    return {true, pose.left_hand().at(220, 300).build()};
}
HandEntry right(HandBuilder pose) {
    return {false, pose.at(420, 300).build()};
}

struct ScanCase {
    // Becomes the suffix of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    bool two_hands;
    HandsData hands;
    Lines lines;
    int glows;
};

class TrainingScan : public ::testing::TestWithParam<ScanCase> {};

// The desktop must record nothing: a pose that would paste or hold a key in normal use is only
// named here.
TEST_P(TrainingScan, NamesEachHandsSideRoleAndPose) {
    const auto& c = GetParam();
    TrainingRig rig;
    rig.training.scan(c.hands, c.two_hands);
    EXPECT_EQ(rig.training.lines(), c.lines);
    EXPECT_EQ(static_cast<int>(rig.host.glows.size()), c.glows);
    EXPECT_TRUE(rig.desktop.events().empty());
}

// Glowing and ticking are separate rules. A mode hand at rest does not glow although its "Mode
// Active" can be ticked, and "Pointer" glows although the checklist has no such entry.
INSTANTIATE_TEST_SUITE_P(
    Hands, TrainingScan,
    ::testing::Values(ScanCase{"v_sign_is_ctrl_on_the_mode_hand_and_paste_on_the_pointer_hand",
                               true,
                               {left(v_sign()), right(v_sign())},
                               {"Left (Mode): CTRL", "Right (Pointer): V-Sign (Paste)"},
                               2},
                      ScanCase{"a_mode_hand_without_a_pose_is_mode_active_and_does_not_glow",
                               true,
                               {left(relaxed())},
                               {"Left (Mode): Mode Active"},
                               0},
                      ScanCase{"a_pointer_hand_without_a_pose_is_a_normal_pointer",
                               true,
                               {right(relaxed())},
                               {"Right (Pointer): Normal Pointer"},
                               1},
                      ScanCase{"a_pointing_left_hand_takes_the_pointer_role_at_once",
                               true,
                               {left(pointing()), right(alt_l())},
                               {"Left (Pointer): Pointer", "Right (Mode): ALT"},
                               2},
                      ScanCase{"one_hand_mode_a_left_hand_is_unknown",
                               false,
                               {left(relaxed())},
                               {"Left (Unknown): None"},
                               0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TrainingChecklist, TicksTheNamesItHasOnly) {
    TrainingRig rig;
    rig.training.scan({left(relaxed()), right(pointing())}, true);
    ASSERT_EQ(rig.training.completed().size(), 1u);
    EXPECT_EQ(rig.training.completed()[0].first, "Mode Active");  // "Pointer" is no entry
    // A later scan adds to what is completed and does not replace it, so the new name comes
    // second.
    rig.training.scan({right(relaxed())}, true);
    EXPECT_EQ(rig.training.completed().size(), 2u);
    EXPECT_EQ(rig.training.completed()[1].first, "Normal Pointer");
}

// A switched-off gesture's pose is named but neither ticked nor glowing; the
// same pose as a modifier of the other hand still is, while that is on.
TEST(TrainingChecklist, SwitchedOffGesturesAreNotTicked) {
    TrainingRig rig;
    // Switched off after the rig is built: training follows the context's bindings as they are at
    // the scan.
    rig.ctx.bindings.set_on(GestureId::paste, false);
    rig.training.scan({right(v_sign())}, true);
    EXPECT_EQ(rig.training.lines(), (Lines{"Right (Pointer): V-Sign (Paste)"}));
    EXPECT_TRUE(rig.training.completed().empty());
    EXPECT_TRUE(rig.host.glows.empty());
    // The same V sign on the left hand is CTRL, which does not depend on the paste gesture. The
    // relaxed right hand adds the second entry.
    rig.training.scan({left(v_sign()), right(relaxed())}, true);
    ASSERT_EQ(rig.training.completed().size(), 2u);
    EXPECT_EQ(rig.training.completed()[0].first, "CTRL");
    // Every pose the gesture table gives a checklist entry is a built-in entry.
    const auto& builtin = builtin_checklist();
    // A pose missing from the built-in list could be performed but never ticked, so this loop
    // catches a gesture added to the table alone.
    for (const auto& g : gesture_table())
        for (const PoseId pose : g.poses) {
            const std::string_view name = pose_info(pose).name;
            EXPECT_NE(std::find(builtin.begin(), builtin.end(), name), builtin.end()) << name;
        }
}

TEST(TrainingChecklist, BuiltInUnlessTheFileHoldsAListOfNames) {
    struct Row {
        const char* file;  // nullptr: no file
        bool builtin;      // the built-in checklist, or the file's two names
        bool failure;
    };
    // A missing file and an empty list fall back without an error. Broken JSON, an object and a
    // list of numbers fall back too, but count as failures.
    const Row rows[] = {
        {nullptr, true, false},
        {"[]", true, false},
        {"[\"Fist\", \"Open Palm\"]", false, false},
        {"[\"Fist\", ", true, true},
        {"{\"Fist\": 1}", true, true},
        {"[1, 2]", true, true},
    };
    for (const auto& row : rows) {
        TempDir dir;
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the rig looks for it.
        if (row.file) std::ofstream(dir / "training_gestures.json") << row.file;
        TrainingRig rig(dir.path());
        const std::vector<std::string> expected =
            row.builtin ? builtin_checklist() : std::vector<std::string>{"Fist", "Open Palm"};
        EXPECT_EQ(rig.training.checklist(), expected) << (row.file ? row.file : "none");
        const auto messages = rig.host.messages();
        // Guards the calls to back() and front() below, which are undefined on an empty vector.
        // Only a usable list may leave no message, and each failure row is also a built-in row.
        ASSERT_FALSE(messages.empty() && row.builtin);
        if (row.builtin) {
            EXPECT_EQ(messages.back(), "Using hardcoded fallback for training_checklist.");
        }
        EXPECT_EQ(rig.errors.size(), row.failure ? 1u : 0u);
        if (row.failure) {
            EXPECT_EQ(messages.front().rfind("Failed to load training checklist: ", 0), 0u);
        }
    }
}

// Practising the dwell click: while it is on, the built-in checklist has it
// after the left click, and a pointing fingertip that moved and then rests
// within the radius for the time ticks it once, its line and glow saying so;
// held on, it ticks no more until it has moved. A hand lost breaks the rest.
// Switched off, the entry goes and a rest ticks nothing.
TEST(TrainingChecklist, TheDwellClickIsPractisedWhileItIsOn) {
    TrainingRig rig;
    // The return type is spelled out to hand back a reference. With a copy for each call, the
    // begin() and end() given to std::find below would belong to different vectors.
    const auto& list = [&]() -> const std::vector<std::string>& {
        return rig.training.checklist();
    };
    const auto at = [](double x) { return HandEntry{false, pointing().at(x, 300).build()}; };
    const auto ticked = [&] {
        for (const auto& [name, when] : rig.training.completed())
            if (name == "Dwell Click") return true;
        return false;
    };
    // Frames 0.1 s apart; `until_ticked`: up to the frame that ticks.
    const auto rest_at = [&](double x, double seconds, bool until_ticked = false) {
        for (double t = 0; t < seconds; t += 0.1) {
            rig.clock.advance(0.1);
            rig.training.scan({at(x)}, true);
            if (until_ticked && ticked()) return;
        }
    };
    ASSERT_EQ(list(), builtin_checklist());
    rig.training.set_dwell(TrainingMode::Dwell{.seconds = 1.0, .radius = 4.0});
    ASSERT_EQ(list().size(), builtin_checklist().size() + 1);
    const auto left_click = std::find(list().begin(), list().end(), "Left Click (Hold)");
    ASSERT_NE(left_click, list().end());
    EXPECT_EQ(*(left_click + 1), "Dwell Click");

    rest_at(400, 2.0);
    EXPECT_FALSE(ticked()) << "a hand that came into view at rest has not moved yet";
    // 20 away from the last place, well beyond the radius of 4, so this counts as a move and
    // starts a rest, but one that stays under 1.0 s.
    rest_at(420, 0.8);
    EXPECT_FALSE(ticked()) << "not yet a second";
    rig.training.on_no_hands_pass();
    rest_at(420, 2.0);
    EXPECT_FALSE(ticked()) << "back after a lost hand: it must move first";
    // Cleared so that a glow found below can only come from the rest that follows.
    rig.host.glows.clear();
    // Stops on the ticking frame because lines() tells of the latest scan; one more frame could
    // replace the dwell line.
    rest_at(440, 1.3, true);
    ASSERT_TRUE(ticked());
    EXPECT_EQ(rig.training.lines(), (Lines{"Right (Pointer): Dwell Click"}));
    EXPECT_FALSE(rig.host.glows.empty());
    // From here on the entry stays completed, so ticked() can no longer tell a second tick from
    // the first; the time of completion can.
    const double first = rig.training.completed().back().second;
    // Moving by 1 stays inside the radius of 4, so this is still the same rest, even after 3 s.
    // The 29 to the next place is a real move and allows another tick.
    rest_at(441, 3.0);
    EXPECT_EQ(rig.training.completed().back().second, first) << "held on: once";
    rest_at(470, 1.2);
    EXPECT_GT(rig.training.completed().back().second, first) << "moved, rested again";

    TrainingRig off;
    // Switched on first, so that the test covers removing the entry again and not just never
    // having had it.
    off.training.set_dwell(TrainingMode::Dwell{});
    off.training.set_dwell(std::nullopt);
    EXPECT_EQ(off.training.checklist(), builtin_checklist());
    // Two places 40 apart with 20 frames at each: the move and the rest that the practice looks
    // for.
    for (const double x : {400.0, 440.0})
        for (int i = 0; i < 20; ++i) {
            off.training.scan({at(x)}, true);
            off.clock.advance(0.1);
        }
    for (const auto& [name, when] : off.training.completed()) EXPECT_NE(name, "Dwell Click");
}

TEST(TrainingProgressFile, ExactOneLineText) {
    EXPECT_EQ(training_progress_text({}), "{}");
    EXPECT_EQ(training_progress_text({{"Fist", 1767225600.5}, {"Caf\xc3\xa9", 0.1}}),
              "{\"Fist\": 1767225600.5, \"Caf\\u00e9\": 0.1}");
    EXPECT_EQ(training_progress_text({{"A", 1767225600.0}}), "{\"A\": 1767225600.0}");
}

// The data folder (an installed program's, under the user's home) is made by
// the first save.
TEST(TrainingProgressFile, ARepeatedCompletionKeepsItsPlaceAndSurvivesARestart) {
    TempDir scratch;
    const auto dir = scratch.path() / "data/kelmtor";
    {
        TrainingRig rig(dir);
        rig.training.scan({right(v_sign())}, true);
        rig.clock.advance(1.25);
        rig.training.scan({right(open_palm())}, true);
        rig.clock.advance(1.25);
        // The V sign again, 2.5 s after the first: its time is replaced, but it stays ahead of the
        // palm completed at 1.25 s.
        rig.training.scan({right(v_sign())}, true);
        ASSERT_TRUE(rig.training.save_training_progress());
    }
    // A new fake clock starts at the same wall time as the rig's did, so this is the moment of the
    // first scan.
    const double t0 = FakeClock().wall_seconds();
    EXPECT_EQ(read_text(dir / "training_progress.json"),
              training_progress_text({{"V-Sign (Paste)", t0 + 2.5}, {"Open Palm", t0 + 1.25}}));
    // A second rig on the same folder has only the file to go by, so order and times must both
    // come back from it.
    TrainingRig again(dir);
    ASSERT_EQ(again.training.completed().size(), 2u);
    EXPECT_EQ(again.training.completed()[0].first, "V-Sign (Paste)");
    EXPECT_EQ(again.training.completed()[0].second, t0 + 2.5);
}

// A progress file that cannot be used leaves an empty progress, one error line,
// and the user's file as it was until a gesture of this run is completed.
TEST(TrainingProgressFile, AnUnusableFileIsKeptUntilSomethingIsCompleted) {
    // Three ways to be unusable: cut-off JSON, a list where an object is needed, and a time that
    // is not a number.
    for (const char* content : {"{\"Fist\": ", "[1, 2]", "{\"Fist\": \"yesterday\"}"}) {
        TempDir dir;
        std::ofstream(dir / "training_progress.json") << content;
        TrainingRig rig(dir.path());
        EXPECT_TRUE(rig.training.completed().empty());
        ASSERT_EQ(rig.errors.size(), 1u) << content;
        EXPECT_EQ(rig.errors[0].rfind("Failed to load training progress: ", 0), 0u);
        // With nothing completed the save refuses and returns false; writing the empty progress
        // would wipe out the user's file.
        EXPECT_FALSE(rig.training.save_training_progress());
        EXPECT_EQ(read_text(dir / "training_progress.json"), content);
        // One completed gesture lifts the refusal, and the next save replaces the old content as a
        // whole.
        rig.training.scan({right(open_palm())}, true);
        EXPECT_TRUE(rig.training.save_training_progress());
        EXPECT_EQ(read_text(dir / "training_progress.json").rfind("{\"Open Palm\": ", 0), 0u);
    }
}

TEST(TrainingProgressFile, ResetWritesAnEmptyObjectAtOnce) {
    TempDir dir;
    TrainingRig rig(dir.path());
    rig.training.scan({right(fist())}, true);
    // No save is called in this test, so the reset itself has to write the file, as an empty
    // object rather than by deleting it.
    rig.training.reset_training_state();
    EXPECT_EQ(read_text(dir / "training_progress.json"), "{}");
    EXPECT_EQ(rig.host.messages().back(), "Training progress reset.");
}

}  // namespace
}  // namespace kelmtor
