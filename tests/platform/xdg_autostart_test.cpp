// The XDG autostart entry: written, read back and removed in a scratch
// folder; its Exec value runs the program whatever its path holds.
#include "platform/xdg_autostart.h"

#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace kelmtor {
namespace {

namespace fs = std::filesystem;
using test::read_text;
using test::TempDir;
using test::write_text;

struct ExecCase {
    const char* name;
    const char* program;
    const char* exec;  // the Exec value as it stands in the file
};

class AutostartExec : public ::testing::TestWithParam<ExecCase> {};

// The value as the entry holds it, and an entry that desktop-file-validate
// accepts.
TEST_P(AutostartExec, QuotesAndEscapesTheProgramPath) {
    const ExecCase& c = GetParam();
    EXPECT_EQ(XdgAutostart::exec_value(c.program), c.exec);
    TempDir dir;
    XdgAutostart entry(dir.path(), c.program);
    std::string error;
    ASSERT_TRUE(entry.set_enabled(true, error)) << error;
    EXPECT_NE(read_text(entry.file()).find(std::string("\nExec=") + c.exec + "\n"),
              std::string::npos);
    int status = -1;
    {
        test::ChildProcess validate(
            {"/usr/bin/desktop-file-validate", entry.file().string()},
            {.output = dir / "validate.txt", .with_errors = true, .cwd = {}, .env = {}});
        status = validate.wait_exit(30);
    }
    EXPECT_EQ(status, 0) << read_text(dir / "validate.txt");
}

INSTANTIATE_TEST_SUITE_P(
    Paths, AutostartExec,
    ::testing::Values(ExecCase{"Plain", "/usr/bin/kelmtor", R"("/usr/bin/kelmtor")"},
                      ExecCase{"Blanks", "/home/a b/Kelmtor App/kelmtor",
                               R"("/home/a b/Kelmtor App/kelmtor")"},
                      // Inside the quotes " ` $ \ take a backslash, which the
                      // value then doubles; % is doubled for the field codes.
                      ExecCase{"Reserved", "/opt/$x/\"q\"/`b`/c\\d/100%/kelmtor",
                               R"("/opt/\\$x/\\"q\\"/\\`b\\`/c\\\\d/100%%/kelmtor")"}),
    [](const auto& info) { return std::string(info.param.name); });

// The entry appears and is removed; its absence, and an entry the desktop
// switched off, read as off; the folder is made on first use.
TEST(XdgAutostart, ReadsTheRealState) {
    TempDir dir;
    const fs::path folder = dir / "config/autostart";
    XdgAutostart entry(folder, "/usr/bin/kelmtor");
    std::string error;
    EXPECT_FALSE(entry.enabled());
    ASSERT_TRUE(entry.set_enabled(true, error)) << error;
    EXPECT_TRUE(fs::exists(folder / "kelmtor.desktop"));
    EXPECT_TRUE(entry.enabled());
    EXPECT_EQ(entry.place(), (folder / "kelmtor.desktop").string());
    fs::remove(folder / "kelmtor.desktop");
    EXPECT_FALSE(entry.enabled()) << "removed by hand";
    ASSERT_TRUE(entry.set_enabled(true, error)) << error;
    ASSERT_TRUE(entry.set_enabled(false, error)) << error;
    EXPECT_FALSE(fs::exists(folder / "kelmtor.desktop"));
    EXPECT_FALSE(entry.enabled());
    EXPECT_TRUE(entry.set_enabled(false, error)) << "already off";
    for (const char* off : {"Hidden=true", "X-GNOME-Autostart-enabled=false"}) {
        write_text(folder / "kelmtor.desktop",
                   "[Desktop Entry]\nType=Application\nName=Kelmtor\nExec=kelmtor\n" +
                       std::string(off) + "\n");
        EXPECT_FALSE(entry.enabled()) << off;
    }
    EXPECT_FALSE(fs::exists(folder / "kelmtor.desktop.tmp"));
}

// Only an entry that starts this very program reads as on; each written entry
// names it in TryExec as well.
TEST(XdgAutostart, OnlyAnEntryForThisProgramReadsAsOn) {
    TempDir dir;
    XdgAutostart entry(dir.path(), "/usr/bin/kelmtor");
    const std::string head = "[Desktop Entry]\nType=Application\nName=Kelmtor\n";
    const struct {
        std::string exec;
        bool on;
    } rows[] = {
        {"Exec=\"/usr/bin/kelmtor\"", true},
        {"Exec=\"/opt/moved/kelmtor\"", false},
        {"Exec=\"/usr/bin/kelmtor-old\"", false},
        {"Exec=kelmtor", false},
        {"", false},
    };
    for (const auto& row : rows) {
        write_text(entry.file(), head + row.exec + "\n");
        EXPECT_EQ(entry.enabled(), row.on) << row.exec;
    }
    std::string error;
    ASSERT_TRUE(entry.set_enabled(true, error)) << error;
    EXPECT_NE(read_text(entry.file()).find("\nTryExec=/usr/bin/kelmtor\n"), std::string::npos);
    EXPECT_TRUE(entry.enabled());
}

// A folder that cannot be written: the failure is told, nothing is left behind.
TEST(XdgAutostart, AFailureIsReported) {
    TempDir dir;
    write_text(dir / "autostart", "a file where the folder belongs");
    XdgAutostart entry(dir / "autostart", "/usr/bin/kelmtor");
    std::string error;
    EXPECT_FALSE(entry.set_enabled(true, error));
    EXPECT_NE(error.find("kelmtor.desktop"), std::string::npos) << error;
    EXPECT_FALSE(entry.enabled());
}

}  // namespace
}  // namespace kelmtor
