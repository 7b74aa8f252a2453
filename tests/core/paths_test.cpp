/*
 * Checks where the program looks for its assets and keeps its settings, logs, data and pictures,
 * depending on how it was put on the disk. Each table row describes a small folder tree;
 * check_places builds it in a scratch folder, passes the program path and a made-up environment to
 * resolve_file_places, and compares the answer with the row. The same helper serves a POSIX and a
 * Windows table, so the two sets of rules differ only in their rows and the System passed. Two
 * plain tests at the end cover the advice for restoring a missing piece and the conversion between
 * UTF-8 text and paths.
 */
#include "core/paths.h"

#include <gtest/gtest.h>

#include <map>

#include "support/temp_dir.h"

namespace kelmtor {
namespace {

namespace fs = std::filesystem;

// One layout on the disk and the places the program takes for it. Paths are
// written with "@" for the scratch folder; HOME is "@/home" unless the case
// sets it. The source tree is "@/src", built in "@/src/build".
struct PlacesCase {
    // Becomes the last part of the test's name, so it has to be unique within its suite and hold
    // nothing but letters, digits and underscores, as GoogleTest demands.
    const char* name;
    // No row creates this file itself, just the folder around it, so resolving has to work from
    // the path alone.
    const char* executable;
    std::vector<const char*> folders;                // made before resolving
    std::map<std::string, std::string> files;        // file -> text
    std::map<std::string, std::string> environment;  // besides HOME
    // The expected results start here. Rows fill the struct by position and the next six members
    // share one type, so two swapped values would still compile; keep the order resources, config,
    // logs, data, pictures, screenshot folder.
    Layout layout;
    const char* resources;
    const char* config;
    const char* logs;
    const char* data;
    const char* pictures;
    // A bare folder name, compared as it stands: "@" is not replaced here.
    const char* screenshot_folder;
};

// Replaces every "@" wherever it stands, not just at the start, so "XDG_PICTURES_DIR=\"@/photos\""
// works inside a file's text too. There is no escape, so a row cannot contain a literal "@". Text
// without one, such as "relative" or "", comes back unchanged.
std::string expand(const std::string& text, const fs::path& root) {
    std::string out;
    for (char c : text) out += c == '@' ? root.string() : std::string(1, c);
    return out;
}

// Builds the tree first and resolves afterwards, because the layout depends on what lies on the
// disk: a configfile.ini beside the program, for example, turns an installed row into a portable
// one.
void check_places(const PlacesCase& c, System system) {
    const test::TempDir dir;
    // The comparison below works on path text, so a temporary folder reached through a symbolic
    // link could otherwise be spelled in two ways. canonical() needs an existing folder, hence the
    // TempDir before it.
    const fs::path root = fs::canonical(dir.path());
    fs::create_directories(root / "home");
    for (const char* folder : c.folders) fs::create_directories(expand(folder, root));
    for (const auto& [file, text] : c.files) {
        // Makes the file's folder as well, so a row need not list it:
        // PortableFolderWithItsSettings has no folders, and "@/package" comes from its settings
        // file.
        fs::create_directories(fs::path(expand(file, root)).parent_path());
        test::write_text(expand(file, root), expand(text, root));
    }
    std::map<std::string, std::string> env{{"HOME", (root / "home").string()}};
    // Assigning by key lets a row replace the HOME set above; insert() would keep the old value.
    for (const auto& [name, value] : c.environment) env[name] = expand(value, root);
    // Stands in for the process environment, so the variables of the machine running the tests do
    // not reach the lookup through it. An unset name gives nullopt and a variable set to nothing
    // gives an empty string; the row with an empty XDG_STATE_HOME relies on that difference. It
    // refers to env, which must outlive it.
    const EnvironmentReader reader = [&env](const std::string& name) -> std::optional<std::string> {
        const auto it = env.find(name);
        if (it == env.end()) return std::nullopt;
        return it->second;
    };

    // The source and build folders are passed for each row, even where they do not exist on the
    // disk. Only BuildTree has its program inside "@/src/build"; SiblingOfTheBuildFolder shows
    // that comparing the paths as plain text prefixes would be wrong, since
    // "@/src/build-installed" starts with the same characters.
    const FilePlaces p = resolve_file_places(expand(c.executable, root), root / "src",
                                             root / "src/build", reader, system);
    // Normalizing removes "." parts and doubled separators but keeps a trailing slash, and
    // "@/home/" does not equal "@/home". PicturesFolderIsTheHome therefore also requires that the
    // slash of "$HOME/" is dropped.
    const auto same = [&](const fs::path& got, const char* want) {
        EXPECT_EQ(got.lexically_normal(), fs::path(expand(want, root)).lexically_normal());
    };
    // EXPECT rather than ASSERT, so a wrong layout still shows which folders went wrong with it.
    EXPECT_EQ(p.layout, c.layout);
    same(p.resource_dir, c.resources);
    same(p.config_dir, c.config);
    same(p.log_dir, c.logs);
    same(p.data_dir, c.data);
    same(p.pictures_dir, c.pictures);
    EXPECT_EQ(p.screenshot_folder, c.screenshot_folder);
    // Derived from the layout instead of a column of its own: true for the build tree and a
    // portable folder, false once installed.
    EXPECT_EQ(p.make_screenshot_folder_at_start, c.layout != Layout::installed);
}

// GoogleTest ties a table to a fixture class, so each system has its own class and its rows run
// under that system alone.
class FilePlacesTable : public ::testing::TestWithParam<PlacesCase> {};

TEST_P(FilePlacesTable, EachKindOfFileGoesToItsPlace) {
    check_places(GetParam(), System::posix);
}

// The same rule on Windows: the user's folders come as APPDATA, LOCALAPPDATA
// and USERPROFILE (the running program takes them from Windows' known folders).
class WindowsFilePlacesTable : public ::testing::TestWithParam<PlacesCase> {};

TEST_P(WindowsFilePlacesTable, EachKindOfFileGoesToItsPlace) {
    check_places(GetParam(), System::windows);
}

// Program and assets share the prefix "@/usr": bin/kelmtor beside share/kelmtor. The installed
// rows create both folders, so changing one constant means changing the other.
const char* kInstalled = "@/usr/bin/kelmtor";
const char* kShare = "@/usr/share/kelmtor";

// In InstalledWithXdgVariables the pictures setting is read from "@/cfg/user-dirs.dirs", as
// XDG_CONFIG_HOME moves that file too, and "$HOME/Bilder" becomes "@/home/Bilder". Without a
// usable entry the result is "@/home/Pictures".
INSTANTIATE_TEST_SUITE_P(
    Layouts, FilePlacesTable,
    ::testing::Values(
        PlacesCase{"BuildTree",
                   "@/src/build/bin/kelmtor",
                   {"@/src/build/bin"},
                   {},
                   {},
                   Layout::build_tree,
                   "@/src",
                   "@/src",
                   "@/src",
                   "@/src",
                   "@/src",
                   "Screenshots"},
        PlacesCase{"PortableFolder",
                   "@/package/kelmtor",
                   {"@/package"},
                   {},
                   {},
                   Layout::portable,
                   "@/package",
                   "@/package",
                   "@/package",
                   "@/package",
                   "@/package",
                   "Screenshots"},
        PlacesCase{"PortableFolderWithItsSettings",
                   "@/package/kelmtor",
                   {},
                   {{"@/package/configfile.ini", "[settings]\n"}},
                   {},
                   Layout::portable,
                   "@/package",
                   "@/package",
                   "@/package",
                   "@/package",
                   "@/package",
                   "Screenshots"},
        // A folder named like the build folder is not the build tree.
        PlacesCase{"SiblingOfTheBuildFolder",
                   "@/src/build-installed/kelmtor",
                   {"@/src/build-installed"},
                   {},
                   {},
                   Layout::portable,
                   "@/src/build-installed",
                   "@/src/build-installed",
                   "@/src/build-installed",
                   "@/src/build-installed",
                   "@/src/build-installed",
                   "Screenshots"},
        PlacesCase{"InstalledWithoutXdgVariables",
                   kInstalled,
                   {"@/usr/bin", kShare},
                   {},
                   {},
                   Layout::installed,
                   kShare,
                   "@/home/.config/kelmtor",
                   "@/home/.local/state/kelmtor",
                   "@/home/.local/share/kelmtor",
                   "@/home/Pictures",
                   "Kelmtor"},
        PlacesCase{"InstalledWithXdgVariables",
                   kInstalled,
                   {"@/usr/bin", kShare},
                   {{"@/cfg/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"}},
                   {{"XDG_CONFIG_HOME", "@/cfg"},
                    {"XDG_STATE_HOME", "@/state"},
                    {"XDG_DATA_HOME", "@/data"}},
                   Layout::installed,
                   kShare,
                   "@/cfg/kelmtor",
                   "@/state/kelmtor",
                   "@/data/kelmtor",
                   "@/home/Bilder",
                   "Kelmtor"},
        // Relative and empty values are invalid and fall back to the defaults.
        PlacesCase{"InstalledWithInvalidXdgVariables",
                   kInstalled,
                   {"@/usr/bin", kShare},
                   {},
                   {{"XDG_CONFIG_HOME", "cfg"}, {"XDG_STATE_HOME", ""}, {"XDG_DATA_HOME", "./d"}},
                   Layout::installed,
                   kShare,
                   "@/home/.config/kelmtor",
                   "@/home/.local/state/kelmtor",
                   "@/home/.local/share/kelmtor",
                   "@/home/Pictures",
                   "Kelmtor"},
        // The user's pictures folder: absolute, commented out, the home itself.
        PlacesCase{"PicturesFolderGivenAbsolute",
                   kInstalled,
                   {"@/usr/bin", kShare},
                   {{"@/home/.config/user-dirs.dirs",
                     "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                     "XDG_PICTURES_DIR=\"@/photos/my \\\"shots\\\"\"\n"}},
                   {},
                   Layout::installed,
                   kShare,
                   "@/home/.config/kelmtor",
                   "@/home/.local/state/kelmtor",
                   "@/home/.local/share/kelmtor",
                   "@/photos/my \"shots\"",
                   "Kelmtor"},
        PlacesCase{"PicturesFolderCommentedOut",
                   kInstalled,
                   {"@/usr/bin", kShare},
                   {{"@/home/.config/user-dirs.dirs", "#XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"}},
                   {},
                   Layout::installed,
                   kShare,
                   "@/home/.config/kelmtor",
                   "@/home/.local/state/kelmtor",
                   "@/home/.local/share/kelmtor",
                   "@/home/Pictures",
                   "Kelmtor"},
        PlacesCase{"PicturesFolderIsTheHome",
                   kInstalled,
                   {"@/usr/bin", kShare},
                   {{"@/home/.config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/\"\n"}},
                   {},
                   Layout::installed,
                   kShare,
                   "@/home/.config/kelmtor",
                   "@/home/.local/state/kelmtor",
                   "@/home/.local/share/kelmtor",
                   "@/home",
                   "Kelmtor"},
        // Settings beside an installed-looking program keep it portable (an
        // older `cmake --install` kept them there); the assets stay in share.
        PlacesCase{"InstalledTreeWithSettingsBesideTheProgram",
                   kInstalled,
                   {kShare},
                   {{"@/usr/bin/configfile.ini", "[settings]\n"}},
                   {{"XDG_CONFIG_HOME", "@/cfg"}},
                   Layout::portable,
                   kShare,
                   "@/usr/bin",
                   "@/usr/bin",
                   "@/usr/bin",
                   "@/usr/bin",
                   "Screenshots"}),
    [](const auto& info) { return std::string(info.param.name); });

const char* kSetupFolder = "@/Local/Programs/Kelmtor";
const char* kSetupProgram = "@/Local/Programs/Kelmtor/kelmtor.exe";
// When installed, settings and data are expected under APPDATA, logs under LOCALAPPDATA and
// pictures under USERPROFILE. The three values differ so that a mixed-up variable shows.
const std::map<std::string, std::string> kWindowsUser{
    {"APPDATA", "@/Roaming"}, {"LOCALAPPDATA", "@/Local"}, {"USERPROFILE", "@/home"}};

// Here installed.ini beside the program marks an installation, and configfile.ini outweighs it. In
// InstalledBySetupWithoutFolderVariables, APPDATA is relative and LOCALAPPDATA unset, so both are
// rebuilt from USERPROFILE, as in "@/profile/AppData/Roaming/Kelmtor"; HOME is still "@/home"
// there and must not be picked up.
INSTANTIATE_TEST_SUITE_P(
    Layouts, WindowsFilePlacesTable,
    ::testing::Values(
        PlacesCase{"Unzipped",
                   "@/Downloads/kelmtor-windows-x64/kelmtor.exe",
                   {"@/Downloads/kelmtor-windows-x64"},
                   {},
                   kWindowsUser,
                   Layout::portable,
                   "@/Downloads/kelmtor-windows-x64",
                   "@/Downloads/kelmtor-windows-x64",
                   "@/Downloads/kelmtor-windows-x64",
                   "@/Downloads/kelmtor-windows-x64",
                   "@/Downloads/kelmtor-windows-x64",
                   "Screenshots"},
        // A share folder above it does not make a Windows program installed.
        PlacesCase{"UnzippedBesideAShareFolder",
                   "@/tools/bin/kelmtor.exe",
                   {"@/tools/bin", "@/tools/share/kelmtor"},
                   {},
                   kWindowsUser,
                   Layout::portable,
                   "@/tools/bin",
                   "@/tools/bin",
                   "@/tools/bin",
                   "@/tools/bin",
                   "@/tools/bin",
                   "Screenshots"},
        PlacesCase{"InstalledBySetup",
                   kSetupProgram,
                   {kSetupFolder},
                   {{"@/Local/Programs/Kelmtor/installed.ini", "; by setup\n"}},
                   kWindowsUser,
                   Layout::installed,
                   kSetupFolder,
                   "@/Roaming/Kelmtor",
                   "@/Local/Kelmtor",
                   "@/Roaming/Kelmtor",
                   "@/home/Pictures",
                   "Kelmtor"},
        // Without the variables: the default folders of the user's profile.
        PlacesCase{"InstalledBySetupWithoutFolderVariables",
                   kSetupProgram,
                   {kSetupFolder},
                   {{"@/Local/Programs/Kelmtor/installed.ini", "; by setup\n"}},
                   {{"USERPROFILE", "@/profile"}, {"APPDATA", "relative"}},
                   Layout::installed,
                   kSetupFolder,
                   "@/profile/AppData/Roaming/Kelmtor",
                   "@/profile/AppData/Local/Kelmtor",
                   "@/profile/AppData/Roaming/Kelmtor",
                   "@/profile/Pictures",
                   "Kelmtor"},
        // Settings beside an installed program keep it portable, as on Linux.
        PlacesCase{"InstalledBySetupWithSettingsBesideTheProgram",
                   kSetupProgram,
                   {kSetupFolder},
                   {{"@/Local/Programs/Kelmtor/installed.ini", "; by setup\n"},
                    {"@/Local/Programs/Kelmtor/configfile.ini", "[settings]\n"}},
                   kWindowsUser,
                   Layout::portable,
                   kSetupFolder,
                   kSetupFolder,
                   kSetupFolder,
                   kSetupFolder,
                   kSetupFolder,
                   "Screenshots"}),
    [](const auto& info) { return std::string(info.param.name); });

// Two messages are pinned word for word, the others by what they must or must not contain. The
// setup script belongs to the source tree, so users of an installed or portable copy must not be
// sent to it.
TEST(HowToRestore, NamesWhatThisLayoutsUserCanDo) {
    EXPECT_EQ(how_to_restore(Layout::build_tree, "it"),
              "run \"bash scripts/setup.sh\" to fetch it");
    EXPECT_EQ(how_to_restore(Layout::installed, "it").find("scripts/setup.sh"), std::string::npos);
    EXPECT_NE(how_to_restore(Layout::installed, "it").find("apt install --reinstall kelmtor"),
              std::string::npos);
    EXPECT_EQ(how_to_restore(Layout::portable, "it").find("scripts/setup.sh"), std::string::npos);
    EXPECT_EQ(how_to_restore(Layout::installed, "it", System::windows),
              "run Kelmtor's setup (kelmtor-setup-x64.exe) again to restore it");
}

// On Windows a path built from a plain narrow string goes through the active code page, which may
// lack some of these characters, hence the mix of umlauts and CJK.
TEST(Paths, Utf8RoundTrip) {
    const std::string name = "Bildschirmfotos äöü 画面";
    EXPECT_EQ(utf8_from_path(path_from_utf8(name)), name);
}

}  // namespace
}  // namespace kelmtor
