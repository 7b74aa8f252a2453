/*
 * Builds the modal settings dialog and turns its fields back into one SettingsChoice. The
 * constructor fills the widgets from the start values, and edits stay in the widgets until OK.
 * save_and_close() then checks the camera channel and the folder, copies the start settings,
 * overwrites what the dialog shows and calls the apply callback. A saved result closes the dialog;
 * any other outcome leaves it open with the reason in the red line above the buttons.
 */
#include "gui/settings_window.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <system_error>

#ifndef _WIN32
#include <unistd.h>
#include <cerrno>
#include <cstring>
#endif

#include "core/paths.h"
#include "core/utf8_text.h"

namespace kelmtor {
namespace {

// The parent owns the box, so nothing deletes it by hand, and check() can find it by its label as
// a descendant of the dialog.
QCheckBox* box(const char* label, bool checked, QWidget* parent) {
    auto* b = new QCheckBox(label, parent);
    b->setChecked(checked);
    return b;
}

}  // namespace

SettingsWindow::SettingsWindow(QWidget* parent, const SettingsStart& start,
                               const std::filesystem::path& browse_dir,
                               const std::filesystem::path& logo, Apply apply)
    : QDialog(parent), start_(start), browse_dir_(browse_dir), apply_(std::move(apply)) {
    setWindowTitle("Settings");
    setModal(true);
    // Added to the flags QDialog has already set, so that the dialog is not covered when the main
    // window is itself kept on top. Changing the flags hides a visible window, so this comes
    // before the dialog is shown.
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);

    // Two pages: the settings, and the gestures with their switches and keys;
    // OK and Cancel below both.
    auto* dialog = new QVBoxLayout(this);
    dialog->setContentsMargins(10, 10, 10, 10);
    tabs_ = new QTabWidget(this);
    dialog->addWidget(tabs_, 1);
    auto* settings_page = new QWidget(tabs_);
    auto* body = new QGridLayout(settings_page);
    body->setContentsMargins(20, 15, 20, 5);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    left->setContentsMargins(0, 0, 10, 0);
    right->setContentsMargins(10, 0, 0, 0);
    body->addLayout(left, 0, 0);
    body->addLayout(right, 0, 1);

    auto* general = new QGroupBox("General Settings", settings_page);
    auto* g = new QGridLayout(general);
    g->setContentsMargins(10, 10, 10, 10);
    g->addWidget(new QLabel("Screenshots Folder:", general), 0, 0, 1, 3);
    // A bare name lies in the base folder: the entry shows the whole path.
    const std::filesystem::path folder = path_from_utf8(start.settings.folder);
    // With the setting "shots" and the base folder "/base" the field reads "/base/shots". The text
    // is kept so that save_and_close() can tell an edited field from an untouched one.
    shown_folder_ = QString::fromStdString(folder.is_absolute() || browse_dir_.empty()
                                               ? start.settings.folder
                                               : utf8_from_path(browse_dir_ / folder));
    entry_folder_ = new QLineEdit(shown_folder_, general);
    entry_folder_->setStyleSheet("color: #aa44ee;");
    entry_folder_->setMinimumWidth(QFontMetrics(entry_folder_->font()).averageCharWidth() * 40);
    g->addWidget(entry_folder_, 1, 0, 1, 2);
    auto* browse = new QPushButton("Browse...", general);
    connect(browse, &QPushButton::clicked, this, [this] { browse_folder(); });
    g->addWidget(browse, 1, 2, Qt::AlignRight);
    g->addWidget(new QLabel("Camera Channel:", general), 2, 0);
    // The field takes free text without a validator; the number and its range are checked only in
    // save_and_close().
    entry_channel_ = new QLineEdit(QString::number(start.settings.default_camera_channel), general);
    entry_channel_->setMaximumWidth(QFontMetrics(entry_channel_->font()).averageCharWidth() * 7);
    g->addWidget(entry_channel_, 2, 1, Qt::AlignLeft);
    g->setColumnStretch(1, 1);
    left->addWidget(general);

