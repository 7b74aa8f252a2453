/*
 * Turns calls for pointer moves, clicks, wheel turns and keys into input on the desktop, each
 * action but pointer moves being logged first. Exceptions from the injection are swallowed, so the
 * remembered state moves on regardless. The left button and the window switcher share one
 * recursive lock; lines logged under it reach the event log at once but the window only after the
 * outermost release. Work that has to wait, such as the right click, runs on worker threads, which
 * are joined before the controller goes away.
 */
#include "actions/action_controller.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <type_traits>
#include <utility>

#include "core/app_logger.h"

namespace kelmtor {

ActionController::ActionController(Desktop& desktop, Clock& clock, EventSink event_log,
                                   EventSink error_log)
    : desktop_(desktop),
      clock_(clock),
      event_log_(std::move(event_log)),
      error_log_(std::move(error_log)) {
    if (!event_log_) event_log_ = [](const std::string& line) { log_event(line); };
    if (!error_log_) error_log_ = [](const std::string& line) { log_error(line); };
}

ActionController::~ActionController() {
    // Workers use this object through a captured pointer, and destroying a std::thread that is
    // still joinable ends the program, so they are joined before any member goes.
    join_workers();
}

void ActionController::set_app_window(ActionHost* host) {
    app_window_ref_ = host;
}

bool ActionController::holds(std::string_view modifier) const {
    return app_window_ref_ != nullptr && app_window_ref_->holds_modifier(modifier);
}

namespace {

// Per thread: how deep it holds the button lock, and the console lines that
// wait for its release. Only trivially destructible objects are thread-local:
// with mingw-w64's emulated thread-local storage a thread-local destructor
// runs on storage already freed when the thread ends (a click worker's end
// corrupted the heap). The lines live on the heap from the first one that
// waits until the outermost lock is released, so a thread ends with nothing.
thread_local int t_button_depth = 0;
thread_local std::vector<std::string>* t_waiting_lines = nullptr;
static_assert(std::is_trivially_destructible_v<decltype(t_waiting_lines)>);

}  // namespace

// The mutex is taken before the depth is raised. As it is recursive, a method holding the lock may
// call another that takes it again, and the depth tells the outermost lock from the inner ones.
ActionController::ButtonLock::ButtonLock(const ActionController& a)
    : a_(a), lock_(a.button_mutex_) {
    ++t_button_depth;
}

ActionController::ButtonLock::~ButtonLock() {
    if (--t_button_depth > 0) return;
    // Unlocked by hand so that the window is called without the mutex; inner levels returned above
    // and leave their release to lock_'s destructor.
    lock_.unlock();
    // Taking the list and clearing the pointer in one step means that a line logged during the
    // calls below starts a new list instead of changing the one being walked.
    const std::unique_ptr<std::vector<std::string>> lines(std::exchange(t_waiting_lines, nullptr));
    if (!lines) return;
    for (const auto& line : *lines) a_.tell_window(line);
}

void ActionController::tell_window(const std::string& line) const {
    if (!app_window_ref_) return;
    try {
        app_window_ref_->log_message(line);
    } catch (...) {
    }
}

// Acts only when the practice mode differs from the remembered one. The click methods call it
// before they read is_left_clicked_, so a button pressed on one desktop is not released on the
// other.
void ActionController::forget_the_other_desktop() {
    ButtonLock lock(*this);
    const bool now = practising();
    if (now == remembered_in_practice_) return;
    remembered_in_practice_ = now;
    last_minimized_hwnd_.reset();
    is_alt_tabbing_ = false;
    is_left_clicked_ = false;
}

void ActionController::log_action(const std::string& msg) {
    // In practice mode nothing is sent: what would have been is told once,
    // by the practice desktop ("would press Right"), not as an action.
    if (practising()) return;
    const std::string line = "ACTION: " + msg;
    try {
        event_log_(line);
    } catch (...) {
    }
    // The depth belongs to this thread, so a lock held by another thread does not delay the line.
    if (t_button_depth > 0) {
        if (!t_waiting_lines) t_waiting_lines = new std::vector<std::string>;
        t_waiting_lines->push_back(line);
    } else {
        tell_window(line);
    }
}

void ActionController::move_cursor(double x, double y) {
    try {
        // Truncation goes towards zero: 12.9 becomes 12 and -0.7 becomes 0. Moves that stay within
        // the same whole pixel end at the next check without reaching the desktop.
        const std::pair<int, int> target{static_cast<int>(std::trunc(x)),
                                         static_cast<int>(std::trunc(y))};
        if (last_cursor_pos_ == target) return;
        last_cursor_pos_ = target;
        desktop_.input().set_cursor_pos(target.first, target.second);
        last_cursor_move_time_ = clock_.monotonic_seconds();
        ++cursor_moves_;
        const double now = clock_.wall_seconds();
        // The last time starts at 0, so with an ordinary wall clock the first move nudges the
        // pointer too, and later ones at most about once a second. One step right and one back
        // cancel out.
        if (now - last_wiggle_time_ > 1.0) {
            // A real relative move, so that programs see the pointer move.
            desktop_.input().move_pointer_relative(1, 0);
            desktop_.input().move_pointer_relative(-1, 0);
            last_wiggle_time_ = now;
        }
    } catch (...) {
    }
}

void ActionController::keybd(int code, bool down) {
    const std::string name = key_name(code);
    char text[96];
    std::snprintf(text, sizeof(text), "Keyboard VK 0x%x (%s) %s", static_cast<unsigned>(code),
                  name.empty() ? "unknown" : name.c_str(), down ? "DOWN" : "UP");
    log_action(text);
    try {
        desktop_.input().key_event(code, down);
    } catch (...) {
    }
}

// One press logs three lines: PRESS here, then DOWN and UP from keybd.
void ActionController::press(int code) {
    char text[48];
    std::snprintf(text, sizeof(text), "Keyboard VK 0x%x PRESS", static_cast<unsigned>(code));
    log_action(text);
    keybd(code, true);
    keybd(code, false);
}

void ActionController::left_click_down() {
    ButtonLock lock(*this);
    forget_the_other_desktop();
    if (is_left_clicked_) return;
    log_action("Mouse LEFT DOWN");
    try {
        desktop_.input().mouse_button(MouseButton::left, true);
    } catch (...) {
    }
    is_left_clicked_ = true;
}

void ActionController::left_click_up() {
    // The answer comes from the main window, which must not be called under the button lock, so it
    // is fetched early and passed on.
    const bool ctrl_held = holds("CTRL");  // asked before the lock
    ButtonLock lock(*this);
    forget_the_other_desktop();
    if (!is_left_clicked_) return;
    log_action("Mouse LEFT UP");
    try {
        desktop_.input().mouse_button(MouseButton::left, false);
    } catch (...) {
    }
    is_left_clicked_ = false;
    // A click in the open window switcher picks the window under it.
    if (is_alt_tabbing_) confirm_alt_tab_locked(false, ctrl_held);
}

void ActionController::right_click() {
    log_action("Mouse RIGHT CLICK");
    // The button stays down for 20 ms, and a worker does the waiting so that the caller need not.
    // If the press fails no release is sent, but a failed sleep still leads to the release.
    run_worker([this] {
        try {
            if (!desktop_.input().mouse_button(MouseButton::right, true)) return;
        } catch (...) {
            return;
        }
        try {
            clock_.sleep_for(0.02);
        } catch (...) {
        }
        try {
            desktop_.input().mouse_button(MouseButton::right, false);
        } catch (...) {
        }
    });
}

void ActionController::scroll(int amount) {
    log_action("Mouse SCROLL " + std::to_string(amount));
    try {
        desktop_.input().scroll(amount);
    } catch (...) {
    }
}

void ActionController::scroll_horizontal(int amount) {
    log_action("Mouse H-SCROLL " + std::to_string(amount));
    try {
        desktop_.input().scroll_horizontal(amount);
    } catch (...) {
    }
}

bool ActionController::is_left_clicked() const {
    ButtonLock lock(*this);
    return is_left_clicked_;
}

bool ActionController::is_alt_tabbing() const {
    ButtonLock lock(*this);
    return is_alt_tabbing_;
}

void ActionController::run_worker(std::function<void()> work) {
    std::lock_guard lock(workers_mutex_);
    // Finished workers are cleared away at each new start, so the list does not grow with every
    // click. The flag is a worker's last step, so these joins hardly wait.
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (it->done->load()) {
            it->thread.join();
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    workers_.push_back(Worker{std::thread([work = std::move(work), done] {
                                  try {
                                      work();
                                  } catch (...) {
                                  }
                                  done->store(true);
                              }),
                              done});
}

void ActionController::join_workers() {
    std::vector<Worker> workers;
    {
        std::lock_guard lock(workers_mutex_);
        // The list is emptied under the lock but joined outside it, so a worker that calls
        // run_worker meanwhile cannot deadlock with this wait.
        workers.swap(workers_);
    }
    for (auto& w : workers) w.thread.join();
}

}  // namespace kelmtor
