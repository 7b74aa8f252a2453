#include "gui/app_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPixmap>
#include <QScrollBar>
#include <QThread>
#include <cstdio>
#include <ctime>
#include <opencv2/imgproc.hpp>

#include "core/app_logger.h"
#include "core/clock.h"
#include "core/paths.h"
#include "gui/help_window.h"

namespace kelmtor {
namespace {

constexpr int kStripHeight = 25;

std::string console_stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char stamp[40];
    std::strftime(stamp, sizeof(stamp), "[%d:%m:%y] [%H:%M:%S] ", &local);
    return stamp;
}

const char* kPracticeOn =
    "PRACTICE MODE: the gestures act on nothing; every action they would send is shown "
    "here and in the status line.";

const char* kButtonStyle =
    "QPushButton { background: #1F1812; color: #E6C8A6; border: none; }"
    "QPushButton:pressed { background: #2D241C; color: #FFFFFF; }";

}  // namespace

AppWindow::AppWindow(Collaborators c)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      c_(std::move(c)),
      desktop_(c_.desktop),
      frame_renderer_(c_.config_manager, c_.resource_dir),
      states_(*this, c_.desktop.windows(), c_.desktop.session(), *this),
      overlay_canvas_(QFontDatabase::systemFont(QFontDatabase::FixedFont)) {
    const auto v = c_.config_manager.values();
    applied_ = *v;
    app_start_time_ = system_clock().wall_seconds();
    is_startup_ = true;
    states_.opacity_val = v->default_opacity;
    show_window_flag_ = v->default_bg_video;
    track_flag_ = v->default_tracking;
    states_.always_on_top = v->default_always_on_top;

    home_screen_ = primary_monitor();
    geometry_ = compute_display_geometry(home_screen_.width, home_screen_.height,
                                         c_.camera_manager.width(), c_.camera_manager.height());
    setup_ui();
    states_.apply_transparency(100);

    if (desktop_.session().keep_awake(true)) {
        log_message("System keep-awake enabled.");
    } else {
        log_message("Could not enable keep-awake: the desktop refused the request");
    }

    pipeline_ = std::make_unique<GesturePipeline>(
        GesturePipeline::Collaborators{
            .config = c_.config_manager,
            .camera = c_.camera_manager,
            .hand_tracker = std::move(c_.hand_tracker),
            .gr = c_.gesture_recognizer,
            .actions = c_.action_controller,
            .desktop = desktop_,
            .host = *this,
            .person_model = c_.person_model,
            .training_dir = c_.data_dir,
            .stats = c_.stats,
            .worker_message = [this](const std::string& text) { log_message(text); },
            .worker_status_changed =
                [this] {
                    QMetaObject::invokeMethod(
                        this, [this] { update_console_header(); }, Qt::QueuedConnection);
                },
            .packet_ready =
                [this] {
                    QMetaObject::invokeMethod(
                        this, [this] { take_packet_now(); }, Qt::QueuedConnection);
                }},
        *v, geometry_);
    pipeline_->start();
    if (c_.practice) {
        // Sentences may come from the click workers: they reach the console here.
        c_.practice->set_reporter([this](const std::string& sentence) {
            QMetaObject::invokeMethod(
                this, [this, sentence] { practice_said(sentence); }, Qt::QueuedConnection);
        });
        if (c_.practice->practice()) {
            pipeline_->dispatcher().set_practice(true);
            log_message(kPracticeOn);
        }
    }

    profile_timer_.setInterval(500);
    connect(&profile_timer_, &QTimer::timeout, this, [this] {
        pipeline_->poll_profile();
        if (!exited_) states_.follow_focus();
    });
    profile_timer_.start();
    tick_timer_.setSingleShot(true);
    connect(&tick_timer_, &QTimer::timeout, this, [this] { process_frame(); });
    tick_timer_.start(FrameDispatcher::kTickMs);
}

AppWindow::~AppWindow() {
    if (c_.practice) c_.practice->set_reporter({});
    tick_timer_.stop();
    profile_timer_.stop();
    if (pipeline_) pipeline_->stop();
    states_.unregister_hot_key();
    c_.action_controller.join_workers();
}

