/*
 * Checks how ConfigManager turns configfile.ini into the settings in force and writes changes back
 * to it. A typical test prepares a file in a TempDir, or leaves it out, and constructs the
 * manager, which loads or creates it; then it compares values(), the raw file text and the
 * messages caught by an Errors sink. The raw text counts as much as the values, since loading must
 * leave an existing file untouched and saving must keep what the user wrote. Later tests cover
 * links, refused values and files that cannot be replaced, where a change may hold for the run
 * without reaching the disk. FakeHardware fixes the machine's figures, so the default frame rate
 * does not depend on where the tests run.
 */
#include "core/config_manager.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <optional>
#include <system_error>
#include <thread>

#include "core/paths.h"
#include "support/temp_dir.h"

namespace kelmtor {
namespace {

namespace fs = std::filesystem;
using test::read_text;
using test::TempDir;
using test::write_text;

// Answers with fixed figures in place of the real machine's. An empty optional plays a reading
// that failed, which is not the same as a reading of zero.
class FakeHardware : public HardwareInfo {
  public:
    FakeHardware(std::optional<int> cpus, std::optional<double> gigabytes)
        : cpus_(cpus), gigabytes_(gigabytes) {}
    std::optional<int> logical_processors() const override { return cpus_; }
    std::optional<std::uint64_t> physical_memory_bytes() const override {
        if (!gigabytes_) return std::nullopt;
        // Scales by 2^30 bytes, so fractions work too: 7.5 becomes 8053063680 bytes.
        return static_cast<std::uint64_t>(*gigabytes_ * 1073741824.0);
    }