    // A doubled ampersand shows as one; a single one would be taken as the mark of a shortcut key.
    auto* display = new QGroupBox("Display && Layout", settings_page);
    auto* d = new QGridLayout(display);
    d->setContentsMargins(10, 10, 10, 10);
    d->addWidget(new QLabel("Opacity (%)", display), 0, 0, 1, 3);
    opacity_ = new QSlider(Qt::Horizontal, display);
    opacity_->setRange(10, 100);
    opacity_->setSingleStep(10);
    opacity_->setPageStep(10);
    opacity_->setTickInterval(10);
    opacity_->setTickPosition(QSlider::TicksBelow);
    opacity_->setFixedWidth(250);
    // The slider holds whole numbers, so a fraction is cut off: 65.5 puts it at 65.
    // save_and_close() makes the same cut when it looks whether the slider was moved.
    opacity_->setValue(static_cast<int>(start.settings.default_opacity));
    d->addWidget(opacity_, 1, 0, 1, 2);
    // The value as it stands (65 on a first run, between the slider's steps).
    opacity_value_ = new QLabel(display);
    const auto show_opacity = [this](double value) {
        opacity_value_->setText(QString::number(static_cast<int>(value)) + " %");
    };
    // The slider got its value before the signal was connected, so the label needs this first
    // call.
    show_opacity(start.settings.default_opacity);
    connect(opacity_, &QSlider::valueChanged, this,
            [show_opacity](int value) { show_opacity(value); });
    d->addWidget(opacity_value_, 1, 2, Qt::AlignLeft);
    bg_video_ = box("BG Video", start.settings.default_bg_video, display);
    show_splash_ =
        box("Show Splash Screen on Startup", start.settings.default_show_splash, display);
    splash_text_ =
        box("Show Splash Text on Focus", start.settings.default_show_shortcuts_on_focus, display);
    always_on_top_ = box("Always on Top", start.settings.default_always_on_top, display);
    chk_show_overlay_ = box("Show Minimized Overlay", start.settings.default_show_overlay, display);
    d->addWidget(bg_video_, 2, 0);
    d->addWidget(show_splash_, 2, 1);
    d->addWidget(splash_text_, 3, 0);
    d->addWidget(always_on_top_, 4, 0);
    d->addWidget(chk_show_overlay_, 4, 1);
    left->addWidget(display);