QFont AppWindow::mono(int points, bool bold) const {
    QFont f = QFontDatabase::families().contains("Consolas")
                  ? QFont("Consolas")
                  : QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

void AppWindow::setup_ui() {
    setWindowTitle("Kelmtor Gesture Controller");
    setFocusPolicy(Qt::StrongFocus);
    QTimer::singleShot(100, this, [this] { states_.set_appwindow(); });

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);

    label_ = new QLabel(this);
    label_->setStyleSheet("background: black; border: none;");
    label_->setFocusPolicy(Qt::NoFocus);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(label_, 1, 0);

    console_frame_ = new QFrame(this);
    console_frame_->setStyleSheet("background: #1F1812;");
    console_frame_->setFixedHeight(kStripHeight);
    auto* strip = new QHBoxLayout(console_frame_);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(0);
    console_header_ = new QLabel("TRACKING: ON | GESTURE: None", console_frame_);
    console_header_->setStyleSheet("color: #E6C8A6; padding-left: 5px; padding-right: 5px;");
    light_quality_text_ = new QLabel("LIGHT:", console_frame_);
    light_quality_text_->setStyleSheet("color: #A69580; padding-right: 5px;");
    light_quality_text_->setFont(mono(8, true));
    light_quality_block_ = new QLabel(console_frame_);
    light_quality_block_->setFixedSize(14, 10);
    light_quality_block_->setStyleSheet("background: #FF0000;");
    strip->addWidget(console_header_, 1);
    strip->addWidget(light_quality_text_);
    strip->addWidget(light_quality_block_);
    strip->addSpacing(5);
    grid->addWidget(console_frame_, 2, 0);
    for (QWidget* handle :
         {static_cast<QWidget*>(console_frame_), static_cast<QWidget*>(console_header_),
          static_cast<QWidget*>(light_quality_text_),
          static_cast<QWidget*>(light_quality_block_)}) {
        handle->setCursor(Qt::SizeAllCursor);
        handle->installEventFilter(this);
    }

    log_text_ = new QPlainTextEdit(this);
    log_text_->setReadOnly(true);
    log_text_->setFocusPolicy(Qt::NoFocus);
    log_text_->setStyleSheet("background: #0A0A0A; color: #00FF00; border: none;");
    log_text_->setFont(mono(10, false));
    log_text_->setWordWrapMode(QTextOption::WordWrap);
    log_text_->setFixedHeight(QFontMetrics(log_text_->font()).lineSpacing() * 7 + 8);
    log_text_->setPlainText("System initialized...");
    grid->addWidget(log_text_, 3, 0);

    const QString glyphs[] = {QString::fromUtf8("\u2699"), QString::fromUtf8("\u21BA"),
                              QString::fromUtf8("\u2715")};
    const QString tips[] = {"Settings (S)", "Reset the training progress", "Leave training mode"};
    QPushButton** buttons[] = {&btn_settings_, &btn_reset_, &btn_exit_training_};
    for (int i = 0; i < 3; ++i) {
        *buttons[i] = new QPushButton(glyphs[i], this);
        (*buttons[i])
            ->setStyleSheet(i == 2
                                ? QString(kButtonStyle).replace("color: #FFFFFF", "color: #FF4444")
                                : QString(kButtonStyle));
        (*buttons[i])->setCursor(Qt::PointingHandCursor);
        (*buttons[i])->setFocusPolicy(Qt::NoFocus);
        (*buttons[i])->setFixedSize(34, 34);
        (*buttons[i])->setToolTip(tips[i]);
        (*buttons[i])->hide();
    }

    connect(btn_settings_, &QPushButton::clicked, this, [this] { show_settings(); });
    connect(btn_reset_, &QPushButton::clicked, this, [this] { ask_reset_training(); });
    connect(btn_exit_training_, &QPushButton::clicked, this, [this] { exit_training_mode(); });

    const cv::Mat black(geometry_.crop.h, geometry_.crop.w, CV_8UC3, cv::Scalar::all(0));
    show_preview(black);
    apply_window_size();
}

ScreenRect AppWindow::primary_monitor() {
    return kelmtor::primary_monitor(desktop_.screen());
}

