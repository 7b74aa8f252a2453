// The settings dialog driven with QTest over the real main window (pipeline,
// video source, X11 desktop): OK saves exactly the controls' values and the
// window follows at once; Cancel and wrong values change nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/ini_document.h"
#include "gui/guide_window.h"
#include "gui/help_window.h"
#include "gui/window_program.h"
#include "support/temp_dir.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace kelmtor {
namespace {

using namespace test;

struct Program : WindowProgram {
    using WindowProgram::WindowProgram;

    // The dialog's controls, changed while it runs modally.
    void with_dialog(const std::function<void(SettingsWindow&)>& act) {
        QTimer::singleShot(200, &window, [this, act] {
            ASSERT_NE(window.settings_window(), nullptr);
            act(*window.settings_window());
        });
        window.show_settings();
    }
    bool above() {
        Display* d = XOpenDisplay(nullptr);
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        bool found = false;
        const Atom above = XInternAtom(d, "_NET_WM_STATE_ABOVE", False);
        if (XGetWindowProperty(d, static_cast<Window>(window.winId()),
                               XInternAtom(d, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM, &type,
                               &format, &count, &after, &data) == Success &&
            data) {
            for (unsigned long i = 0; i < count; ++i)
                found = found || reinterpret_cast<Atom*>(data)[i] == above;
        }
        if (data) XFree(data);
        XCloseDisplay(d);
        return found;
    }
};

TEST(SettingsWindow, OkSavesEveryControlAndTheWindowFollows) {
    Program p;
    ASSERT_TRUE(eventually([&] { return p.above(); }));
    const QSize size = p.window.size();
    const std::string shots = (p.dir / "shots").string();
    p.with_dialog([&](SettingsWindow& d) {
        EXPECT_EQ(d.entry_folder()->text().toStdString(), (p.dir / "Screenshots").string())
            << "the whole path";
        EXPECT_EQ(d.opacity()->value(), 65);
        d.entry_folder()->clear();
        QTest::keyClicks(d.entry_folder(), QString::fromStdString(shots));
        d.opacity()->setValue(40);
        QTest::mouseClick(d.check("BG Video"), Qt::LeftButton, {}, QPoint(5, 5));
        QCheckBox* overlay = d.check("Show Minimized Overlay");
        ASSERT_TRUE(overlay->isEnabled());
        QTest::mouseClick(d.check("Always on Top"), Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_TRUE(overlay->isEnabled()) << "the overlay also stands in behind other programs";
        EXPECT_TRUE(overlay->isChecked());
        QTest::mouseClick(d.check("Start in Two-Hand Mode"), Qt::LeftButton, {}, QPoint(5, 5));
        QCheckBox* all_monitors = d.check("Pointer Spans All Monitors");
        EXPECT_FALSE(all_monitors->isChecked());
        QTest::mouseClick(all_monitors, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseClick(d.ok_button(), Qt::LeftButton);
    });
    EXPECT_EQ(p.window.settings_window(), nullptr) << "closed";
    const IniDocument doc = IniDocument::parse(p.file());
    EXPECT_EQ(doc.get("screenshots", "folder"), shots);
    EXPECT_EQ(doc.get("settings", "opacity"), "40");
    EXPECT_EQ(doc.get("settings", "bg_video"), "1");
    EXPECT_EQ(doc.get("settings", "always_on_top"), "0");
    EXPECT_EQ(doc.get("settings", "show_overlay"), "1");
    EXPECT_EQ(doc.get("settings", "two_hand_mode"), "0");
    EXPECT_EQ(doc.get("settings", "tracking"), "1");
    EXPECT_EQ(doc.get("settings", "window_size"), "medium");
    EXPECT_EQ(doc.get("settings", "show_console"), "0");
    EXPECT_EQ(doc.get("settings", "show_buttons"), "1");
    EXPECT_EQ(doc.get("settings", "pointer_screen"), "all");
    // At once: the window's flags, the pointer's area, its stacking and its size.
    EXPECT_EQ(p.window.pointer_area().mode(), PointerScreen::all);
    EXPECT_TRUE(p.window.show_window_flag());
    EXPECT_EQ(p.window.states().opacity_val, 40);
    EXPECT_FALSE(p.window.two_hand_mode());
    EXPECT_EQ(p.tracker->max_num_hands(), 1);
    EXPECT_TRUE(eventually([&] { return !p.above(); })) << "no longer pinned above the others";
    EXPECT_EQ(p.window.size(), size);
}

// The pointer's settings: the filter, the dwell click with its time and
// radius, the precision aid's strength and stepping aside for the real mouse
// and keyboard show as the file has them, are saved as set and in force at
// once; a time is for a switch that is on, the aid for the quick filter.
TEST(SettingsWindow, ThePointersFilterDwellClickAidAndPause) {
    Program p({.config = "[settings]\nprecision_aid = 0.4\npause_seconds = 2\n"
                         "pointer_filter = classic\n"});
    ASSERT_EQ(p.window.cursor().motion.settings().filter, PointerSettings::Filter::classic);
    p.with_dialog([&](SettingsWindow& d) {
        QCheckBox* dwell = d.check("Dwell Click");
        QCheckBox* pause = d.check("Pause While the Mouse or Keys Are Used");
        ASSERT_NE(dwell, nullptr);
        ASSERT_NE(pause, nullptr);
        EXPECT_FALSE(dwell->isChecked());
        EXPECT_FALSE(d.dwell_seconds()->isEnabled());
        EXPECT_TRUE(pause->isChecked());
        EXPECT_DOUBLE_EQ(d.pause_seconds()->value(), 2.0);
        EXPECT_EQ(d.precision_aid()->value(), 40);
        EXPECT_EQ(d.pointer_filter()->currentData().toString(), "classic");
        EXPECT_FALSE(d.precision_aid()->isEnabled()) << "the classic filter has no aid";
        d.pointer_filter()->setCurrentIndex(d.pointer_filter()->findData("adaptive"));
        EXPECT_TRUE(d.precision_aid()->isEnabled());
        QTest::mouseClick(dwell, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_TRUE(d.dwell_seconds()->isEnabled());
        d.dwell_seconds()->setValue(1.5);
        d.dwell_radius()->setValue(20);
        d.precision_aid()->setValue(0);
        QTest::mouseClick(pause, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_FALSE(d.pause_seconds()->isEnabled());
        QTest::mouseClick(d.ok_button(), Qt::LeftButton);
    });
    const IniDocument doc = IniDocument::parse(p.file());
    EXPECT_EQ(doc.get("settings", "dwell_click"), "1");
    EXPECT_EQ(doc.get("settings", "dwell_seconds"), "1.5");
    EXPECT_EQ(doc.get("settings", "dwell_radius"), "20");
    EXPECT_EQ(doc.get("settings", "precision_aid"), "0");
    EXPECT_EQ(doc.get("settings", "pause_for_real_input"), "0");
    EXPECT_EQ(doc.get("settings", "pause_seconds"), "2");
    EXPECT_EQ(doc.get("settings", "pointer_filter"), "adaptive");
    const DwellSettings dwell = p.window.cursor().dwell.settings();
    EXPECT_TRUE(dwell.on);
    EXPECT_DOUBLE_EQ(dwell.seconds, 1.5);
    EXPECT_EQ(dwell.radius, 20);
    EXPECT_EQ(p.window.cursor().motion.settings().adaptive.precision, 0.0);
    EXPECT_EQ(p.window.cursor().motion.settings().filter, PointerSettings::Filter::adaptive);
    EXPECT_FALSE(p.window.dispatcher().physical_input_pause().enabled());
    const auto& checklist = p.window.dispatcher().training().checklist();
    EXPECT_NE(std::find(checklist.begin(), checklist.end(), "Dwell Click"), checklist.end())
        << "training practises the dwell click once it is on";
}

// A window that is not always on top is hidden whenever another program is in
// front; the overlay can stand in for it then, so its box can be ticked.
TEST(SettingsWindow, TheOverlayCanBeTickedWithoutAlwaysOnTop) {
    Program p({.config = "[settings]\nalways_on_top = 0\nshow_overlay = 0\n"});
    ASSERT_FALSE(p.window.show_overlay_flag());
    p.with_dialog([&](SettingsWindow& d) {
        QCheckBox* overlay = d.check("Show Minimized Overlay");
        EXPECT_FALSE(d.check("Always on Top")->isChecked());
        EXPECT_TRUE(overlay->isEnabled());
        QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseClick(d.ok_button(), Qt::LeftButton);
    });
    const IniDocument doc = IniDocument::parse(p.file());
    EXPECT_EQ(doc.get("settings", "always_on_top"), "0");
    EXPECT_EQ(doc.get("settings", "show_overlay"), "1");
    EXPECT_TRUE(p.window.show_overlay_flag());
}

// "Start with the desktop" writes and removes the autostart entry and shows
// the real state: an entry removed by hand reads as off, and leaving training
// mode keeps whatever the entry is.
TEST(SettingsWindow, StartWithTheDesktop) {
    Program p;
    const auto entry = p.dir / "autostart/kelmtor.desktop";
    const auto set = [&](bool on) {
        p.with_dialog([&](SettingsWindow& d) {
            QCheckBox* box = d.check("Start with the desktop");
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->isChecked(), !on);
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, 5));
            QTest::mouseClick(d.ok_button(), Qt::LeftButton);
        });
    };
    set(true);
    EXPECT_NE(read_text(entry).find("\nExec=\"/usr/bin/kelmtor\"\n"), std::string::npos);
    EXPECT_EQ(IniDocument::parse(p.file()).get("settings", "start_at_login"), "1");
    p.window.exit_training_mode();
    EXPECT_TRUE(std::filesystem::exists(entry)) << "kept when training mode is left";
    set(false);
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_EQ(IniDocument::parse(p.file()).get("settings", "start_at_login"), "0");
    set(true);
    std::filesystem::remove(entry);
    set(true);  // removed by hand: the box shows it off
    EXPECT_TRUE(std::filesystem::exists(entry));
}

// An entry that starts another copy (one that moved, or another install)
// reads as off, and OK with the box ticked makes it this copy's; an entry of
// this copy from an earlier version, without TryExec, reads as on and OK
// writes it afresh. Each written entry names the program in TryExec, so the
// desktop passes it over once the program is gone.
TEST(SettingsWindow, StartWithTheDesktopIsThisCopysOwn) {
    Program p;
    const auto entry = p.dir / "autostart/kelmtor.desktop";
    std::filesystem::create_directories(entry.parent_path());
    const auto ok_with_box = [&](bool shown, bool ticked) {
        p.with_dialog([&](SettingsWindow& d) {
            QCheckBox* box = d.check("Start with the desktop");
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->isChecked(), shown);
            box->setChecked(ticked);
            QTest::mouseClick(d.ok_button(), Qt::LeftButton);
        });
    };
    const std::string head = "[Desktop Entry]\nType=Application\nName=Kelmtor\n";
    write_text(entry, head + "Exec=\"/opt/moved/kelmtor\"\nTryExec=/opt/moved/kelmtor\n");
    ok_with_box(false, true);
    std::string text = read_text(entry);
    EXPECT_NE(text.find("\nExec=\"/usr/bin/kelmtor\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nTryExec=/usr/bin/kelmtor\n"), std::string::npos) << text;

    write_text(entry, head + "Exec=\"/usr/bin/kelmtor\"\n");
    ok_with_box(true, true);
    text = read_text(entry);
    EXPECT_NE(text.find("\nTryExec=/usr/bin/kelmtor\n"), std::string::npos) << text;
}

// The dialog shows what it holds: the screenshot folder's whole path (saved
// as the bare name it was when left as it is), the opacity's value as the
// slider moves, and the program's name and version; a folder that cannot take
// screenshots keeps the dialog open with the reason.
TEST(SettingsWindow, ShowsWhatItHoldsAndRefusesAFolderItCannotWrite) {
    Program p;
    test::write_text(p.dir / "a file", "");
    p.with_dialog([&](SettingsWindow& d) {
        EXPECT_EQ(d.entry_folder()->text().toStdString(), (p.dir / "Screenshots").string());
        EXPECT_EQ(d.opacity_value()->text(), "65 %");
        d.opacity()->setValue(40);
        EXPECT_EQ(d.opacity_value()->text(), "40 %");
        EXPECT_TRUE(d.about_text()->text().startsWith("Kelmtor 0."))
            << d.about_text()->text().toStdString();
        d.entry_folder()->setText(QString::fromStdString((p.dir / "a file" / "shots").string()));
        QTest::mouseClick(d.ok_button(), Qt::LeftButton);
        EXPECT_TRUE(d.isVisible()) << "still open";
        EXPECT_FALSE(d.error_label()->isHidden());
        EXPECT_NE(d.error_label()->text().indexOf("is not a folder"), -1)
            << d.error_label()->text().toStdString();
        d.entry_folder()->setText(QString::fromStdString((p.dir / "Screenshots").string()));
        QTest::mouseClick(d.ok_button(), Qt::LeftButton);
    });
    const IniDocument doc = IniDocument::parse(p.file());
    EXPECT_EQ(doc.get("screenshots", "folder"), "Screenshots") << "left as it was: a bare name";
    EXPECT_EQ(doc.get("settings", "opacity"), "40");
}

// A line break pasted into the screenshot folder would write a line of its
// own into the settings file (a section, a gesture): the dialog stays open and
// says why, and nothing is saved until the folder is a folder's name again.
TEST(SettingsWindow, RefusesControlCharactersInTheFolder) {
    Program p;
    const std::string before = p.file();
    const QString shots = QString::fromStdString((p.dir / "shots").string());
    p.with_dialog([&](SettingsWindow& d) {
        for (const QString& pasted : {shots + "\n[gestures]\npaste = alt+f4", shots + "\tx"}) {
            QApplication::clipboard()->setText(pasted);
            d.entry_folder()->selectAll();
            d.entry_folder()->paste();
            EXPECT_EQ(d.entry_folder()->text(), pasted) << "the field keeps what was pasted";
            QTest::mouseClick(d.ok_button(), Qt::LeftButton);
            EXPECT_TRUE(d.isVisible()) << "still open";
            EXPECT_TRUE(d.error_label()->isVisible());
            EXPECT_EQ(d.error_label()->text().toStdString(),
                      std::string("Screenshots Folder holds ") +
                          (pasted.contains('\n') ? "a line break" : "a tab") +
                          ": a folder's name may hold no line break, tab or other control "
                          "character. Nothing was saved.");
            EXPECT_EQ(p.file(), before);
        }
        d.entry_folder()->setText(shots);
        QTest::mouseClick(d.ok_button(), Qt::LeftButton);
    });
    EXPECT_EQ(IniDocument::parse(p.file()).get("screenshots", "folder"), shots.toStdString());
    EXPECT_FALSE(IniDocument::parse(p.file()).has_section("gestures"));
}

// A frame rate the program lowered on a slow machine shows in the dialog with
// the rate it started from, and one button sets it back: saved, and the vision
// worker's at once. (The file's 10 lies below any machine's own rate.)
TEST(SettingsWindow, ShowsALoweredFrameRateAndSetsItBack) {
    Program p({.config = "[settings]\ntarget_fps = 10\nshow_shortcuts_on_focus = 0\n"});
    const int machine = std::stoi(p.config.autodetect_fps());
    const QString back = QString("Back to %1").arg(machine);
    p.with_dialog([&](SettingsWindow& d) {
        EXPECT_EQ(d.frame_rate()->text(),
                  QString("Frame rate: 10 a second (lowered from %1: frames came too slowly)")
                      .arg(machine));
        EXPECT_EQ(d.frame_rate_back()->text(), back);
        ASSERT_TRUE(d.frame_rate_back()->isEnabled());
        QTest::mouseClick(d.frame_rate_back(), Qt::LeftButton);
        EXPECT_FALSE(d.frame_rate_back()->isEnabled());
        EXPECT_EQ(IniDocument::parse(p.file()).get("settings", "target_fps"), "10")
            << "not before OK";
        QTest::mouseClick(d.ok_button(), Qt::LeftButton);
    });
    EXPECT_TRUE(p.window.console_text().contains(
        QString("Frame rate set back to %1 frames a second.").arg(machine)));
    // Unless a busy machine has lowered it again since, in a step of its own it tells.
    const std::string saved =
        IniDocument::parse(p.file()).get("settings", "target_fps").value_or("");
    if (saved != std::to_string(machine)) {
        EXPECT_TRUE(p.window.console_text().contains(
            QString("Frame rate lowered from %1 to %2").arg(machine).arg(saved.c_str())))
            << saved;
    }
    p.with_dialog([&](SettingsWindow& d) {
        const int now = p.config.values()->default_target_fps;
        EXPECT_GT(now, 10);
        if (now == machine) {
            EXPECT_EQ(d.frame_rate()->text(), QString("Frame rate: %1 a second").arg(machine));
            EXPECT_FALSE(d.frame_rate_back()->isEnabled()) << "nothing to set back";
        }
        QTest::mouseClick(d.cancel_button(), Qt::LeftButton);
    });
}

TEST(SettingsWindow, CancelChangesNothing) {
    Program p;
    const std::string before = p.file();
    p.with_dialog([&](SettingsWindow& d) {
        d.opacity()->setValue(30);
        QTest::mouseClick(d.check("BG Video"), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseClick(d.check("Tracking Enabled"), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseClick(d.cancel_button(), Qt::LeftButton);
    });
    EXPECT_EQ(p.file(), before);
    EXPECT_FALSE(p.window.show_window_flag());
    EXPECT_TRUE(p.window.track_flag());
    EXPECT_EQ(p.window.states().opacity_val, 65);
}

// A channel that is no whole number keeps the dialog open with a message and
// saves nothing; a channel the video source cannot take is saved while the
// video goes on being the camera.
TEST(SettingsWindow, TheCameraChannel) {
    Program p;
    const std::string before = p.file();
    p.with_dialog([&](SettingsWindow& d) {
        d.entry_channel()->setText("abc");
        QTest::mouseClick(d.ok_button(), Qt::LeftButton);
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(d.error_label()->isVisible());
        EXPECT_EQ(p.file(), before);
        d.entry_channel()->setText("-3");
        QTest::mouseClick(d.ok_button(), Qt::LeftButton);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(p.file(), before);
        d.entry_channel()->setText("7");
        QTest::mouseClick(d.ok_button(), Qt::LeftButton);
    });
    EXPECT_EQ(IniDocument::parse(p.file()).get("settings", "camera_channel"), "7");
    EXPECT_EQ(p.camera.source().file, kPalmClip) << "the video stays the camera";
    EXPECT_TRUE(p.window.console_text().contains(
        "Camera channel 7 saved; the video stays the camera for this run."));
    const long frames = p.window.frames_read();
    EXPECT_TRUE(eventually([&] { return p.window.frames_read() > frames + 3; }))
        << "and goes on playing";
    EXPECT_TRUE(p.camera.is_opened());
}

// However the file cannot take the settings, OK gives one answer: the dialog
// stays open and says that they apply to this run but could not be saved, and
// why; the window follows them; Cancel has become Close. The file is unchanged.
struct UnsavedCase {
    const char* name;
    std::function<void(const std::filesystem::path&)> before_start;
    std::function<void(const std::filesystem::path&)> after_start;
    // The reason given, for the settings file's path.
    std::function<std::string(const std::string&)> why;
};

class SettingsNotSaved : public ::testing::TestWithParam<UnsavedCase> {};

TEST_P(SettingsNotSaved, ApplyToThisRunAndTheDialogSaysWhy) {
    namespace fs = std::filesystem;
    const UnsavedCase& c = GetParam();
    Program p({.config = "[settings]\nopacity = 65\n", .prepare = c.before_start});
    if (c.after_start) c.after_start(p.dir.path());
    const std::string before = p.file();
    const std::string path = (p.dir / "configfile.ini").string();
    bool closed_on_close = false;
    p.with_dialog([&](SettingsWindow& d) {
        d.opacity()->setValue(40);
        QTest::mouseClick(d.ok_button(), Qt::LeftButton);
        EXPECT_TRUE(d.isVisible()) << "the dialog stays to say so";
        EXPECT_TRUE(d.error_label()->isVisible());
        EXPECT_EQ(d.error_label()->text().toStdString(),
                  "These settings apply to this run but could not be saved: " + c.why(path) + ".");
        EXPECT_EQ(d.cancel_button()->text(), "Close");
        EXPECT_EQ(p.window.states().opacity_val, 40) << "in force";
        QTest::mouseClick(d.cancel_button(), Qt::LeftButton);
        closed_on_close = !d.isVisible();
    });
    EXPECT_TRUE(closed_on_close);
    EXPECT_EQ(p.window.states().opacity_val, 40);
    EXPECT_EQ(p.file(), before);
}

INSTANTIATE_TEST_SUITE_P(
    EveryReason, SettingsNotSaved,
    ::testing::Values(
        UnsavedCase{"read_only",
                    [](const std::filesystem::path& dir) {
                        std::filesystem::permissions(dir / "configfile.ini",
                                                     std::filesystem::perms::owner_read);
                    },
                    {},
                    [](const std::string& path) { return path + " is read-only"; }},
        UnsavedCase{"made_unreadable_while_running",
                    {},
                    [](const std::filesystem::path& dir) {
                        std::filesystem::permissions(dir / "configfile.ini",
                                                     std::filesystem::perms::none);
                    },
                    [](const std::string& path) { return path + " can no longer be read"; }},
        UnsavedCase{
            "a_folder_in_its_place",
            [](const std::filesystem::path& dir) {
                std::filesystem::remove(dir / "configfile.ini");
                std::filesystem::create_directory(dir / "configfile.ini");
            },
            {},
            [](const std::string& path) { return path + " is not a file and is left as it is"; }},
        UnsavedCase{"the_write_fails",
                    {},
                    [](const std::filesystem::path& dir) {
                        std::filesystem::create_directory(dir / "configfile.ini.tmp");
                    },
                    [](const std::string& path) {
                        return "could not write " + path + ": " +
                               std::make_error_code(std::errc::is_a_directory).message();
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

// Leaving training mode with "✕" when the settings file cannot take it:
// training mode ends for this run, and the console says it was not saved.
TEST(SettingsWindow, TrainingModeLeftButNotSaved) {
    Program p({.config = "[settings]\ntraining_mode = 1\nshow_shortcuts_on_focus = 0\n"});
    ASSERT_TRUE(p.window.training_mode());
    std::filesystem::create_directory(p.dir / "configfile.ini.tmp");
    const std::string before = p.file();
    p.window.bring_to_front();
    ASSERT_TRUE(eventually([&] { return p.window.exit_training_button()->isVisible(); }));
    QTest::mouseClick(p.window.exit_training_button(), Qt::LeftButton);
    settle(200);
    EXPECT_FALSE(p.window.training_mode());
    EXPECT_FALSE(p.window.exit_training_button()->isVisible());
    EXPECT_FALSE(p.window.states().is_solid_override);
    const std::string console = p.window.console_text().toStdString();
    EXPECT_EQ(console.find("Exited Training Mode."), std::string::npos) << console;
    EXPECT_NE(console.find("Exited Training Mode for this run; it could not be saved: could not "
                           "write " +
                           (p.dir / "configfile.ini").string()),
              std::string::npos)
        << console;
    EXPECT_EQ(p.file(), before);
}

// Training mode switched on shows the two extra buttons while the window is
// solid; the exit button saves training off and leaves the window click-through.
TEST(SettingsWindow, TrainingModeOnAndOffWithItsButtons) {
    Program p;
    p.with_dialog([&](SettingsWindow& d) {
        QTest::mouseClick(d.check("Training Mode"), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseClick(d.ok_button(), Qt::LeftButton);
    });
    EXPECT_TRUE(p.window.training_mode());
    EXPECT_EQ(IniDocument::parse(p.file()).get("settings", "training_mode"), "1");
    p.window.bring_to_front();
    EXPECT_TRUE(eventually([&] { return p.window.reset_button()->isVisible(); }));
    EXPECT_TRUE(p.window.exit_training_button()->isVisible());
    QTest::mouseClick(p.window.exit_training_button(), Qt::LeftButton);
    settle(200);
    EXPECT_FALSE(p.window.training_mode());
    EXPECT_EQ(IniDocument::parse(p.file()).get("settings", "training_mode"), "0");
    EXPECT_FALSE(p.window.states().is_solid_override);
    EXPECT_NE(p.window.console_text().indexOf("Exited Training Mode."), -1);
    EXPECT_TRUE(std::filesystem::exists(p.dir / "training_progress.json"));
}

// The corner buttons say what they do; "↺" asks first and, while the question
// is open, the preview goes on: No keeps the progress, Yes empties it.
TEST(TrainingButtons, ResetAsksBeforeItWipesTheProgress) {
    Program p;
    const std::string progress = "{\"V-Sign (Paste)\": 1767225600.5, \"Fist\": 1767225601.25}";
    std::ofstream(p.dir / "training_progress.json") << progress;
    p.with_dialog([&](SettingsWindow& d) {
        QTest::mouseClick(d.check("Training Mode"), Qt::LeftButton, {}, QPoint(5, 5));
        // No hands tracked: the footage ticks nothing off.
        QTest::mouseClick(d.check("Tracking Enabled"), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseClick(d.ok_button(), Qt::LeftButton);
    });
    ASSERT_EQ(p.window.dispatcher().training().completed().size(), 2u);
    p.window.bring_to_front();
    ASSERT_TRUE(eventually([&] { return p.window.reset_button()->isVisible(); }));
    for (QPushButton* b :
         {p.window.settings_button(), p.window.reset_button(), p.window.exit_training_button()})
        EXPECT_FALSE(b->toolTip().isEmpty()) << b->text().toStdString();

    const auto answer = [&](QMessageBox::StandardButton button) {
        QTest::mouseClick(p.window.reset_button(), Qt::LeftButton);
        ASSERT_TRUE(eventually(
            [&] { return p.window.reset_question() && p.window.reset_question()->isVisible(); }));
        const long frames = p.window.frames_read();
        EXPECT_TRUE(eventually([&] { return p.window.frames_read() > frames + 3; }))
            << "the camera goes on while the question is open";
        QTest::mouseClick(p.window.reset_question()->button(button), Qt::LeftButton);
        EXPECT_TRUE(eventually([&] { return !p.window.reset_question(); }));
    };
    answer(QMessageBox::No);
    EXPECT_EQ(p.window.dispatcher().training().completed().size(), 2u);
    EXPECT_EQ(read_text(p.dir / "training_progress.json"), progress);
    EXPECT_EQ(p.window.console_text().indexOf("Training progress reset."), -1);

    answer(QMessageBox::Yes);
    EXPECT_TRUE(p.window.dispatcher().training().completed().empty());
    EXPECT_EQ(read_text(p.dir / "training_progress.json"), "{}");
    EXPECT_NE(p.window.console_text().indexOf("Training progress reset."), -1);
}

// The help window's link shows the user's guide inside the program, rendered
// from its Markdown (no outside program has to open the file).
TEST(HelpWindow, TheLinkShowsTheUsersGuideInside) {
    Program p;
    bool shown = false;
    QTimer::singleShot(300, &p.window, [&] {
        HelpWindow* help = p.window.help_window();
        if (!help) {
            ADD_FAILURE() << "no help window";
            return;
        }
        if (help->guide_link()) Q_EMIT help->guide_link()->linkActivated("guide");
        shown =
            eventually([&] { return help->guide_window() && help->guide_window()->isVisible(); });
        if (shown) {
            const QTextDocument* doc = help->guide_window()->browser()->document();
            EXPECT_EQ(doc->firstBlock().text(), "Kelmtor Gesture Controller");
            EXPECT_EQ(doc->firstBlock().blockFormat().headingLevel(), 1)
                << "a heading, not '# ...'";
            EXPECT_NE(doc->toPlainText().indexOf("Training mode"), -1);
            help->guide_window()->close();
        }
        help->close();
    });
    p.window.key_pressed("r");
    EXPECT_TRUE(shown) << "the guide, inside the program";
    EXPECT_EQ(p.window.help_window(), nullptr);
}

// The help window as it opens over the running window: the Vulcan salute
// pauses, the gestures in force name their keys as the settings file does,
// and their column holds its lines whole (they wrap; nothing runs past the
// edge to be scrolled to).
TEST(HelpWindow, SaysWhatPausesAndShowsTheGesturesInForceWhole) {
    Program p;
    QString common, in_force;
    int overflow = -1, outside = -1;
    QTimer::singleShot(300, &p.window, [&] {
        HelpWindow* help = p.window.help_window();
        if (!help) {
            ADD_FAILURE() << "no help window";
            return;
        }
        for (auto* label : help->findChildren<QLabel*>()) common += label->text() + "\n";
        if (auto* list = help->findChild<QLabel*>("gestures_in_force")) {
            in_force = list->text();
            auto* scroll = help->findChild<QScrollArea*>();
            overflow = scroll ? scroll->horizontalScrollBar()->maximum() : -1;
            const QRect shown = list->parentWidget()->rect();
            outside = list->geometry().right() - shown.right();
        }
        help->close();
    });
    p.window.key_pressed("r");
    EXPECT_NE(common.indexOf("Pause / Resume: Vulcan salute"), -1) << common.toStdString();
    EXPECT_EQ(common.indexOf("Fist to Pause"), -1);
    EXPECT_NE(in_force.indexOf("(win+d)"), -1) << in_force.toStdString();
    EXPECT_NE(in_force.indexOf("(enter)"), -1);
    EXPECT_EQ(in_force.indexOf("Win+D"), -1);
    EXPECT_EQ(overflow, 0) << "the column scrolls sideways";
    EXPECT_LE(outside, 0) << "the list runs past the column's right edge";
}

// The help window says what the pointer does as the settings have it now:
// the dwell click (how to switch it on, or its radius and time), the
// precision aid and stepping aside for the real mouse and keyboard; changed
// in the settings window, the next help window follows.
TEST(HelpWindow, SaysWhatThePointerDoesAsSet) {
    Program p;
    const auto help_text = [&] {
        QString text;
        QTimer::singleShot(300, &p.window, [&] {
            HelpWindow* help = p.window.help_window();
            if (!help) {
                ADD_FAILURE() << "no help window";
                return;
            }
            for (auto* label : help->findChildren<QLabel*>()) text += label->text() + "\n";
            help->close();
        });
        p.window.key_pressed("r");
        return text.toStdString();
    };
    std::string text = help_text();
    EXPECT_NE(text.find("Dwell Click (switched on in Settings)"), std::string::npos) << text;
    EXPECT_NE(text.find("60 % precision aid"), std::string::npos) << text;
    EXPECT_NE(text.find("the hands pause while you use them, for 1 s after"), std::string::npos)
        << text;
    p.with_dialog([&](SettingsWindow& d) {
        QTest::mouseClick(d.check("Dwell Click"), Qt::LeftButton, {}, QPoint(5, 5));
        d.dwell_seconds()->setValue(1.5);
        d.dwell_radius()->setValue(20);
        d.precision_aid()->setValue(0);
        QTest::mouseClick(d.check("Pause While the Mouse or Keys Are Used"), Qt::LeftButton, {},
                          QPoint(5, 5));
        QTest::mouseClick(d.ok_button(), Qt::LeftButton);
    });
    text = help_text();
    EXPECT_NE(text.find("hold the pointer still (within 20 px) for 1.5 s"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("precision aid"), std::string::npos) << "switched off";
    EXPECT_EQ(text.find("Real Mouse"), std::string::npos) << "switched off";
}

// The "Gestures" page: a switch and a chord typed into its field are saved to
// `[gestures]` and in force at once; an untouched gesture writes nothing.
// "Practice Mode" lets go of the keys held on the desktop and from then on
// keeps every action from it, telling what it would have done.
TEST(SettingsWindow, GesturesPageAndPracticeMode) {
    Program p;
    p.actions.ctrl_down();  // held on the desktop when practice begins
    p.with_dialog([&](SettingsWindow& d) {
        d.tabs()->setCurrentWidget(d.gestures_page());
        GesturesPage& page = *d.gestures_page();
        QTest::mouseClick(page.switch_of(GestureId::escape), Qt::LeftButton, {}, QPoint(5, 5));
        ChordEdit* paste = page.chord_field(GestureId::paste);
        paste->setFocus();
        QTest::keyClick(paste, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(page.bindings().chord(GestureId::paste), *parse_key_chord("ctrl+shift+v"));
        d.tabs()->setCurrentIndex(0);
        QTest::mouseClick(d.check("Practice Mode"), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseClick(d.ok_button(), Qt::LeftButton);
    });
    const IniDocument doc = IniDocument::parse(p.file());
    EXPECT_EQ(doc.get("gestures", "escape"), "off");
    EXPECT_EQ(doc.get("gestures", "paste"), "ctrl+shift+v");
    EXPECT_FALSE(doc.has_key("gestures", "copy"));
    EXPECT_FALSE(doc.has_key("settings", "practice_mode")) << "practice lasts for the run";
    EXPECT_FALSE(p.window.dispatcher().bindings().on(GestureId::escape));

    // Opened again, the page shows what was saved; the help window lists it.
    p.with_dialog([&](SettingsWindow& d) {
        GesturesPage& page = *d.gestures_page();
        EXPECT_FALSE(page.switch_of(GestureId::escape)->isChecked());
        EXPECT_EQ(page.chord_field(GestureId::paste)->text(), "ctrl+shift+v");
        QTest::mouseClick(d.cancel_button(), Qt::LeftButton);
    });
    QString in_force;
    QTimer::singleShot(300, &p.window, [&] {
        if (HelpWindow* help = p.window.help_window()) {
            if (auto* list = help->findChild<QLabel*>("gestures_in_force")) in_force = list->text();
            help->close();
        }
    });
    p.window.key_pressed("r");
    EXPECT_NE(in_force.indexOf("Pinky Only (Esc): off"), -1) << in_force.toStdString();
    EXPECT_NE(in_force.indexOf("V-Sign (Paste): "), -1);
    EXPECT_NE(in_force.indexOf("(ctrl+shift+v)"), -1);

    ASSERT_TRUE(p.window.practice());
    char keys[32];
    Display* d = XOpenDisplay(nullptr);
    XQueryKeymap(d, keys);
    XCloseDisplay(d);
    EXPECT_TRUE(std::all_of(std::begin(keys), std::end(keys), [](char k) { return k == 0; }))
        << "Ctrl was let go";
    EXPECT_TRUE(p.window.status_text().startsWith("PRACTICE | "));
    p.actions.send_shortcut("Paste", p.window.dispatcher().bindings().chord(GestureId::paste));
    EXPECT_TRUE(eventually([&] {
        return p.window.status_text().startsWith("PRACTICE: would press Ctrl+Shift+V | ");
    })) << p.window.status_text().toStdString();
    EXPECT_NE(p.window.console_text().indexOf("would press Ctrl+Shift+V"), -1);
    EXPECT_EQ(p.practice.recorded().back(), "combo ctrl shift v");

    // Out of practice mode the next action reaches the desktop again.
    p.with_dialog([&](SettingsWindow& d) {
        EXPECT_TRUE(d.check("Practice Mode")->isChecked());
        QTest::mouseClick(d.check("Practice Mode"), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseClick(d.ok_button(), Qt::LeftButton);
    });
    EXPECT_FALSE(p.window.practice());
    EXPECT_TRUE(p.window.status_text().startsWith("TRACKING: "));
}

// With tracking off nothing is tracked and nothing acts: the status line
// drops the last practice action (and tracking on again starts without it),
// and no light warning stands over the picture nobody tracks. The camera is a
// soft gradient, a picture the light analysis calls blurry.
TEST(TrackingOff, NothingStaleStaysOnTheStatusLineOrThePreview) {
    TempDir pictures;
    QImage soft(640, 480, QImage::Format_RGB888);
    for (int x = 0; x < soft.width(); ++x) {
        const int grey = 40 + 180 * x / soft.width();
        for (int y = 0; y < soft.height(); ++y) soft.setPixelColor(x, y, QColor(grey, grey, grey));
    }
    ASSERT_TRUE(soft.save(QString::fromStdString((pictures / "soft.png").string())));
    Program p({.config = "[settings]\nshow_shortcuts_on_focus = 0\ntwo_hand_mode = 0\n",
               .source = (pictures / "soft.png").string()});
    // The warning's red letters over the preview (the strip's swatch left out).
    const auto warning_pixels = [&] {
        const QImage shot = p.window.grab(QRect(0, 0, p.window.width(), 398)).toImage();
        int n = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                n += c.red() > 200 && c.green() > 50 && c.green() < 110 && c.blue() > 50 &&
                     c.blue() < 110;
            }
        return n;
    };
    ASSERT_TRUE(eventually([&] { return warning_pixels() > 30; }))
        << "\"ISSUE: Blurry Image\" while tracking";
    p.with_dialog([&](SettingsWindow& d) {
        QTest::mouseClick(d.check("Practice Mode"), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseClick(d.ok_button(), Qt::LeftButton);
    });
    p.actions.send_shortcut("Paste", {{vk::ctrl, vk::v}});
    ASSERT_TRUE(eventually([&] {
        return p.window.status_text().startsWith("PRACTICE: would press Ctrl+V | TRACKING: ON");
    })) << p.window.status_text().toStdString();

    p.window.key_pressed("t");
    EXPECT_TRUE(eventually([&] {
        return p.window.status_text().startsWith("PRACTICE | TRACKING: OFF | GESTURE: N/A");
    })) << p.window.status_text().toStdString();
    EXPECT_TRUE(eventually([&] { return warning_pixels() == 0; })) << "no warning";
    settle(500);
    EXPECT_EQ(warning_pixels(), 0);

    p.window.key_pressed("t");
    EXPECT_TRUE(eventually([&] {
        return p.window.status_text().startsWith("PRACTICE | TRACKING: ON");
    })) << p.window.status_text().toStdString();
    EXPECT_TRUE(eventually([&] { return warning_pixels() > 30; })) << "the warning is back";
}

// What the user must know and do (the start's word on a Wayland session whose
// input reaches X11 programs only) stands where the user looks: one box beside
// the window however often it is said, the console, and a standing word at
// the end of the status line.
TEST(AppWindowNotice, ABoxOnceAndTheStatusLine) {
    Program p;
    const std::string text = "Kelmtor's pointer and keys reach only X11 programs here.";
    p.window.tell_once(text, " | INPUT: X11 PROGRAMS ONLY");
    p.window.tell_once(text, " | INPUT: X11 PROGRAMS ONLY");
    const auto boxes = [&] {
        std::vector<QMessageBox*> shown;
        for (auto* box : p.window.findChildren<QMessageBox*>("notice"))
            if (box->isVisible()) shown.push_back(box);
        return shown;
    };
    ASSERT_TRUE(eventually([&] { return !boxes().empty(); }));
    settle(300);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0]->text().toStdString(), text);
    EXPECT_EQ(boxes()[0]->windowModality(), Qt::NonModal) << "the program runs on";
    EXPECT_TRUE(p.window.status_text().endsWith(" | INPUT: X11 PROGRAMS ONLY"))
        << p.window.status_text().toStdString();
    EXPECT_EQ(p.window.console_text().count(QString::fromStdString(text)), 1);
    const long frames = p.window.frames_read();
    EXPECT_TRUE(eventually([&] { return p.window.frames_read() > frames + 3; }));
    EXPECT_TRUE(p.window.status_text().endsWith(" | INPUT: X11 PROGRAMS ONLY")) << "it stands";
    QTest::mouseClick(boxes()[0]->button(QMessageBox::Ok), Qt::LeftButton);
    EXPECT_TRUE(eventually([&] { return boxes().empty(); }));
}

}  // namespace
}  // namespace kelmtor