    // How the pointer behaves: clicking by resting it, the aid for small
    // targets, stepping aside for the real mouse and keyboard.
    auto* pointer = new QGroupBox("Pointer", settings_page);
    auto* pg = new QGridLayout(pointer);
    pg->setContentsMargins(10, 10, 10, 10);
    const Settings& ps = start.settings;
    dwell_click_ = box("Dwell Click", ps.default_dwell_click, pointer);
    dwell_click_->setToolTip(
        "Clicks once where the pointer rests still for the time set, within the radius set. "
        "The thumb's clicks keep working (switch them off on the Gestures page).");
    dwell_seconds_ = new QDoubleSpinBox(pointer);
    dwell_seconds_->setRange(0.3, 5.0);
    dwell_seconds_->setSingleStep(0.1);
    // With one decimal the box rounds what it is given: 1.24 seconds stands as 1.2, and OK stores
    // the 1.2.
    dwell_seconds_->setDecimals(1);
    dwell_seconds_->setSuffix(" s");
    dwell_seconds_->setValue(ps.default_dwell_seconds);
    dwell_radius_ = new QSpinBox(pointer);
    // The range has to come before the value: a new spin box runs from 0 to 99 and clamps to that,
    // so a radius of 100 set first would end as 99.
    dwell_radius_->setRange(2, 100);
    dwell_radius_->setSuffix(" px");
    dwell_radius_->setValue(ps.default_dwell_radius);
    pg->addWidget(dwell_click_, 0, 0);
    pg->addWidget(new QLabel("after", pointer), 0, 1, Qt::AlignRight);
    pg->addWidget(dwell_seconds_, 0, 2);
    pg->addWidget(new QLabel("within", pointer), 0, 3, Qt::AlignRight);
    pg->addWidget(dwell_radius_, 0, 4);
    pause_ =
        box("Pause While the Mouse or Keys Are Used", ps.default_pause_for_real_input, pointer);
    pause_->setToolTip(
        "While you use the real mouse or keyboard the hands move nothing and press nothing; "
        "they take over again the time set after the last use.");
    pause_seconds_ = new QDoubleSpinBox(pointer);
    pause_seconds_->setRange(0.2, 10.0);
    pause_seconds_->setSingleStep(0.1);
    pause_seconds_->setDecimals(1);
    pause_seconds_->setSuffix(" s");
    pause_seconds_->setValue(ps.default_pause_seconds);
    pg->addWidget(pause_, 1, 0, 1, 3);
    pg->addWidget(new QLabel("for", pointer), 1, 3, Qt::AlignRight);
    pg->addWidget(pause_seconds_, 1, 4);
    pointer_filter_ = new QComboBox(pointer);
    // The second argument is the text that goes into the settings, so a label can be reworded
    // without touching saved values. The order matters: the start index below and follow() both
    // take index 0 to be the quick filter.
    pointer_filter_->addItem("Quick", "adaptive");
    pointer_filter_->addItem("Classic (smoother, trails the hand)", "classic");
    // Whatever is not "classic" selects Quick, and OK then stores "adaptive".
    pointer_filter_->setCurrentIndex(ps.default_pointer_filter == "classic" ? 1 : 0);
    pointer_filter_->setToolTip(
        "Quick: the pointer follows the fingertip as the hand model places it, still when the "
        "hand is. Classic: the first pointer, steadier on a shaky hand but a few frames behind "
        "a moving one; it has no precision aid.");
    pg->addWidget(new QLabel("Pointer Filter:", pointer), 2, 0);
    pg->addWidget(pointer_filter_, 2, 1, 1, 4);
    precision_aid_ = new QSpinBox(pointer);
    precision_aid_->setRange(0, 90);
    precision_aid_->setSingleStep(10);
    precision_aid_->setSuffix(" %");
    // The setting is a fraction, the box shows per cent. Rounding is needed because 0.29 * 100
    // comes out just under 29 in floating point, and a plain cast would show 28.
    precision_aid_->setValue(static_cast<int>(std::lround(ps.default_precision_aid * 100)));
    precision_aid_->setToolTip(
        "As the hand comes almost to a stop, the pointer takes only part of its move, so that "
        "small targets are easier to hit. 0 % switches the aid off.");
    pg->addWidget(new QLabel("Precision Aid:", pointer), 3, 0);
    pg->addWidget(precision_aid_, 3, 1, 1, 2);
    // The times and the radius are for what is switched on, the aid for the
    // quick filter.
    const auto follow = [this] {
        // Disabling a field only greys it out. Its value stays and is still stored by
        // save_and_close(), so a dwell time outlives switching Dwell Click off and on again.
        precision_aid_->setEnabled(pointer_filter_->currentIndex() == 0);
        dwell_seconds_->setEnabled(dwell_click_->isChecked());
        dwell_radius_->setEnabled(dwell_click_->isChecked());
        pause_seconds_->setEnabled(pause_->isChecked());
    };
    connect(dwell_click_, &QCheckBox::toggled, this, follow);
    connect(pause_, &QCheckBox::toggled, this, follow);
    connect(pointer_filter_, &QComboBox::currentIndexChanged, this, follow);
    // The signals come only with a change, so the state at the start is set by this call.
    follow();
    left->addWidget(pointer);
    left->addStretch(1);

