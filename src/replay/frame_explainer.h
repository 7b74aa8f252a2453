#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pipeline/frame_dispatcher.h"

namespace kelmtor {

// One hand of a frame: its side, the roles the routing gave it ("pointer",
// "clicker", "modifier") and the poses the recogniser sees on it, by the names
// of the training checklist (a modifier hand's held combination first).
struct HandExplanation {
    std::string side;
    std::vector<std::string> roles;
    std::vector<std::string> poses;
    // Why its poses may not act (HandGuard), its size (display-frame pixels)
    // and its palm's speed (hand sizes a second; nothing on its first pass).
    std::optional<std::string> held_back = std::nullopt;
    double size = 0.0;
    std::optional<double> speed = std::nullopt;
};

// A field of the gesture state machine or the cursor controller that the frame changed.
struct StateChange {
    std::string part;  // "state machine", "cursor"
    std::string field;
    std::string before;
    std::string after;
};

// A rule that fired, and the lines (actions, messages) that followed it. Lines
// that came before any rule of the frame have an empty rule.
struct FiredRule {
    std::string gesture;  // its settings key ("escape"); empty for the pipeline's tidy-ups
    std::string rule;     // "Pinky Only (Esc) held 15 passes"
    std::vector<std::string> lines;
};

struct FrameExplanation {
    long frame = 0;
    double time = 0.0;  // seconds into the footage
    std::string route;  // "normal", "training", "tracking off", "no hands"
    std::vector<HandExplanation> hands;
    std::vector<StateChange> changes;
    std::vector<FiredRule>
        fired;  // in order; the pipeline's tidy-ups only when they sent something
};

// Why the pipeline did what it did with a frame: the hands with their roles and
// poses, what changed in the gesture state machine and the cursor controller,
// and each rule that fired with the actions it sent. The caller brackets every
// dispatcher tick and feeds it the rules (the action controller's rule
// listener) and the trace's lines as they come.
class FrameExplainer {
  public:
    FrameExplainer(const FrameDispatcher& dispatcher, const CursorController& cursor,
                   const GestureRecognizer& gr);

    // Before a tick: remembers the states.
    void before_tick();
    // While it runs (any thread).
    void rule(std::string_view gesture, const std::string& rule);
    void line(const std::string& line);
    // After a tick that took a frame.
    FrameExplanation explain(long frame, double time);
    // After a tick that took no frame (nothing is explained), or for the rules
    // and lines collected since `before_tick` outside any tick.
    std::vector<FiredRule> take_fired();

    using Fields = std::vector<std::pair<std::string, std::string>>;
    // The fields of a state machine and of the cursor controller, as texts.
    static Fields state_fields(const GestureStateMachine& sm);
    static Fields state_fields(const CursorController& cursor);

  private:
    const FrameDispatcher& dispatcher_;
    const CursorController& cursor_;
    const GestureRecognizer& gr_;
    Fields state_machine_before_;  // empty while it is not built
    Fields cursor_before_;
    std::mutex mutex_;
    std::vector<FiredRule> fired_;
};

// The explanation as indented lines of text, each ending in a line break.
std::string explanation_text(const FrameExplanation& e);

}  // namespace kelmtor
