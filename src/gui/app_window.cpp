/*
 * Builds the main window and its helpers, then ties their lifetimes together. The widgets and the
 * host come first, then the pipeline, its timer and the settings controller, which hold references
 * to what was built before them. From then on the timer drives the pipeline, while keys, corner
 * buttons and mouse drags are passed to the host, the window states or the settings. Leaving goes
 * through exit_app, which takes things down in a fixed order and runs once; the destructor repeats
 * the steps that must not be missed.
 */
#include "gui/app_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QTimer>

#include "core/paths.h"

namespace kelmtor {

// states_ is built from c_, not from the moved parameter, so c_ must stay declared before states_
// in the class.
AppWindow::AppWindow(Collaborators c)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      c_(std::move(c)),
      states_(*this, c_.desktop.windows(), c_.desktop.session(), *this) {
    const auto v = c_.config_manager.values();
    states_.opacity_val = v->default_opacity;
    states_.always_on_top = v->default_always_on_top;
    home_screen_ = primary_monitor(c_.desktop.screen());
    // A first geometry without the trackpad margins, needed for the size of the blank preview in
    // setup_ui. apply_window_size replaces it with the full one before the pipeline receives it.
    geometry_ = compute_display_geometry(home_screen_.width, home_screen_.height,
                                         c_.camera_manager.width(), c_.camera_manager.height());
    // Must come before the first log_message, which writes to the console made here, and before
    // the pipeline, which takes a reference to the host made here.
    setup_ui();
    states_.apply_transparency(100);
    log_message(c_.desktop.session().keep_awake(true)
                    ? "System keep-awake enabled."
                    : "Could not enable keep-awake: the desktop refused the request");

    pipeline_ = std::make_unique<GesturePipeline>(
        GesturePipeline::Collaborators{
            .config = c_.config_manager,
            .camera = c_.camera_manager,
            .hand_tracker = std::move(c_.hand_tracker),
            .gr = c_.gesture_recognizer,
            .actions = c_.action_controller,
            .desktop = c_.desktop,
            .host = *host_,
            .person_model = c_.person_model,
            .training_dir = c_.data_dir,
            .stats = c_.stats,
            .worker_message = [this](const std::string& text) { log_message(text); },
            .worker_status_changed =
                [this] {
                    // Queued, so that the status line is refreshed later by the window's own event
                    // loop and not inside the worker's call.
                    QMetaObject::invokeMethod(
                        this, [this] { update_console_header(); }, Qt::QueuedConnection);
                },
            .packet_ready = [this] { timer_->packet_arrived(); },
            .physical_input = c_.physical_input},
        *v, geometry_);
    // The host and the pipeline need each other: the pipeline takes the host by reference, and the
    // host learns of the pipeline here.
    host_->attach(pipeline_.get());
    timer_.emplace(PipelineTimer::Parts{.owner = *this,
                                        .pipeline = *pipeline_,
                                        .practice = c_.practice,
                                        .frame_limit = c_.frame_limit,
                                        .limit_reached = [this] { exit_app(); },
                                        .every_half_second = [this] { states_.follow_focus(); }});
    // Started only after timer_ is filled, because packet_ready reaches through it.
    pipeline_->start();
    settings_ = std::make_unique<SettingsController>(
        SettingsController::Parts{.window = *this,
                                  .window_ops = *this,
                                  .states = states_,
                                  .host = *host_,
                                  .pipeline = *pipeline_,
                                  .config = c_.config_manager,
                                  .camera = c_.camera_manager,
                                  .actions = c_.action_controller,
                                  .start_at_login = c_.start_at_login,
                                  .practice = c_.practice,
                                  .resource_dir = c_.resource_dir,
                                  .pictures_dir = c_.pictures_dir,
                                  .error_log = c_.error_log});

    // Last of all: a pass that reaches the frame limit calls exit_app, which uses settings_.
    timer_->start();
}

// Needed when the window goes without exit_app having run. The timer stops first so that no new
// pass begins, and the settings controller goes before the pipeline it refers to.
AppWindow::~AppWindow() {
    if (timer_) timer_->stop();
    settings_.reset();
    if (pipeline_) pipeline_->stop();
    states_.unregister_hot_key();
    c_.action_controller.join_workers();
}

void AppWindow::setup_ui() {
    setWindowTitle("Kelmtor Gesture Controller");
    setFocusPolicy(Qt::StrongFocus);
    // With this as the context, the call is dropped if the window is destroyed within the 100 ms.
    QTimer::singleShot(100, this, [this] { states_.set_appwindow(); });

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    label_ = new QLabel(this);
    label_->setStyleSheet("background: black; border: none;");
    label_->setFocusPolicy(Qt::NoFocus);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(label_, 1, 0);
    strip_ = new StatusStrip(this);
    grid->addWidget(strip_, 2, 0);
    // Mouse events on these parts of the strip go through eventFilter, which moves the frameless
    // window.
    for (QWidget* handle : strip_->drag_handles()) handle->installEventFilter(this);
    log_text_ = new ConsoleView(this);
    grid->addWidget(log_text_, 3, 0);

    // The callbacks use settings_ and pipeline_, which do not exist yet; they are looked up only
    // when a button is clicked.
    buttons_.emplace(
        this, [this] { show_settings(); }, [this] { ask_reset_training(); },
        [this] { exit_training_mode(); });

    host_ = std::make_unique<WindowHost>(
        WindowHost::Parts{.window = *this,
                          .states = states_,
                          .windows = c_.desktop.windows(),
                          .actions = c_.action_controller,
                          .config = c_.config_manager,
                          .resource_dir = c_.resource_dir,
                          .preview = *label_,
                          .status = strip_->status(),
                          .swatch = strip_->swatch(),
                          .log_message = [this](const std::string& text) { log_message(text); },
                          .practice = c_.practice});
    // A black picture of the crop's size stands in until frames are shown.
    host_->show_preview(cv::Mat(geometry_.crop.h, geometry_.crop.w, CV_8UC3, cv::Scalar::all(0)));
    apply_window_size();
}

void AppWindow::apply_window_size() {
    // The home position is on the primary monitor as it is now: monitors may
    // have come or gone since the start.
    home_screen_ = primary_monitor(c_.desktop.screen());
    geometry_ = compute_display_geometry(home_screen_.width, home_screen_.height,
                                         c_.camera_manager.width(), c_.camera_manager.height(),
                                         TrackpadMargins::of(*c_.config_manager.values()));
    host_->set_geometry(geometry_, home_screen_);
    // Null on the first call, made from setup_ui; the constructor then hands the finished geometry
    // to the pipeline itself.
    if (pipeline_) pipeline_->set_geometry(geometry_);

    const int vis_w = geometry_.vis_w();
    const int vis_h = geometry_.vis_h();
    label_->setFixedSize(vis_w, vis_h);
    strip_->setFixedWidth(vis_w);
    // The pipeline's settings count once it exists; before that the configured default decides
    // whether the console shows.
    const bool console = pipeline_ ? pipeline_->settings().default_show_console
                                   : c_.config_manager.values()->default_show_console;
    strip_->follow_console(console);
    log_text_->setVisible(console);
    log_text_->setFixedWidth(vis_w);
    const int width = vis_w;
    const int height = vis_h + StatusStrip::kHeight + (console ? log_text_->height() : 0);
    // The window is centred with its lower edge 65 pixels above the monitor's. On a 1920x1080
    // monitor at (0, 0), a 640x500 window gets x = (1920 - 640) / 2 = 640 and y = 1015 - 500 =
    // 515. The monitor's own x and y are added for one that does not start at the origin.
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

void AppWindow::tell_once(const std::string& text, const std::string& status_note) {
    // The note and the status line are renewed even for a text already told; only the log line and
    // the box are held back by the check below.
    if (!status_note.empty()) set_status_note(status_note);
    update_console_header();
    if (!told_.insert(text).second) return;
    log_message(text);
    // The window's own box, so that it stays above the window; shown once
    // the window has come to the front after its start.
    QTimer::singleShot(400, this, [this, text] {
        auto* box = new QMessageBox(QMessageBox::Warning, "Kelmtor", QString::fromStdString(text),
                                    QMessageBox::Ok, this);
        box->setWindowModality(Qt::NonModal);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setObjectName("notice");
        box->show();
    });
}

void AppWindow::set_status_note(const std::string& note) {
    host_->set_status_note(note);
    update_console_header();
}

void AppWindow::key_pressed(const QString& text) {
    if (text.isEmpty()) return;
    const std::pair<char, std::function<void()>> keys[] = {
        {'s', [this] { show_settings(); }},
        {'r', [this] { show_training(); }},
        {'v', [this] { host_->toggle_video(); }},
        {'z', [this] { states_.toggle_transparency(); }},
        {'m', [this] { states_.minimize_window(); }},
        {'x', [this] { exit_app(); }},
        {'t', [this] { host_->toggle_tracking(), update_console_header(); }},
        {'k', [this] { host_->toggle_skeleton(); }},
        {'c', [this] { host_->toggle_camera_feed(); }}};
    // Compares the typed character, not the key code, so the shortcuts follow the keyboard layout.
    // Only the first character counts, and one without an entry does nothing.
    const QChar key = text.at(0).toLower();
    for (const auto& [k, act] : keys)
        if (key == QChar(k)) return act();
}

void AppWindow::keyPressEvent(QKeyEvent* event) {
    key_pressed(event->text());
}

void AppWindow::closeEvent(QCloseEvent* event) {
    // A desktop that fails to end keep-awake must not stop the shutdown that follows.
    try {
        c_.desktop.session().keep_awake(false);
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
            // Remembers where inside the window the press fell, so the window keeps its place
            // under the pointer. With the window at (100, 100), a press at (130, 110) stores (30,
            // 10); moving to (200, 150) puts the window at (170, 140).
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

void AppWindow::show_corner_buttons(bool shown) {
    buttons_->show(shown, training_mode(), geometry_.vis_w());
}

void AppWindow::exit_app() {
    // Several ways lead here: the x key, closing the window and the frame limit. The flag is set
    // before any other step, so a call made during the shutdown returns at once.
    if (exited_) return;
    exited_ = true;
    settings_->stop();
    pipeline_->dispatcher().training().save_training_progress();
    log_message("KELMTOR APPLICATION CLOSED");
    // Comes before the stops, while the pipeline can still let go of what it holds down.
    pipeline_->release_held_input();
    timer_->stop();
    pipeline_->stop();
    // Only after the pipeline has stopped, since its worker reads frames from this camera.
    c_.camera_manager.release();
    states_.unregister_hot_key();
    c_.action_controller.join_workers();
    host_->overlay().hide();
    hide();
    QCoreApplication::quit();
}

void AppWindow::show_training() {
    if (help_window_) return;
    HelpWindow help(this, find_asset(c_.resource_dir, "README.md"),
                    gestures_in_force(pipeline_->dispatcher().bindings()),
                    pointer_help(*c_.config_manager.values()));
    // Points at a local object, so it is valid only while exec runs its nested event loop. It is
    // cleared straight after, and a call in between returns at the check above.
    help_window_ = &help;
    help.exec();
    help_window_ = nullptr;
}

void AppWindow::ask_reset_training() {
    if (reset_question_) return;
    // Asked without a nested event loop: the answer comes back as a signal,
    // and the frames go on meanwhile.
    auto* box = new QMessageBox(QMessageBox::Question, "Reset Training Progress",
                                "Clear every completed gesture of the training checklist?",
                                QMessageBox::Yes | QMessageBox::No, this);
    // Pressing Enter without choosing therefore leaves the progress as it is.
    box->setDefaultButton(QMessageBox::No);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [this, box] {
        if (box->standardButton(box->clickedButton()) == QMessageBox::Yes)
            pipeline_->dispatcher().training().reset_training_state();
    });
    // A QPointer, which turns null when the box deletes itself on closing; that is what lets the
    // question be asked again.
    reset_question_ = box;
    box->open();
}

}  // namespace kelmtor