    auto* about = new QGroupBox("About", settings_page);
    auto* a = new QVBoxLayout(about);
    a->setContentsMargins(10, 5, 10, 5);
    const QPixmap pixmap(QString::fromStdString(utf8_from_path(logo)));
    // A logo that is missing or cannot be read gives a null pixmap; the About box then holds only
    // the text.
    if (!pixmap.isNull()) {
        auto* picture = new QLabel(about);
        picture->setPixmap(pixmap.scaled(200, 80, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        a->addWidget(picture, 0, Qt::AlignLeft);
    }
    // The version macro must expand to a string literal, since the compiler joins it with the
    // texts beside it.
    about_text_ = new QLabel(
        "Kelmtor " KELMTOR_VERSION "\nTouch-free pointer and shortcuts from the webcam", about);
    a->addWidget(about_text_, 0, Qt::AlignLeft);
    right->addWidget(about);

    auto* tracking = new QGroupBox("Tracking && Behavior", settings_page);
    auto* t = new QVBoxLayout(tracking);
    t->setContentsMargins(10, 10, 10, 10);
    tracking_ = box("Tracking Enabled", start.settings.default_tracking, tracking);
    training_ = box("Training Mode", start.settings.default_training_mode, tracking);
    two_hands_ = box("Start in Two-Hand Mode", start.settings.default_two_hand_mode, tracking);
    start_at_login_ =
        box("Start with the desktop", start.settings.default_start_at_login, tracking);
    t->addWidget(tracking_);
    t->addWidget(training_);
    t->addWidget(two_hands_);
    // Off: the pointer stays on the monitor the main window is on.
    all_monitors_ =
        box("Pointer Spans All Monitors", start.settings.default_pointer_screen == "all", tracking);
    t->addWidget(all_monitors_);
    t->addWidget(start_at_login_);
    // Practice mode is no part of Settings: it comes in beside them and goes back in a field of
    // its own in the choice.
    practice_ = box("Practice Mode", start.practice_mode, tracking);
    practice_->setToolTip(
        "Tracking and the gestures run as usual, but nothing reaches the desktop: each action "
        "is shown in the console and the status line instead. Lasts until the program ends.");
    t->addWidget(practice_);
    // The frame rate in force, lowered when frames came too slowly, and the
    // way back to the machine's own.
    auto* rate = new QHBoxLayout;
    const int in_force = start.settings.default_target_fps;
    // With a machine rate of 30 and 20 in force the label names both and the button can be
    // pressed. With 30 and 30 the button is there but disabled, and with a machine rate of 0 it is
    // hidden.
    const bool lowered = start.machine_fps > 0 && in_force < start.machine_fps;
    frame_rate_ = new QLabel(
        lowered ? QString("Frame rate: %1 a second (lowered from %2: frames came too slowly)")
                      .arg(in_force)
                      .arg(start.machine_fps)
                : QString("Frame rate: %1 a second").arg(in_force),
        tracking);
    frame_rate_->setWordWrap(true);
    frame_rate_->setObjectName("frame_rate");
    frame_rate_back_ = new QPushButton(QString("Back to %1").arg(start.machine_fps), tracking);
    frame_rate_back_->setObjectName("frame_rate_back");
    frame_rate_back_->setEnabled(lowered);
    frame_rate_back_->setVisible(start.machine_fps > 0);
    frame_rate_back_->setToolTip(
        "Kelmtor lowers its frame rate, step by step, while the machine cannot keep up; this "
        "sets it back to the rate it started with on this machine.");
    // The rate is captured by value, because `start` is a reference that need not outlive the
    // constructor. A press only notes the wish in target_fps_; the rate itself changes when OK
    // hands it on, so Cancel leaves it as it was.
    connect(frame_rate_back_, &QPushButton::clicked, this, [this, machine = start.machine_fps] {
        target_fps_ = machine;
        frame_rate_->setText(QString("Frame rate: %1 a second once saved").arg(machine));
        frame_rate_back_->setEnabled(false);
    });
    rate->addWidget(frame_rate_, 1);
    rate->addWidget(frame_rate_back_, 0, Qt::AlignTop);
    t->addLayout(rate);
    right->addWidget(tracking);
    right->addStretch(1);
    tabs_->addTab(settings_page, "Settings");
    gestures_page_ = new GesturesPage(start.gestures, tabs_);
    tabs_->addTab(gestures_page_, "Gestures");

    error_ = new QLabel(this);
    error_->setStyleSheet("color: #cc2222;");
    error_->setWordWrap(true);
    // Hidden until save_and_close() has something to report, so it takes no room in the size
    // worked out below.
    error_->hide();
    dialog->addWidget(error_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new QPushButton("Cancel", this);
    ok_ = new QPushButton("OK", this);
    for (auto* b : {cancel_, ok_})
        b->setMinimumSize(QFontMetrics(b->font()).averageCharWidth() * 12, 40);
    buttons->addWidget(cancel_);
    buttons->addSpacing(10);
    buttons->addWidget(ok_);
    dialog->addLayout(buttons);
    connect(cancel_, &QPushButton::clicked, this, [this] { cancel(); });
    connect(ok_, &QPushButton::clicked, this, [this] { save_and_close(); });
    // Enter in a text field presses OK as well, and so goes through the same checks as a click.
    ok_->setDefault(true);

    // The size is taken from the finished layout and then fixed, so widgets belong above this
    // point. Centring comes after it because it needs the final width and height.
    adjustSize();
    setFixedSize(size());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // On a primary screen 1920 wide that starts at 0, a dialog 900 wide goes to x = 510. The
    // screen's own origin is added because it need not be 0 where there are several monitors.
    move(screen.x() + (screen.width() - width()) / 2,
         screen.y() + (screen.height() - height()) / 2);
    entry_folder_->setFocus();  // the first field takes the keys
    // The constructor ends before exec() shows the dialog, so raising it has to wait for the event
    // loop. With `this` as the context, the calls are dropped if the dialog is destroyed first.
    QTimer::singleShot(100, this, [this] { raise(); });
    QTimer::singleShot(150, this, [this] {
        raise();
        activateWindow();
    });
}

// Searches all descendants, the pages of the tabs included, for the exact label, so rewording a
// box makes a lookup by its old text return null. If two boxes share a label, the first one found
// is returned.
QCheckBox* SettingsWindow::check(const QString& label) const {
    for (auto* b : findChildren<QCheckBox*>())
        if (b->text() == label) return b;
    return nullptr;
}

void SettingsWindow::browse_folder() {
    // The chooser opens at the base folder, not at the folder in the field. Cancelling it returns
    // an empty string, which leaves the field alone; a chosen folder is still checked at OK.
    const QString chosen = QFileDialog::getExistingDirectory(
        this, "Select Screenshots Folder", QString::fromStdString(utf8_from_path(browse_dir_)));
    if (!chosen.isEmpty()) entry_folder_->setText(chosen);
}

// Returns an empty string when the folder can be used, otherwise a reason that fits into the
// caller's sentence. It creates nothing: for /data/shots/new with only /data present, it climbs
// two steps and judges /data.
std::string SettingsWindow::folder_problem(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The folder itself, or the nearest folder above it that is there (the
    // first screenshot makes the rest).
    fs::path place = folder;
    // With the error code passed in, exists() does not throw; a path that cannot be examined
    // counts as absent, and the search goes on above it.
    while (!place.empty() && !fs::exists(place, ec)) {
        const fs::path up = place.parent_path();
        // The parent of a root is the root itself, so without this a drive that is not there would
        // loop for ever. A relative path ends differently: its parents run out to an empty path.
        if (up == place) break;
        place = up;
    }
    if (place.empty() || !fs::exists(place, ec)) return "no part of the path exists";
    // Catches a plain file anywhere along the way, below which no folder could be made.
    if (!fs::is_directory(place, ec)) return utf8_from_path(place) + " is not a folder";
#ifndef _WIN32
    // Making a file or folder inside a directory takes both write and search permission on it. On
    // Windows this step is left out, and only existence and kind are tested.
    if (access(place.c_str(), W_OK | X_OK) != 0)
        return utf8_from_path(place) + ": " + std::strerror(errno);
#endif
    return {};
}

// Every check comes before apply_ is called and returns with its message on show, so a refused
// entry leaves the run and the settings file alone and the fields as typed.
void SettingsWindow::save_and_close() {
    bool number = false;
    const int channel = entry_channel_->text().trimmed().toInt(&number);
    // An empty field, "2a" or a number too large for an int all give 0, which is also a valid
    // channel; only the flag tells them apart.
    if (!number || channel < 0 || channel > 1000) {
        error_->setText("Camera Channel must be a whole number from 0 to 1000. Nothing was saved.");
        error_->show();
        entry_channel_->setFocus();
        entry_channel_->selectAll();
        return;
    }
    const QString folder = entry_folder_->text().trimmed();
    if (folder.isEmpty()) {
        error_->setText("Screenshots Folder must not be empty. Nothing was saved.");
        error_->show();
        return;
    }
    // A pasted line break would reach the settings file as a line of its own.
    if (const std::string c = control_character_in(folder.toStdString()); !c.empty()) {
        error_->setText("Screenshots Folder holds " + QString::fromStdString(c) +
                        ": a folder's name may hold no line break, tab or other control "
                        "character. Nothing was saved.");
        error_->show();
        entry_folder_->setFocus();
        return;
    }
    // The folder as first shown keeps its setting (a bare name stays one); a
    // new one must be a folder screenshots can be written to.
    const bool folder_changed = folder != shown_folder_;
    // An unedited folder is not tested, so one that is out of reach just now, such as a drive not
    // plugged in, does not block saving the other settings.
    if (folder_changed) {
        const std::filesystem::path chosen = path_from_utf8(folder.toStdString());
        // A relative entry is tested where it would lie, "shots" as "/base/shots", but is stored
        // below just as it was typed.
        const std::string problem = folder_problem(
            chosen.is_absolute() || browse_dir_.empty() ? chosen : browse_dir_ / chosen);
        if (!problem.empty()) {
            error_->setText("Screenshots Folder " + folder + " cannot take screenshots: " +
                            QString::fromStdString(problem) + ". Nothing was saved.");
            error_->show();
            entry_folder_->setFocus();
            return;
        }
    }
    SettingsChoice choice;
    Settings& s = choice.settings;
    // Starting from a full copy lets settings that have no field in this dialog pass through
    // unchanged.
    s = start_.settings;
    s.folder = folder_changed ? folder.toStdString() : start_.settings.folder;
    // A value between the slider's steps (65 on a first run) passes unchanged
    // unless the slider was moved.
    const double opacity = start_.settings.default_opacity;
    // With 65.5 at the start and the slider still at 65, 65.5 is stored; with the slider at 70, 70
    // is stored.
    s.default_opacity =
        opacity_->value() == static_cast<int>(opacity) ? opacity : opacity_->value();
    s.default_bg_video = bg_video_->isChecked();
    s.default_tracking = tracking_->isChecked();
    // No field offers a window size: each OK stores "medium", whatever the start settings held.
    s.default_window_size = "medium";
    s.default_camera_channel = channel;
    s.default_show_splash = show_splash_->isChecked();
    s.default_always_on_top = always_on_top_->isChecked();
    s.default_show_overlay = chk_show_overlay_->isChecked();
    s.default_two_hand_mode = two_hands_->isChecked();
    s.default_training_mode = training_->isChecked();
    s.default_show_shortcuts_on_focus = splash_text_->isChecked();
    // The box knows two states, so any start value other than "all" is stored as "window".
    s.default_pointer_screen = all_monitors_->isChecked() ? "all" : "window";
    s.default_start_at_login = start_at_login_->isChecked();
    s.default_dwell_click = dwell_click_->isChecked();
    s.default_dwell_seconds = dwell_seconds_->value();
    s.default_dwell_radius = dwell_radius_->value();
    // Back from per cent to a fraction, 30 to 0.3. The divisor is a double because 30 / 100 in
    // whole numbers would give 0.
    s.default_precision_aid = precision_aid_->value() / 100.0;
    s.default_pointer_filter = pointer_filter_->currentData().toString().toStdString();
    s.default_pause_for_real_input = pause_->isChecked();
    s.default_pause_seconds = pause_seconds_->value();
    choice.practice_mode = practice_->isChecked();
    choice.target_fps = target_fps_;
    choice.gestures = gestures_page_->bindings().entries_to_save(start_.settings.gestures);
    // The callback saves and applies before it returns, so its result describes what has already
    // happened.
    const SaveResult result = apply_(choice);
    if (result.saved()) {
        accept();
        return;
    }
    const QString why = QString::fromStdString(result.problem);
    // The file was not written in either case here. The difference is whether the run uses the new
    // settings: if not, Cancel keeps its meaning; if so, the button only closes the dialog.
    if (!result.in_force) {
        error_->setText("The settings could not be applied: " + why + ". Nothing was changed.");
    } else {
        error_->setText("These settings apply to this run but could not be saved: " + why + ".");
        // Nothing is left to cancel.
        cancel_->setText("Close");
    }
    // Without accept() the dialog stays open, so the entries can be changed and OK pressed again.
    error_->show();
}

}  // namespace kelmtor