void AppWindow::apply_window_size() {
    const auto v = c_.config_manager.values();
    // The home position is on the primary monitor as it is now: monitors may
    // have come or gone since the start.
    home_screen_ = primary_monitor();
    geometry_ =
        compute_display_geometry(home_screen_.width, home_screen_.height, c_.camera_manager.width(),
                                 c_.camera_manager.height(), TrackpadMargins::of(*v));
    if (pipeline_) pipeline_->set_geometry(geometry_);

    const int vis_w = geometry_.vis_w();
    const int vis_h = geometry_.vis_h();
    label_->setFixedSize(vis_w, vis_h);
    console_frame_->setFixedWidth(vis_w);
    const bool console = applied_.default_show_console;
    console_header_->setFont(mono(console ? 10 : 8, console));
    log_text_->setVisible(console);
    log_text_->setFixedWidth(vis_w);
    const int console_h = console ? log_text_->height() : 0;
    const int width = vis_w;
    const int height = vis_h + kStripHeight + console_h;
    const int usable = geometry_.screen_height - 65;
    const int x = home_screen_.x + (geometry_.screen_width - width) / 2;
    const int y =
        home_screen_.y + (usable > 1 ? usable - height : geometry_.screen_height - height - 65);
    setFixedSize(width, height);
    setGeometry(x, y, width, height);
}

void AppWindow::update_console_header() {
    if (pipeline_) pipeline_->dispatcher().refresh_status_line();
}

void AppWindow::update_console_header(const std::string& status_text) {
    console_header_->setText(QString::fromStdString(status_text + status_note_));
}

void AppWindow::set_status_note(const std::string& note) {
    status_note_ = note;
    update_console_header();
}

void AppWindow::log_message(const std::string& text) {
    try {
        log_event("APP: " + text);
    } catch (...) {
    }
    const std::string line = console_stamp() + text;
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
    const auto append = [this, line] {
        log_text_->appendPlainText(QString::fromStdString(line));
        log_text_->verticalScrollBar()->setValue(log_text_->verticalScrollBar()->maximum());
    };
    if (QThread::currentThread() == thread()) {
        append();
    } else {
        QMetaObject::invokeMethod(this, append, Qt::QueuedConnection);
    }
}

void AppWindow::set_practice(bool on) {
    if (!c_.practice || on == c_.practice->practice()) return;
    // Whatever the gestures hold is let go on the side that holds it.
    pipeline_->release_held_input();
    c_.practice->set_practice(on);
    pipeline_->dispatcher().set_practice(on);
    log_message(on ? kPracticeOn : "Practice mode off: the gestures act on the desktop again.");
}

void AppWindow::practice_said(const std::string& sentence) {
    if (exited_ || !practice()) return;
    log_message(sentence);
    pipeline_->dispatcher().note_practice_action(sentence);
}

void AppWindow::toggle_camera_feed() {
    const bool raw = !pipeline_->show_raw_camera();
    pipeline_->set_show_raw_camera(raw);
    // Set, the worker shows the motion mask; clear, the camera picture.
    log_message(raw ? "[C] Camera View: B&W MASK" : "[C] Camera View: RAW RGB");
}

void AppWindow::toggle_video() {
    show_window_flag_ = !show_window_flag_;
    log_message(show_window_flag_ ? "[V] Background Video: VISIBLE"
                                  : "[V] Background Video: HIDDEN");
}

void AppWindow::toggle_tracking() {
    track_flag_ = !track_flag_;
    if (pipeline_) pipeline_->publish_vision_settings();
}

void AppWindow::key_pressed(const QString& text) {
    if (text.isEmpty()) return;
    const QChar key = text.at(0).toLower();
    if (key == 's') {
        show_settings();
    } else if (key == 'r') {
        show_training();
    } else if (key == 'v') {
        toggle_video();
    } else if (key == 'z') {
        toggle_transparency();
    } else if (key == 'm') {
        minimize_window();
    } else if (key == 'x') {
        exit_app();
    } else if (key == 't') {
        toggle_tracking();
        update_console_header();
    } else if (key == 'k') {
        toggle_skeleton();
    } else if (key == 'c') {
        toggle_camera_feed();
    }
}

