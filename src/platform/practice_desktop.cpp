/*
 * Stands in for the real desktop and, while practice is on, describes actions instead of carrying
 * them out. With practice off a call goes to real_; with it on, the call goes to recording_ and,
 * for most actions, a "would ..." sentence goes to the reporter. Modifier presses are held back in
 * held_ until the next event shows whether they belong to a chord or are a hold of their own.
 * mutex_ guards held_ and reporter_, and sentences are gathered under it but told after it is
 * released.
 */
#include "platform/practice_desktop.h"

#include <algorithm>

namespace kelmtor {

// The screen role is the real desktop's own, so what is seen stays real in both modes, while the
// other roles come back to this object.
PracticeDesktop::PracticeDesktop(const Desktop& real)
    : Desktop(*this, *this, real.screen(), *this), real_(real) {
    // What practice shows is told as it happens; of the calls themselves only
    // the last few are kept, however long the program runs.
    recording_.keep_only_the_last(kKeptCalls);
}

void PracticeDesktop::set_practice(bool on) {
    if (on == practice_.load()) return;
    if (on) {
        // Real keys and buttons must be let go before the flag changes: afterwards
        // release_held_input() reaches only the recording, and a key held for real would stay
        // down.
        real_.input().release_held_input();
    } else {
        std::lock_guard lock(mutex_);
        held_.clear();
    }
    practice_.store(on);
}

void PracticeDesktop::set_reporter(Reporter reporter) {
    std::lock_guard lock(mutex_);
    reporter_ = std::move(reporter);
}

void PracticeDesktop::tell(const std::vector<std::string>& sentences) {
    if (sentences.empty()) return;
    Reporter reporter;
    {
        std::lock_guard lock(mutex_);
        // The reporter is copied so that it runs without the lock and may call back into this
        // object, for instance set_reporter().
        reporter = reporter_;
    }
    if (!reporter) return;
    for (const auto& s : sentences) {
        try {
            reporter(s);
        } catch (...) {
        }
    }
}

// Tells of modifiers that turned out to be plain holds; the caller must hold mutex_. `told` keeps
// a hold from being announced twice, and `in_chord` skips a modifier that a chord sentence has
// already named.
void PracticeDesktop::flush_locked(std::vector<std::string>& out) {
    for (auto& h : held_) {
        if (h.told || h.in_chord) continue;
        h.told = true;
        out.push_back("would hold " + key_label(h.code));
    }
}

void PracticeDesktop::flush() {
    std::vector<std::string> out;
    {
        std::lock_guard lock(mutex_);
        flush_locked(out);
    }
    tell(out);
}

std::string PracticeDesktop::window_name(WindowId window) {
    const auto title = real_.windows().window_title(window);
    if (!title || title->empty()) return "the active window";
    return "\u201c" + *title + "\u201d";
}

bool PracticeDesktop::set_cursor_pos(int x, int y) {
    if (!practice()) return real_.input().set_cursor_pos(x, y);
    // The move itself gets no sentence, but it settles that a modifier still waiting is a hold. A
    // relative move does not flush, so after one the modifier can still become part of a chord.
    flush();
    return recording_.set_cursor_pos(x, y);
}

bool PracticeDesktop::move_pointer_relative(int dx, int dy) {
    if (!practice()) return real_.input().move_pointer_relative(dx, dy);
    return recording_.move_pointer_relative(dx, dy);
}

bool PracticeDesktop::key_event(int code, bool down) {
    if (!practice()) return real_.input().key_event(code, down);
    std::vector<std::string> out;
    {
        std::lock_guard lock(mutex_);
        const auto it = std::find_if(held_.begin(), held_.end(),
                                     [code](const Held& h) { return h.code == code; });
        // A modifier press is only noted, and a repeated one is ignored. Its release is told only
        // if the hold was, so ctrl down, C down, C up, ctrl up gives the single sentence "would
        // press" with both labels joined by '+'.
        if (is_modifier_key(code)) {
            if (down && it == held_.end()) held_.push_back({code, false, false});
            if (!down && it != held_.end()) {
                if (it->told) out.push_back("would release " + key_label(code));
                held_.erase(it);
            }
        } else if (down) {
            std::string chord;
            // Modifiers already told as held are named in the chord too, but only untold ones are
            // marked, so a hold that was announced still gets its "would release".
            for (auto& h : held_) {
                chord += key_label(h.code) + "+";
                if (!h.told) h.in_chord = true;
            }
            out.push_back("would press " + chord + key_label(code));
        }
    }
    tell(out);
    return recording_.key_event(code, down);
}

bool PracticeDesktop::key_combination(const std::vector<int>& codes) {
    if (!practice()) return real_.input().key_combination(codes);
    std::vector<std::string> out;
    {
        std::lock_guard lock(mutex_);
        std::string chord;
        for (auto& h : held_) {
            if (!h.told) h.in_chord = true;
            // Held keys that the combination also lists are not named twice: with shift held,
            // {shift, tab} reads as shift+tab and {ctrl, tab} as shift+ctrl+tab.
            if (std::find(codes.begin(), codes.end(), h.code) == codes.end())
                chord += key_label(h.code) + "+";
        }
        for (std::size_t i = 0; i < codes.size(); ++i) {
            if (i) chord += '+';
            chord += key_label(codes[i]);
        }
        out.push_back("would press " + chord);
    }
    tell(out);
    return recording_.key_combination(codes);
}

// Takes mutex_ itself, so callers must not hold it. It names each held modifier, including those
// already used in a chord.
std::string PracticeDesktop::held_suffix() {
    std::lock_guard lock(mutex_);
    if (held_.empty()) return {};
    std::string text = " with ";
    for (std::size_t i = 0; i < held_.size(); ++i) {
        if (i > 0) text += '+';
        text += key_label(held_[i].code);
    }
    text += " held";
    return text;
}

bool PracticeDesktop::mouse_button(MouseButton button, bool down) {
    if (!practice()) return real_.input().mouse_button(button, down);
    // Flushing first keeps the story in order: with ctrl waiting, a left press tells the hold,
    // then the button press "with" that key "held".
    flush();
    const std::string held = held_suffix();
    if (button == MouseButton::left) {
        tell({std::string(down ? "would press" : "would release") + " the left button" + held});
    } else if (down) {
        tell({"would right-click" + held});
    }
    return recording_.mouse_button(button, down);
}

bool PracticeDesktop::scroll(int amount) {
    if (!practice()) return real_.input().scroll(amount);
    flush();
    tell({"would scroll " + std::string(amount >= 0 ? "up " : "down ") +
          std::to_string(amount >= 0 ? amount : -amount) + held_suffix()});
    return recording_.scroll(amount);
}

bool PracticeDesktop::scroll_horizontal(int amount) {
    if (!practice()) return real_.input().scroll_horizontal(amount);
    flush();
    tell({"would scroll " + std::string(amount >= 0 ? "right " : "left ") +
          std::to_string(amount >= 0 ? amount : -amount) + held_suffix()});
    return recording_.scroll_horizontal(amount);
}

void PracticeDesktop::release_held_input() {
    if (!practice()) {
        real_.input().release_held_input();
        return;
    }
    {
        std::lock_guard lock(mutex_);
        // Forgets the modifiers without a word: a hold that was told gets no "would release" on
        // this way out.
        held_.clear();
    }
    recording_.release_held_input();
}

bool PracticeDesktop::set_clipboard_image(const ClipboardImage& image) {
    if (!practice()) return real_.session().set_clipboard_image(image);
    flush();
    tell({"would put the screenshot on the clipboard"});
    return recording_.set_clipboard_image(image);
}

// Returns false when practice is off, which tells the caller to act on the real window, and true
// when the caller should record the call instead. An empty verb still flushes waiting modifiers
// but adds no sentence about the window.
bool PracticeDesktop::practise_window(const std::string& verb, WindowId window) {
    if (!practice()) return false;
    flush();
    if (!verb.empty()) tell({"would " + verb + " " + window_name(window)});
    return true;
}

bool PracticeDesktop::minimize(WindowId window) {
    if (!practise_window("minimise", window)) return real_.windows().minimize(window);
    return recording_.minimize(window);
}

bool PracticeDesktop::maximize(WindowId window) {
    if (!practise_window("maximise", window)) return real_.windows().maximize(window);
    return recording_.maximize(window);
}

bool PracticeDesktop::restore(WindowId window) {
    if (!practise_window("restore", window)) return real_.windows().restore(window);
    return recording_.restore(window);
}

bool PracticeDesktop::request_close(WindowId window) {
    if (!practise_window("close", window)) return real_.windows().request_close(window);
    return recording_.request_close(window);
}

bool PracticeDesktop::activate(WindowId window) {
    // Only the window switch brings a window forward here: its keys tell the story.
    if (!practise_window("", window)) return real_.windows().activate(window);
    return recording_.activate(window);
}

}  // namespace kelmtor