  private:
    std::optional<int> cpus_;
    std::optional<double> gigabytes_;
};

// Shared by the tests and never changed. It lives at namespace scope, so it outlasts each manager
// that is given it.
const FakeHardware kLaptop{4, 16.0};  // gives "15"

// The path in force ends with a separator, so expected paths need one as well. The cast is there
// because preferred_separator is a wide character on some platforms.
std::string sep() {
    return std::string(1, static_cast<char>(fs::path::preferred_separator));
}

// Collects the messages a manager reports. The sink captures this object's address, so an Errors
// must be declared before its manager, to be destroyed after it, and must not be moved while the
// manager lives.
struct Errors {
    std::vector<std::string> lines;
    ConfigManager::ErrorSink sink() {
        return [this](const std::string& m) { lines.push_back(m); };
    }
};

TEST(ConfigManager, FirstRunWritesEveryKeyInOrderAndCreatesTheFolder) {
    TempDir dir;
    Errors errors;
    ConfigManager config(dir.path(), kLaptop, errors.sink());
    const std::string shots = utf8_from_path(dir.path() / "Screenshots") + sep();
    // Comparing the whole text fixes the order of the keys, the spacing and the way numbers are
    // written, such as 1 and not 1.0. The target_fps of 15 comes from kLaptop, so another machine
    // would give another text.
    EXPECT_EQ(read_text(dir / "configfile.ini"),
              "[screenshots]\nfolder = Screenshots\npath = " + shots +
                  "\n\n"
                  "[user_info]\nadmin = kelmtor-user\n\n"
                  "[settings]\nopacity = 65\nbg_video = 0\ntracking = 1\nshow_buttons = 1\n"
                  "window_size = medium\ncamera_channel = 0\nshow_splash = 1\nalways_on_top = 1\n"
                  "show_overlay = 1\ntwo_hand_mode = 1\nshow_console = 0\ntraining_mode = 0\n"
                  "show_shortcuts_on_focus = 1\ntrackpad_margin_x = 0.25\n"
                  "trackpad_margin_top = 0.15\ntrackpad_margin_bottom = 0.35\ntarget_fps = 15\n"
                  "model_complexity = 1\npointer_screen = window\nstart_at_login = 0\n"
                  "input_backend = auto\npointer_filter = adaptive\nprecision_aid = 0.6\n"
                  "dwell_click = 0\ndwell_seconds = 1\ndwell_radius = 12\n"
                  "pause_for_real_input = 1\npause_seconds = 1\ngesture_steady_time = 0.25\n"
                  "gesture_steady_speed = 1\ngesture_min_hand_size = 0.06\n"
                  "gesture_max_hand_size = 0.6\ngesture_tap_after_pointing = 0.5\n"
                  "gesture_whole_hand = 1\n\n");
    EXPECT_TRUE(fs::is_directory(dir / "Screenshots"));
    const auto v = config.values();
    EXPECT_EQ(v->path, shots);
    EXPECT_EQ(v->default_opacity, 65);
    EXPECT_EQ(v->default_target_fps, 15);
    EXPECT_TRUE(errors.lines.empty());
}

// One file text and the fields it should load as. The frame rate has no column because the rows
// give none in their files and all expect the 15 of kLaptop.
struct LoadCase {
    const char* name;
    const char* file;
    const char* folder;  // expected screenshot folder setting
    double opacity;
    const char* window_size;
    bool tracking;
    double margin_x;
    bool reports_error;
};

class ConfigLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(ConfigLoad, GivesTheFieldsOfTheFile) {
    const auto& c = GetParam();
    TempDir dir;
    write_text(dir / "configfile.ini", c.file);
    const std::string before = read_text(dir / "configfile.ini");
    Errors errors;
    ConfigManager config(dir.path(), kLaptop, errors.sink());
    const auto v = config.values();
    EXPECT_EQ(v->folder, c.folder);
    // The path is worked out from the folder setting and the settings folder: "Shots" gives the
    // TempDir, then Shots, then a separator. The conversions keep names beyond ASCII intact.
    EXPECT_EQ(v->path, utf8_from_path(dir.path() / path_from_utf8(c.folder)) + sep());
    EXPECT_EQ(v->default_opacity, c.opacity);
    EXPECT_EQ(v->default_window_size, c.window_size);
    EXPECT_EQ(v->default_tracking, c.tracking);
    EXPECT_EQ(v->default_trackpad_margin_x, c.margin_x);
    EXPECT_EQ(v->default_target_fps, 15);  // from the hardware where the file has none
    EXPECT_EQ(!errors.lines.empty(), c.reports_error);
    EXPECT_EQ(read_text(dir / "configfile.ini"), before) << "nothing is written back on load";
    EXPECT_TRUE(fs::is_directory(path_from_utf8(v->path)));
}

// The opacity column shows which fallback applies. Without a [settings] section it is the
// first-run 65; with the section but no opacity, transparent = 1 gives 50, and transparent = 0 or
// no such key gives 100. An opacity in the file wins over transparent. A window_size of large
// still loads as medium, and only the garbage row reports an error.
INSTANTIATE_TEST_SUITE_P(
    Files, ConfigLoad,
    ::testing::Values(
        LoadCase{"no_settings_section", "[screenshots]\nfolder = Shots\n", "Shots", 65, "medium",
                 true, 0.25, false},
        LoadCase{"legacy_transparent_on", "[settings]\ntransparent = 1\n", "Screenshots", 50,
                 "medium", true, 0.25, false},
        LoadCase{"legacy_transparent_off", "[settings]\ntransparent = 0\n", "Screenshots", 100,
                 "medium", true, 0.25, false},
        LoadCase{"no_opacity_no_legacy", "[settings]\ntracking = 0\n", "Screenshots", 100, "medium",
                 false, 0.25, false},
        LoadCase{"opacity_wins_over_legacy", "[settings]\ntransparent = 1\nopacity = 80\n",
                 "Screenshots", 80, "medium", true, 0.25, false},
        LoadCase{"window_size_forced", "[settings]\nwindow_size = large\nopacity = 70\n",
                 "Screenshots", 70, "medium", true, 0.25, false},
        LoadCase{"comments_and_colons",
                 "# set by hand\n; old\n[screenshots]\nFolder: Pics\n[settings]\n"
                 "OPACITY : 40\ntrackpad_margin_x: 0.3\n",
                 "Pics", 40, "medium", true, 0.3, false},
        LoadCase{"crlf_line_ends",
                 "[screenshots]\r\nfolder = Caps\r\n\r\n[settings]\r\nopacity = 90\r\n"
                 "tracking = 0\r\n",
                 "Caps", 90, "medium", false, 0.25, false},
        LoadCase{"garbage", "\x01\x02 this is not an ini file\n\xff\xfe\n", "Screenshots", 65,
                 "medium", true, 0.25, true},
        LoadCase{"utf8_folder", "[screenshots]\nfolder = Bildschirmfotos äöü 画面\n",
                 "Bildschirmfotos äöü 画面", 65, "medium", true, 0.25, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Each setting reads as its type: a flag is on for "1" alone (as files of
// every version write it), a number must be one and lie in its range; a text
// that is none falls back without touching the file.
TEST(ConfigManager, SettingsReadAsTheirTypes) {
    TempDir dir;
    write_text(dir / "configfile.ini",
               "[settings]\nbg_video = 1\ntracking = yes\nshow_console = true\nalways_on_top = 0\n"
               "camera_channel = 2.5\nopacity = 72.9\ntrackpad_margin_bottom = 0.3\n"
               "target_fps = 20\npointer_screen = all\n");
    const std::string before = read_text(dir / "configfile.ini");
    Errors errors;
    ConfigManager config(dir.path(), kLaptop, errors.sink());
    const auto v = config.values();
    EXPECT_TRUE(v->default_bg_video);
    // Neither yes nor true is "1", so both flags are off. The single expected message further down
    // shows that this is not reported as an error.
    EXPECT_FALSE(v->default_tracking);
    EXPECT_FALSE(v->default_show_console);
    EXPECT_FALSE(v->default_always_on_top);
    EXPECT_TRUE(v->default_two_hand_mode) << "missing: its fallback";
    EXPECT_EQ(v->default_camera_channel, 0);
    // Loading keeps the fraction; it is saving that cuts it to a whole number.
    EXPECT_EQ(v->default_opacity, 72.9);
    EXPECT_EQ(v->default_trackpad_margin_bottom, 0.3);
    EXPECT_EQ(v->default_target_fps, 20);
    EXPECT_EQ(v->default_pointer_screen, "all");
    // Comparing the full list also proves that the other lines of the file raised no message.
    EXPECT_EQ(errors.lines, std::vector<std::string>{
                                "Config: camera_channel = 2.5 is not a whole number; using 0"});
    EXPECT_EQ(read_text(dir / "configfile.ini"), before);
}

TEST(ConfigManager, AbsoluteFolderIsUsedUnchanged) {
    TempDir dir;
    // A second TempDir puts the target outside the settings folder, so joining the two paths by
    // mistake would show up in the expected path.
    TempDir elsewhere;
    const std::string absolute = utf8_from_path(elsewhere / "shots");
    write_text(dir / "configfile.ini", "[screenshots]\nfolder = " + absolute + "\n");
    ConfigManager config(dir.path(), kLaptop);
    EXPECT_EQ(config.values()->path, absolute + sep());
    EXPECT_TRUE(fs::is_directory(elsewhere / "shots"));
}

// An installed program: the settings folder does not exist before the first
// run and is made then, with the user's umask; a bare screenshot folder lies
// in the pictures folder, which is left alone until the first screenshot.
TEST(ConfigManager, InstalledPlacesAreMadeOnFirstUse) {
    TempDir dir;
    const fs::path settings = dir / "config/kelmtor";
    // The umask belongs to the whole process. 027 takes write from the group and everything from
    // others, so a folder asked for with 0777 comes out as 0750, the permissions checked below.
    const mode_t old_mask = umask(027);
    {
        ConfigManager config(
            settings, kLaptop, {},
            {.base = dir / "Pictures", .first_run_folder = "Kelmtor", .make_at_load = false});
        // Put back as soon as the constructor has made the folder, so a failed assertion further
        // down cannot leave the mask changed for later tests.
        umask(old_mask);
        EXPECT_TRUE(fs::exists(settings / "configfile.ini"));
        EXPECT_EQ(fs::status(settings).permissions() & fs::perms::all,
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
        EXPECT_EQ(config.values()->folder, "Kelmtor");
        EXPECT_EQ(config.values()->path, utf8_from_path(dir / "Pictures/Kelmtor") + sep());
        // With make_at_load off, loading only works out the path; neither the pictures folder nor
        // the one inside it is made.
        EXPECT_FALSE(fs::exists(dir / "Pictures"));
        Settings s;
        s.folder = "Shots";
        ASSERT_TRUE(config.save_config(s).saved());
        EXPECT_EQ(config.values()->path, utf8_from_path(dir / "Pictures/Shots") + sep());
    }
    umask(old_mask);
    // No first_run_folder is given this time. The file exists now, so the folder name must come
    // from it, joined to the same base.
    ConfigManager again(settings, kLaptop, {}, {.base = dir / "Pictures", .make_at_load = false});
    EXPECT_EQ(again.values()->path, utf8_from_path(dir / "Pictures/Shots") + sep());
}

TEST(ConfigManager, SaveKeepsWhatItDoesNotWriteAndDropsPath) {
    TempDir dir;
    write_text(
        dir / "configfile.ini",
        "# my settings, tuned by hand\n"
        "[screenshots]\nfolder = Screenshots\npath = /old/path/\n\n"
        "[user_info]\nadmin = someone\n\n"
        "[settings]\nopacity = 65\n; wider trackpad\ntrackpad_margin_x = 0.3\ntarget_fps = 20\n"
        "model_complexity = 0\nCustom_Key = Grüße 日本\ntransparent = 1\n\n"
        "[plugins]\nzeta = 1\nalpha = 2\n");
    ConfigManager config(dir.path(), kLaptop);
    Settings s;
    s.folder = "Shots";
    // The fraction is cut on saving, not rounded: 72.9 is written as 72, and 72 is then also the
    // value in force.
    s.default_opacity = 72.9;
    s.default_bg_video = true;
    s.default_tracking = false;
    // Saved and in force as large for this run, yet the next load gives medium again, as the
    // second manager below shows.
    s.default_window_size = "large";
    s.default_camera_channel = 2;
    s.default_show_shortcuts_on_focus = false;
    s.default_pointer_screen = "all";
    s.default_start_at_login = true;
    // Keys already in the file are changed where they stand, and those it lacks are added at the
    // end of [settings], before the blank line. Keys this save does not own, such as target_fps,
    // model_complexity and Custom_Key, keep their text, and missing ones of that kind, such as
    // trackpad_margin_top, are not added. The old path line goes away.
    ASSERT_TRUE(config.save_config(s).saved());
    // The user's comments, spelling and order stay; the written keys follow.
    EXPECT_EQ(
        read_text(dir / "configfile.ini"),
        "# my settings, tuned by hand\n"
        "[screenshots]\nfolder = Shots\n\n"
        "[user_info]\nadmin = someone\n\n"
        "[settings]\nopacity = 72\n; wider trackpad\ntrackpad_margin_x = 0.3\ntarget_fps = 20\n"
        "model_complexity = 0\nCustom_Key = Grüße 日本\ntransparent = 1\nbg_video = 1\n"
        "tracking = 0\nshow_buttons = 1\nwindow_size = large\ncamera_channel = 2\n"
        "show_splash = 1\nalways_on_top = 1\nshow_overlay = 1\ntwo_hand_mode = 1\n"
        "show_console = 0\ntraining_mode = 0\nshow_shortcuts_on_focus = 0\npointer_screen = all\n"
        "start_at_login = 1\npointer_filter = adaptive\nprecision_aid = 0.6\ndwell_click = 0\n"
        "dwell_seconds = 1\ndwell_radius = 12\npause_for_real_input = 1\npause_seconds = 1\n\n"
        "[plugins]\nzeta = 1\nalpha = 2\n");
    const auto v = config.values();
    EXPECT_EQ(v->folder, "Shots");
    // Worked out from the new folder; the /old/path/ that stood in the file has no say.
    EXPECT_EQ(v->path, utf8_from_path(dir / "Shots") + sep());
    EXPECT_EQ(v->default_opacity, 72);
    EXPECT_EQ(v->default_window_size, "large");
    EXPECT_EQ(v->default_camera_channel, 2);
    // The test never set this field in s. The value in force stays the 0 from the file, so a plain
    // Settings object cannot reset what saving does not write.
    EXPECT_EQ(v->default_model_complexity, 0);
    EXPECT_EQ(v->default_pointer_screen, "all");
    EXPECT_TRUE(v->default_start_at_login);
    EXPECT_FALSE(fs::exists(dir / "Shots")) << "the new folder is made at the next start";
    // The temporary file used for writing must not be left beside the real one.
    EXPECT_FALSE(fs::exists(dir / "configfile.ini.tmp"));

    // What was saved loads back the same.
    ConfigManager again(dir.path(), kLaptop);
    EXPECT_EQ(again.values()->default_opacity, 72);
    EXPECT_EQ(again.values()->default_window_size, "medium");
    EXPECT_EQ(again.values()->default_pointer_screen, "all");
    // Asked for in lower case and found under Custom_Key: lookup ignores case, although the file
    // keeps the user's spelling.
    EXPECT_EQ(again.document().get("settings", "custom_key"), "Grüße 日本");
}

TEST(ConfigManager, SaveWithoutSettingsSectionWritesACompleteOne) {
    TempDir dir;
    write_text(dir / "configfile.ini", "[screenshots]\nfolder = Shots\n");
    ConfigManager config(dir.path(), kLaptop);
    ASSERT_TRUE(config.save_config(Settings{}).saved());
    const auto doc = config.document();
    // The margin and the frame rate are keys that a save leaves out when [settings] exists. Here
    // the section is new, so they are written too, the rate being the 15 of kLaptop.
    EXPECT_EQ(doc.get("settings", "trackpad_margin_bottom"), "0.35");
    EXPECT_EQ(doc.get("settings", "target_fps"), "15");
    EXPECT_EQ(doc.get("settings", "opacity"), "65");
}

// A write that fails leaves the file as it was; the settings hold for the run,
// the result says why they were not saved, and the error log has one line.
TEST(ConfigManager, FailedWriteHoldsForTheRunAndSaysWhy) {
    TempDir dir;
    Errors errors;
    ConfigManager config(dir.path(), kLaptop, errors.sink());
    const std::string before = read_text(dir / "configfile.ini");
    // A folder under the temporary file's name makes opening it fail for any user, even one whom
    // permissions do not stop.
    fs::create_directory(dir / "configfile.ini.tmp");  // the temporary file cannot be made
    Settings s;
    s.default_opacity = 30;
    const SaveResult result = config.save_config(s);
    // The two answers are separate: in_force says the running program uses the values, saved()
    // says they reached the file. A caller that looks at one alone would misreport this case.
    EXPECT_TRUE(result.in_force);
    EXPECT_FALSE(result.saved());
    EXPECT_EQ(result.problem, "could not write " + utf8_from_path(dir / "configfile.ini") + ": " +
                                  std::make_error_code(std::errc::is_a_directory).message());
    EXPECT_EQ(config.values()->default_opacity, 30);
    EXPECT_EQ(read_text(dir / "configfile.ini"), before);
    ASSERT_EQ(errors.lines.size(), 1u);
    EXPECT_NE(errors.lines[0].find(result.problem), std::string::npos);

    // An opacity that is no number is no setting: nothing changes.
    s.default_opacity = std::nan("");
    EXPECT_FALSE(config.save_config(s).in_force);
    EXPECT_EQ(config.values()->default_opacity, 30);
}

TEST(ConfigManager, UnwritableFolderKeepsFirstRunValues) {
    TempDir dir;
    write_text(dir / "not-a-folder", "x");
    Errors errors;
    // The parent is a plain file, so no folder can be made below it. Construction must still
    // succeed and give usable values, because the errors go to the sink and not to the caller.
    ConfigManager config(dir / "not-a-folder" / "app", kLaptop, errors.sink());
    EXPECT_EQ(config.values()->default_opacity, 65);
    EXPECT_TRUE(config.values()->default_tracking);
    EXPECT_GE(errors.lines.size(), 2u);  // the file and the screenshot folder
    EXPECT_FALSE(config.save_config(Settings{}).saved());
}

TEST(ConfigManager, UnreadableFileGivesFirstRunValues) {
    TempDir dir;
    // Something exists under the file's name but cannot be read as a file. The folder around it is
    // writable, so the screenshot folder can still be made and only one error is expected.
    fs::create_directory(dir / "configfile.ini");
    Errors errors;
    ConfigManager config(dir.path(), kLaptop, errors.sink());
    EXPECT_EQ(config.values()->default_opacity, 65);
    EXPECT_EQ(errors.lines.size(), 1u);
}

TEST(ConfigManager, UpdateTargetFpsAddsTheSettingsSection) {
    TempDir dir;
    write_text(dir / "configfile.ini", "[screenshots]\nfolder = Screenshots\n");
    ConfigManager config(dir.path(), kLaptop);
    ASSERT_TRUE(config.update_target_fps(20));
    EXPECT_EQ(config.values()->default_target_fps, 20);
    // Only the one key is added along with its section, whereas save_config would write a complete
    // section here.
    EXPECT_EQ(read_text(dir / "configfile.ini"),
              "[screenshots]\nfolder = Screenshots\n\n[settings]\ntarget_fps = 20\n\n");
}

TEST(ConfigManager, TheTwoWritersNeverLoseEachOthersChange) {
    TempDir dir;
    ConfigManager config(dir.path(), kLaptop);
    // This thread saves whole Settings objects that never set a frame rate, while the other
    // changes the frame rate alone. If one read the file before the other's write and replaced it
    // afterwards, the other's change would be lost.
    std::thread settings([&] {
        for (int i = 1; i <= 150; ++i) {
            Settings s;
            // Runs within 10 to 99, so the value is valid in each round.
            s.default_opacity = 10 + i % 90;
            s.default_camera_channel = i;
            config.save_config(s);
        }
    });
    std::thread worker([&] {
        // Counts down from 999 to 850. The last value is the smallest, so an older one that came
        // back would be noticed.
        for (int i = 1; i <= 150; ++i) config.update_target_fps(1000 - i);
    });
    settings.join();
    worker.join();
    // The file and the values in force are checked apart, since either could have lost an update
    // on its own.
    const auto doc = IniDocument::parse(read_text(dir / "configfile.ini"));
    EXPECT_EQ(doc.get("settings", "camera_channel"), "150");
    EXPECT_EQ(doc.get("settings", "target_fps"), "850");
    EXPECT_EQ(config.values()->default_camera_channel, 150);
    EXPECT_EQ(config.values()->default_target_fps, 850);
}

// The expected rate is text, as the function returns it in the form the settings file uses.
struct FpsCase {
    std::optional<int> cpus;
    std::optional<double> gigabytes;
    const char* expected;
};

class HardwareFps : public ::testing::TestWithParam<FpsCase> {};

TEST_P(HardwareFps, FollowsProcessorsAndMemory) {
    const auto& c = GetParam();
    EXPECT_EQ(autodetect_hardware_fps(FakeHardware(c.cpus, c.gigabytes)), c.expected);
}

// Both figures matter. Eight processors give 24 with 16 GB but only 15 with 7.5 GB, while twelve
// reach 30 with 8 GB. An unknown processor count gives 15 in spite of 32 GB, and unknown memory
// holds twelve processors at 24.
INSTANTIATE_TEST_SUITE_P(Machines, HardwareFps,
                         ::testing::Values(FpsCase{4, 16.0, "15"}, FpsCase{8, 7.5, "15"},
                                           FpsCase{8, 16.0, "24"}, FpsCase{12, 16.0, "30"},
                                           FpsCase{12, 8.0, "30"}, FpsCase{5, 8.0, "24"},
                                           FpsCase{std::nullopt, 32.0, "15"},  // counts as 4
                                           FpsCase{12, std::nullopt, "24"}));  // failure

}  // namespace
}  // namespace kelmtor

namespace kelmtor {
namespace {

// A settings file kept in a dotfiles folder and linked into place: saving
// writes the target and keeps the link.
TEST(ConfigFileSafety, ASymlinkedFileIsWrittenThroughItsLink) {
    TempDir dir;
    fs::create_directories(dir / "dotfiles");
    write_text(dir / "dotfiles" / "kelmtor.ini", "# mine\n[settings]\nopacity = 80\n");
    fs::create_directories(dir / "app");
    // Replacing a file by renaming another onto it would replace the link itself, so the write has
    // to go to the link's target.
    fs::create_symlink(dir / "dotfiles" / "kelmtor.ini", dir / "app" / "configfile.ini");
    ConfigManager config(dir / "app", kLaptop);
    Settings s;
    s.default_opacity = 40;
    ASSERT_TRUE(config.save_config(s).saved());
    EXPECT_TRUE(fs::is_symlink(dir / "app" / "configfile.ini"));
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // file begins with the text. Keys added after opacity are left unchecked.
    EXPECT_EQ(
        read_text(dir / "dotfiles" / "kelmtor.ini").rfind("# mine\n[settings]\nopacity = 40\n", 0),
        0u);
    // The second way of writing has to follow the link as well.
    ASSERT_TRUE(config.update_target_fps(20));
    EXPECT_TRUE(fs::is_symlink(dir / "app" / "configfile.ini"));
    EXPECT_NE(read_text(dir / "dotfiles" / "kelmtor.ini").find("target_fps = 20"),
              std::string::npos);
}

// A link whose target does not exist yet (a fresh dotfiles folder, a relative
// link, a link to a link): the first run creates the target and saving writes
// it; the links stay links.
TEST(ConfigFileSafety, ADanglingLinkIsWrittenThroughToItsTarget) {
    TempDir dir;
    fs::create_directories(dir / "dotfiles");
    fs::create_directories(dir / "app");
    // A relative target counts from the folder that holds the link, here dotfiles, and not from
    // app or the working directory. The chain runs from app/configfile.ini through
    // dotfiles/current.ini to dotfiles/kelmtor.ini.
    fs::create_symlink("../dotfiles/kelmtor.ini", dir / "dotfiles" / "current.ini");
    fs::create_symlink(dir / "dotfiles" / "current.ini", dir / "app" / "configfile.ini");
    ConfigManager config(dir / "app", kLaptop);
    // The target did not exist before, so the constructor must have created it through both links.
    ASSERT_TRUE(fs::exists(dir / "dotfiles" / "kelmtor.ini"));
    EXPECT_EQ(
        IniDocument::parse(read_text(dir / "dotfiles" / "kelmtor.ini")).get("settings", "opacity"),
        "65");
    Settings s;
    s.default_opacity = 40;
    EXPECT_TRUE(config.save_config(s).saved());
    EXPECT_TRUE(fs::is_symlink(dir / "app" / "configfile.ini"));
    EXPECT_TRUE(fs::is_symlink(dir / "dotfiles" / "current.ini"));
    EXPECT_EQ(
        IniDocument::parse(read_text(dir / "dotfiles" / "kelmtor.ini")).get("settings", "opacity"),
        "40");

    // A target in a folder that does not exist is not made: nothing is saved.
    TempDir other;
    // The link's target lies in a folder that was never made, so following the link leads nowhere
    // that can be written.
    fs::create_symlink(other / "gone" / "kelmtor.ini", other / "configfile.ini");
    Errors errors;
    ConfigManager lost(other.path(), kLaptop, errors.sink());
    EXPECT_FALSE(lost.save_config(s).saved());
    EXPECT_TRUE(fs::is_symlink(other / "configfile.ini"));
    EXPECT_FALSE(fs::exists(other / "gone"));
}

// A read-only file is left alone: the new values hold for the run, one error line.
TEST(ConfigFileSafety, AReadOnlyFileIsLeftAlone) {
    TempDir dir;
    write_text(dir / "configfile.ini", "[settings]\nopacity = 80\n");
    // On POSIX, renaming over a file needs rights on its folder, not on the file, so a write by
    // replacement would succeed here. The manager has to look at the file's own permissions to
    // respect them.
    fs::permissions(dir / "configfile.ini", fs::perms::owner_read | fs::perms::group_read);
    Errors errors;
    ConfigManager config(dir.path(), kLaptop, errors.sink());
    Settings s;
    s.default_opacity = 40;
    const SaveResult result = config.save_config(s);
    EXPECT_TRUE(result.in_force);
    EXPECT_EQ(result.problem, utf8_from_path(dir / "configfile.ini") + " is read-only");
    // The return value tells whether the file was written; the new rate is in force all the same,
    // as checked below.
    EXPECT_FALSE(config.update_target_fps(20));
    EXPECT_EQ(config.values()->default_opacity, 40);
    EXPECT_EQ(config.values()->default_target_fps, 20);
    EXPECT_EQ(read_text(dir / "configfile.ini"), "[settings]\nopacity = 80\n");
    EXPECT_EQ((fs::status(dir / "configfile.ini").permissions() & fs::perms::owner_write),
              fs::perms::none);
    // Two writes were refused, but the reason is reported once only.
    EXPECT_EQ(errors.lines.size(), 1u);
}

// A file that exists but was not read (here: over 1 MB) gives the first-run
// values and is never replaced by them; the error log says so once each.
TEST(ConfigFileSafety, AFileThatWasNotReadIsNeverOverwritten) {
    TempDir dir;
    // The text is valid and sets 80, so the 65 expected below proves that the file was not read at
    // all. The loop stops at the first size above the limit.
    std::string big = "[settings]\nopacity = 80\n";
    while (big.size() <= ConfigManager::kMaxFileSize) big += "; padding padding padding padding\n";
    write_text(dir / "configfile.ini", big);
    Errors errors;
    ConfigManager config(dir.path(), kLaptop, errors.sink());
    EXPECT_EQ(config.values()->default_opacity, 65) << "first-run values";
    EXPECT_EQ(config.save_config(Settings{}).problem,
              utf8_from_path(dir / "configfile.ini") + " is larger than 1 MB and is left as it is");
    // A second refused write adds no message of its own: the two lines counted below are one for
    // loading and one for both writes together.
    EXPECT_FALSE(config.update_target_fps(20));
    EXPECT_EQ(read_text(dir / "configfile.ini"), big);
    EXPECT_EQ(errors.lines.size(), 2u);  // not read; not replaced
}

TEST(ConfigFileSafety, ValuesOutOfRangeGetTheirDefault) {
    TempDir dir;
    // Seven of the eight values are outside what is allowed. trackpad_margin_top = 0.1 is valid
    // and has to survive among its bad neighbours.
    write_text(dir / "configfile.ini",
               "[settings]\nmodel_complexity = 7\ncamera_channel = -2\ntarget_fps = 0\n"
               "opacity = 250\ntrackpad_margin_x = 0.8\ntrackpad_margin_top = 0.1\n"
               "pointer_screen = Everywhere\ninput_backend = libei\n");
    Errors errors;
    ConfigManager config(dir.path(), kLaptop, errors.sink());
    const auto v = config.values();
    EXPECT_EQ(v->default_model_complexity, 1);
    EXPECT_EQ(v->default_camera_channel, 0);
    EXPECT_EQ(v->default_target_fps, 15);
    // The fallback is 100, as for a [settings] section without opacity, and not the first-run 65.
    EXPECT_EQ(v->default_opacity, 100);
    EXPECT_EQ(v->default_trackpad_margin_x, 0.25);
    EXPECT_EQ(v->default_trackpad_margin_top, 0.1);
    EXPECT_EQ(v->default_pointer_screen, "window");
    EXPECT_EQ(v->default_input_backend, "auto");
    // One line each, in the order the file lists the settings.
    ASSERT_EQ(errors.lines.size(), 7u);
    // The order is that of a file written on the first run, not of the text above:
    // model_complexity comes first there but is reported fifth, at index 4.
    EXPECT_EQ(errors.lines[0], "Config: opacity = 250 is out of range; using 100");
    EXPECT_EQ(errors.lines[4], "Config: model_complexity = 7 is out of range; using 1");
    EXPECT_EQ(errors.lines[5], "Config: pointer_screen = Everywhere is out of range; using window");
    EXPECT_EQ(errors.lines[6], "Config: input_backend = libei is out of range; using auto");
}

// A value that is no number is called so, not out of range.
TEST(ConfigFileSafety, ValuesThatAreNoNumbersAreCalledSo) {
    TempDir dir;
    write_text(dir / "configfile.ini",
               "[settings]\nopacity = banana\ncamera_channel = 1.5\ntarget_fps = fast\n");
    Errors errors;
    ConfigManager config(dir.path(), kLaptop, errors.sink());
    EXPECT_EQ(config.values()->default_opacity, 100);
    // The extra parentheses are needed because the preprocessor would otherwise split the macro's
    // arguments at the commas inside the braces.
    EXPECT_EQ(errors.lines, (std::vector<std::string>{
                                "Config: opacity = banana is not a number; using 100",
                                "Config: camera_channel = 1.5 is not a whole number; using 0",
                                "Config: target_fps = fast is not a whole number; using 15"}));
}

// A value with a control character would reach the file raw (a line break
// starts a section or a key of its own when the file is read again): the
// save is refused as a whole, saying which value holds what, and nothing
// changes, in force or in the file.
TEST(ConfigFileSafety, ControlCharactersInAValueAreRefused) {
    // Each row has one bad value and the exact message for it. Line feed and carriage return are
    // both called a line break, a tab has its own name, and others are given by code point. The
    // last row has a good folder and a bad gesture entry, so both arguments of save_config are
    // covered.
    const struct {
        std::string folder;
        GestureEntries gestures;
        std::string problem;
    } rows[] = {
        {"shots\n[gestures]\npaste = alt+f4",
         {},
         "the screenshot folder holds a line break, which no setting may hold"},
        {"shots\r", {}, "the screenshot folder holds a line break, which no setting may hold"},
        {"sh\tots", {}, "the screenshot folder holds a tab, which no setting may hold"},
        {"shots\x1b[2J",
         {},
         "the screenshot folder holds the control character U+001B, which no setting may hold"},
        {"shots\xc2\x85",
         {},  // NEXT LINE, in UTF-8
         "the screenshot folder holds the control character U+0085, which no setting may hold"},
        {"Screenshots",
         {{"paste", "ctrl+v\nundo = alt+f4"}},
         "the gesture entry paste holds a line break, which no setting may hold"},
    };
    for (const auto& row : rows) {
        TempDir dir;
        Errors errors;
        ConfigManager config(dir.path(), kLaptop, errors.sink());
        const std::string before = read_text(dir / "configfile.ini");
        // Starting from the values in force means that only the folder and the opacity can differ.
        Settings s = *config.values();
        s.folder = row.folder;
        // A valid change beside the bad one: that it does not take effect either shows the save is
        // refused as a whole.
        s.default_opacity = 30;
        const SaveResult result = config.save_config(s, row.gestures);
        EXPECT_FALSE(result.in_force) << row.problem;
        EXPECT_EQ(result.problem, row.problem);
        EXPECT_EQ(read_text(dir / "configfile.ini"), before) << row.problem;
        EXPECT_EQ(config.values()->folder, "Screenshots");
        EXPECT_EQ(config.values()->default_opacity, 65);
        EXPECT_EQ(errors.lines, std::vector<std::string>{"Config: not saved, " + row.problem});
    }
    // Text beyond ASCII is no control character.
    TempDir dir;
    ConfigManager config(dir.path(), kLaptop);
    Settings s = *config.values();
    // The bytes 0x80 and 0x94 inside the second character would be control characters if read as
    // code points. The check must therefore decode UTF-8 and not judge single bytes.
    s.folder = "Bildschirmfotos \xc3\xa4\xe2\x80\x94";
    EXPECT_TRUE(config.save_config(s).saved());
}

// A file made unreadable while the program runs is left as it is, and called
// unreadable, not read-only.
TEST(ConfigFileSafety, AFileMadeUnreadableWhileRunningIsCalledSo) {
    // The second mode can be written but not read, so a check for write permission alone would
    // miss it and the file could be replaced without its contents being known.
    for (const auto perms : {fs::perms::none, fs::perms::owner_write}) {
        TempDir dir;
        write_text(dir / "configfile.ini", "[settings]\nopacity = 80\n");
        Errors errors;
        ConfigManager config(dir.path(), kLaptop, errors.sink());
        // Changed only after loading, so the manager holds good values from the file and the
        // trouble first shows when it saves.
        fs::permissions(dir / "configfile.ini", perms);
        Settings s = *config.values();
        s.default_opacity = 40;
        const SaveResult result = config.save_config(s);
        EXPECT_TRUE(result.in_force);
        EXPECT_EQ(result.problem,
                  utf8_from_path(dir / "configfile.ini") + " can no longer be read");
        EXPECT_EQ(config.values()->default_opacity, 40);
        ASSERT_EQ(errors.lines.size(), 1u);
        EXPECT_NE(errors.lines[0].find("can no longer be read, so it is left as it is"),
                  std::string::npos)
            << errors.lines[0];
        // Reading is allowed again so that the test itself can see that the contents did not
        // change.
        fs::permissions(dir / "configfile.ini", fs::perms::owner_read);
        EXPECT_EQ(read_text(dir / "configfile.ini"), "[settings]\nopacity = 80\n");
    }
}

}  // namespace
}  // namespace kelmtor