void AppWindow::keyPressEvent(QKeyEvent* event) {
    key_pressed(event->text());
}

void AppWindow::closeEvent(QCloseEvent* event) {
    try {
        desktop_.session().keep_awake(false);
    } catch (...) {
    }
    exit_app();
    event->accept();
}

bool AppWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        states_.on_focus_in();
    } else if (event->type() == QEvent::WindowDeactivate && !exited_) {
        states_.on_focus_out();
    }
    return QWidget::event(event);
}

bool AppWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton) {
            drag_start_ = e->globalPosition().toPoint() - frameGeometry().topLeft();
            return true;
        }
    } else if (event->type() == QEvent::MouseMove) {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->buttons() & Qt::LeftButton) {
            move(e->globalPosition().toPoint() - drag_start_);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AppWindow::start_focus_period() {
    app_start_time_ = system_clock().wall_seconds();
    is_startup_ = false;
}

void AppWindow::show_corner_buttons(bool shown) {
    const int vis_w = geometry_.vis_w();
    btn_settings_->setVisible(shown);
    const bool training = applied_.default_training_mode;
    btn_reset_->setVisible(shown && training);
    btn_exit_training_->setVisible(shown && training);
    if (!shown) return;
    btn_settings_->move(vis_w - 38, 6);
    btn_settings_->raise();
    if (training) {
        btn_reset_->move(vis_w - 76, 6);
        btn_exit_training_->move(vis_w - 114, 6);
        btn_reset_->raise();
        btn_exit_training_->raise();
    }
}

WindowFlags AppWindow::flags() const {
    WindowFlags f;
    f.track_flag = track_flag_;
    f.training_mode = applied_.default_training_mode;
    f.two_hand_mode = applied_.default_two_hand_mode;
    f.always_on_top = states_.always_on_top;
    f.show_overlay = applied_.default_show_overlay;
    f.is_solid_override = states_.is_solid_override;
    return f;
}

WindowId AppWindow::overlay_window() {
    return overlay_.isVisible() ? static_cast<WindowId>(overlay_.winId()) : 0;
}

void AppWindow::set_light_swatch(const std::string& colour) {
    // A new style sheet polishes the swatch anew: only when the colour changes.
    const QString sheet = QString("background: %1;").arg(colour.c_str());
    if (light_quality_block_->styleSheet() != sheet) light_quality_block_->setStyleSheet(sheet);
}

RenderedFrame AppWindow::render(const FrameView& view) {
    RenderRequest request(view.image, view.results);
    request.display = view.display;
    request.now = system_clock().wall_seconds();
    request.app_start_time = app_start_time_;
    request.show_window_flag = show_window_flag_;
    request.hidden = view.hidden;
    request.bbox = geometry_.bbox;
    request.track_flag = track_flag_;
    request.show_skeleton_flag = show_skeleton_flag_;
    request.training_mode = applied_.default_training_mode;
    request.glow = view.glow;
    request.mediapipe_crashed = view.tracker_crashed;
    request.validator_text = view.person_text;
    request.light_score = view.light_score;
    request.light_issues = view.light_issues;
    request.active_modifiers = view.active_modifiers;
    request.is_3fp_ready = view.is_3fp_ready;
    request.is_focused = states_.is_solid_override;
    request.region = view.region;
    if (view.training) {
        request.training_lines = view.training->lines;
        request.training_checklist = view.training->checklist;
        request.training_completed = view.training->completed;
        request.training_notes = view.training->notes;
    }
    if (practice()) {
        // Where the pointer would be, in display-frame pixels.
        if (const auto pos = c_.action_controller.last_cursor_pos()) {
            const ScreenRect area = pipeline_->pointer_area().area(
                main_window(), {0, 0, geometry_.screen_width, geometry_.screen_height});
            const auto& b = geometry_.bbox;
            request.practice_pointer = cv::Point(
                b.x1 + (pos->first - area.x) * geometry_.box_w() / std::max(1, area.width),
                b.y1 + (pos->second - area.y) * geometry_.box_h() / std::max(1, area.height));
        }
    }
    auto [image, colour] = frame_renderer_.render_frame(request);
    const cv::Rect full(cv::Point(), DisplayFrame(view.image.size(), view.display).display());
    return {image, colour, view.region.empty() ? cv::Point() : (view.region & full).tl()};
}

void AppWindow::show_overlay(const RenderedFrame& frame, const FrameView& view) {
    OverlayState state;
    state.two_hand_mode = applied_.default_two_hand_mode;
    state.track_flag = track_flag_;
    state.active_modifiers = view.active_modifiers;
    state.light_colour = view.light_colour;
    state.light_score = view.light_colour ? view.light_score : -1;
    state.light_issues = view.light_issues;
    overlay_.show_picture(
        overlay_canvas_.draw(frame.image, view.results, frame.frame_colour, state), home_screen_);
}

void AppWindow::show_preview(const cv::Mat& picture) {
    // Straight into the pixel format the screen's pixmaps use, in a picture
    // the pixmap then takes over: no second conversion, no copy.
    QImage image(picture.cols, picture.rows, QImage::Format_RGB32);
    cv::Mat pixels(picture.rows, picture.cols, CV_8UC4, image.bits(),
                   static_cast<std::size_t>(image.bytesPerLine()));
    cv::cvtColor(picture, pixels, cv::COLOR_RGB2BGRA);
    label_->setPixmap(QPixmap::fromImage(std::move(image)));
}

void AppWindow::process_frame() {
    if (exited_) return;
    const int delay = pipeline_->tick();
    if (c_.practice) c_.practice->flush();
    if (frame_limit_reached()) return;
    // Asleep, the worker's few packets are each taken as they come, and the
    // cooldowns the timer counts ran out long before: it can wait longer.
    constexpr int kAsleepTickMs = 100;
    const bool asleep = pipeline_->worker().sleep_mode() && delay == FrameDispatcher::kTickMs;
    tick_timer_.start(asleep ? kAsleepTickMs : delay);
}

void AppWindow::take_packet_now() {
    // Between the timer's ticks, unless the dispatcher is backing off after
    // failures; never inside a running tick (the packet waits for the next).
    if (exited_ || !pipeline_ || pipeline_->dispatcher().ticking() ||
        pipeline_->dispatcher().error_delay() != FrameDispatcher::kTickMs)
        return;
    pipeline_->tick(false);
    if (c_.practice) c_.practice->flush();
    frame_limit_reached();
}

bool AppWindow::frame_limit_reached() {
    if (!pipeline_->dispatcher().last_tick_was_pass() || c_.frame_limit <= 0 ||
        ++passes_ < c_.frame_limit)
        return false;
    exit_app();
    return true;
}

void AppWindow::exit_app() {
    if (exited_) return;
    exited_ = true;
    pipeline_->dispatcher().training().save_training_progress();
    log_message("KELMTOR APPLICATION CLOSED");
    pipeline_->release_held_input();
    tick_timer_.stop();
    profile_timer_.stop();
    pipeline_->stop();
    c_.camera_manager.release();
    states_.unregister_hot_key();
    c_.action_controller.join_workers();
    overlay_.hide();
    hide();
    QCoreApplication::quit();
}

}  // namespace kelmtor

