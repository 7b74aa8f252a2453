#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pipeline/gesture_context.h"
#include "pipeline/hands_data.h"
#include "pipeline/training/training_files.h"
#include "pointer/dwell_rest.h"

namespace kelmtor {

// Practising the gestures without touching the desktop: every hand of a pass
// gets a role and the name of its pose, the names glow on the preview and tick
// off a checklist, and the completion times persist in
// "training_progress.json". The checklist comes from "training_gestures.json"
// when that holds a list of names, else it is the pose catalogue's; while the
// dwell click is on, the catalogue's has "Dwell Click" too, ticked when the
// pointer hand's fingertip rests as the dwell click's cursor would.
class TrainingMode {
  public:
    // `directory`: where the two files live (empty: no files). `error_log`
    // takes the lines about files that could not be read or written.
    TrainingMode(GestureContext& ctx, std::filesystem::path directory,
                 std::function<void(const std::string&)> error_log = {});

    // One training pass: names, roles, completions and the glow.
    void scan(const HandsData& hands, bool two_hand_mode);
    // A pass without hands: a rest of the fingertip is broken.
    void on_no_hands_pass() { dwell_.reset(); }

    // The dwell click to practise: its time and radius in display-frame
    // pixels (nothing: it is off, and not on the built-in checklist).
    struct Dwell {
        double seconds = 1.0;
        double radius = 4.0;
    };
    void set_dwell(std::optional<Dwell> dwell);

    // Replaces the progress with the file's (kept as it is when the file is
    // missing or cannot be used).
    void load_training_progress();
    // Writes the progress; a progress that was never loaded from a readable
    // file and has no completion of this run leaves the user's file alone.
    bool save_training_progress();
    // Empties the progress and saves it at once.
    void reset_training_state();

    const std::vector<std::string>& checklist() const { return checklist_; }
    const TrainingProgress& completed() const { return completed_; }
    const std::vector<std::string>& lines() const { return training_gesture_name_; }

  private:
    void load_checklist();
    // The built-in checklist, with "Dwell Click" while it is on.
    void use_builtin_checklist();
    // Whether the pointer hand's fingertip rested long enough for a dwell click.
    bool dwell_rested(const std::optional<LandmarkMap>& pointer);
    void complete(const std::string& name, double when);
    void error(const std::string& text);

    GestureContext& ctx_;
    std::filesystem::path directory_;
    std::function<void(const std::string&)> error_log_;
    std::vector<std::string> checklist_;
    bool builtin_ = false;
    std::optional<Dwell> dwell_settings_;
    DwellRest dwell_;
    TrainingProgress completed_;
    std::vector<std::string> training_gesture_name_;
    // The user's progress file was unreadable: it is not replaced until a
    // gesture of this run is completed.
    bool protect_progress_file_ = false;
};

}  // namespace kelmtor