namespace kelmtor {

Settings AppWindow::current_settings() const {
    Settings s = *c_.config_manager.values();
    s.default_camera_channel = c_.camera_manager.channel();
    s.default_opacity = states_.opacity_val;
    s.default_bg_video = show_window_flag_;
    s.default_tracking = track_flag_;
    s.default_start_at_login = c_.start_at_login && c_.start_at_login->enabled();
    return s;
}

SettingsStart AppWindow::settings_start() const {
    SettingsStart s;
    s.settings = current_settings();
    s.error_log = c_.error_log;
    s.practice_mode = practice();
    s.gestures = pipeline_->dispatcher().bindings();
    return s;
}

std::vector<std::string> AppWindow::gestures_in_force() const {
    const GestureBindings& b = pipeline_->dispatcher().bindings();
    std::vector<std::string> lines;
    for (const auto& g : gesture_table()) {
        std::string line = std::string(g.name) + ": ";
        if (!b.on(g.id)) {
            line += "off";
        } else {
            line += g.action;
            if (!b.chord(g.id).empty()) line += " (" + key_chord_text(b.chord(g.id)) + ")";
        }
        lines.push_back(line);
    }
    return lines;
}

void AppWindow::show_settings() {
    if (settings_window_) return;
    SettingsWindow dialog(
        this, settings_start(), c_.pictures_dir, find_asset(c_.resource_dir, "K-logo-glass.png"),
        [this](const SettingsChoice& choice) {
            return apply_settings(choice.settings, choice.gestures, choice.practice_mode);
        });
    settings_window_ = &dialog;
    dialog.exec();
    settings_window_ = nullptr;
}

void AppWindow::show_training() {
    if (help_window_) return;
    HelpWindow help(this, find_asset(c_.resource_dir, "README.md"), gestures_in_force());
    help_window_ = &help;
    help.exec();
    help_window_ = nullptr;
}

SaveResult AppWindow::apply_settings(const Settings& s,
                                     const std::optional<GestureEntries>& gestures,
                                     std::optional<bool> practice_mode) {
    const SaveResult result = c_.config_manager.save_config(s, gestures);
    if (!result.in_force) return result;
    // Ticked, the entry is written again at every OK, so that an entry of an
    // earlier version or of a copy that moved becomes this copy's own.
    const bool starts_now = c_.start_at_login && c_.start_at_login->enabled();
    if (c_.start_at_login && (s.default_start_at_login || starts_now)) {
        std::string error;
        if (c_.start_at_login->set_enabled(s.default_start_at_login, error)) {
            if (starts_now != s.default_start_at_login)
                log_message(s.default_start_at_login
                                ? "Start with the desktop: on (" + c_.start_at_login->place() + ")"
                                : "Start with the desktop: off");
        } else {
            log_message("Start with the desktop: not changed, " + error);
            log_error("Start with the desktop: " + error);
        }
    }
    if (practice_mode) set_practice(*practice_mode);
    applied_ = s;
    // The gestures as saved.
    applied_.gestures = c_.config_manager.values()->gestures;
    states_.opacity_val = s.default_opacity;
    show_window_flag_ = s.default_bg_video;
    track_flag_ = s.default_tracking;
    states_.always_on_top = s.default_always_on_top;
    pipeline_->apply(applied_);
    show_corner_buttons(states_.is_solid_override && isActiveWindow());
    apply_window_size();
    const int channel = s.default_camera_channel;
    if (c_.camera_manager.source().file.empty()) {
        if (c_.camera_manager.channel() != channel) c_.camera_manager.change_channel(channel);
    } else if (channel != c_.camera_manager.channel()) {
        // A video given on the command line stays the camera for this run.
        log_message("Camera channel " + std::to_string(channel) +
                    " saved; the video stays the camera for this run.");
    }
    states_.apply_transparency(states_.is_solid_override ? 100 : states_.opacity_val);
    return result;
}

void AppWindow::ask_reset_training() {
    if (reset_question_) return;
    // Asked without a nested event loop: the answer comes back as a signal,
    // and the frames go on meanwhile.
    auto* box = new QMessageBox(QMessageBox::Question, "Reset Training Progress",
                                "Clear every completed gesture of the training checklist?",
                                QMessageBox::Yes | QMessageBox::No, this);
    box->setDefaultButton(QMessageBox::No);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [this, box] {
        if (box->standardButton(box->clickedButton()) == QMessageBox::Yes) reset_training_state();
    });
    reset_question_ = box;
    box->open();
}

void AppWindow::reset_training_state() {
    pipeline_->dispatcher().training().reset_training_state();
}

void AppWindow::exit_training_mode() {
    const bool was_solid = states_.is_solid_override;
    states_.is_solid_override = false;
    Settings s = current_settings();
    s.default_window_size = "medium";
    s.default_training_mode = false;
    const SaveResult result = apply_settings(s);
    if (!result.in_force) {
        states_.is_solid_override = was_solid;
        log_message("Training Mode stays on: " + result.problem);
    } else if (!result.problem.empty()) {
        log_message("Exited Training Mode for this run; it could not be saved: " + result.problem);
    } else {
        log_message("Exited Training Mode.");
    }
}

}  // namespace kelmtor
