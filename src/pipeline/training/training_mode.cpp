/*
 * Names each hand's pose in a training pass, records when checklist names were last seen and keeps
 * those times in a JSON file. The constructor loads the checklist, then the progress. After that a
 * scan changes the completions in memory only; they reach the disk when the progress is saved or
 * reset. The dwell settings shape both the built-in checklist and the fingertip rest that a scan
 * looks for. File errors are caught and reported here, and an unreadable progress file is shielded
 * from being overwritten.
 */
#include "pipeline/training/training_mode.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "core/app_logger.h"
#include "core/paths.h"

namespace kelmtor {
namespace {

namespace fs = std::filesystem;

constexpr const char* kChecklistFile = "training_gestures.json";
constexpr const char* kProgressFile = "training_progress.json";
constexpr std::uintmax_t kMaxFileSize = 1 << 20;
constexpr const char* kDwellClick = "Dwell Click";

// The text of a small file; nothing when it is missing. Throws when it exists
// but cannot be read (or is absurdly large).
std::optional<std::string> read_small_file(const fs::path& file) {
    std::error_code ec;
    if (!fs::exists(file, ec)) return std::nullopt;
    // On an error file_size returns the largest uintmax_t and sets ec, so a failed query is
    // refused too. A file of exactly 1 << 20 bytes still passes.
    if (fs::file_size(file, ec) > kMaxFileSize || ec) throw std::runtime_error("not a small file");
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot be opened");
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw std::runtime_error("cannot be read");
    // An empty file gives an empty string, not nullopt, so the JSON parser rejects it instead of
    // it passing for a missing file.
    return text.str();
}

}  // namespace

TrainingMode::TrainingMode(GestureContext& ctx, fs::path directory,
                           std::function<void(const std::string&)> error_log)
    : ctx_(ctx), directory_(std::move(directory)), error_log_(std::move(error_log)) {
    if (!error_log_) error_log_ = [](const std::string& text) { log_error(text); };
    load_checklist();
    load_training_progress();
}

// Called from catch blocks, also during construction, so an exception from the log callback must
// not escape.
void TrainingMode::error(const std::string& text) {
    try {
        error_log_(text);
    } catch (...) {
    }
}

void TrainingMode::load_checklist() {
    checklist_.clear();
    if (!directory_.empty()) {
        try {
            const auto text = read_small_file(directory_ / kChecklistFile);
            if (text) checklist_ = parse_training_checklist(*text);
        } catch (const std::exception& e) {
            checklist_.clear();
            const std::string message =
                std::string("Failed to load training checklist: ") + e.what();
            std::printf("%s\n", message.c_str());
            ctx_.message(message);
            error(message);
        }
    }
    // Covers a missing directory, a missing or unusable file, and a valid file that holds an empty
    // list.
    if (checklist_.empty()) {
        ctx_.message("Using hardcoded fallback for training_checklist.");
        use_builtin_checklist();
    }
}

// Starts from a fresh catalogue list each time, so switching the dwell click on and off cannot
// leave a second entry or a stale one.
void TrainingMode::use_builtin_checklist() {
    builtin_ = true;
    checklist_ = builtin_checklist();
    if (!dwell_settings_) return;
    const auto after =
        std::find(checklist_.begin(), checklist_.end(), pose_info(PoseId::left_click).name);
    // Goes right behind the left click, or at the end when that name is absent; end() must not be
    // advanced.
    checklist_.insert(after == checklist_.end() ? after : after + 1, kDwellClick);
}

void TrainingMode::set_dwell(std::optional<Dwell> dwell) {
    const bool was_on = dwell_settings_.has_value();
    dwell_settings_ = dwell;
    if (dwell) dwell_.set(dwell->seconds, dwell->radius);
    dwell_.reset();
    // Only a switch between on and off changes the list, not a new time or radius, and a checklist
    // read from the file is left alone.
    if (builtin_ && was_on != dwell.has_value()) use_builtin_checklist();
}

bool TrainingMode::dwell_rested(const std::optional<LandmarkMap>& pointer) {
    if (!dwell_settings_) return false;
    std::optional<DwellRest::Point> tip;
    if (pointer) tip = DwellRest::Point((*pointer)[8].x, (*pointer)[8].y);
    // The monotonic clock keeps a change of the system time from lengthening or cutting short a
    // rest.
    return dwell_.update(tip, false, ctx_.clock.monotonic_seconds());
}

void TrainingMode::load_training_progress() {
    if (directory_.empty()) return;
    try {
        const auto text = read_small_file(directory_ / kProgressFile);
        if (!text) return;
        // Parsing throws before the assignment, so an unusable file leaves the completions in
        // memory as they were.
        completed_ = parse_training_progress(*text);
        protect_progress_file_ = false;
    } catch (const std::exception& e) {
        const std::string message = std::string("Failed to load training progress: ") + e.what();
        std::printf("%s\n", message.c_str());
        error(message);
        protect_progress_file_ = true;
    }
}

// Writes a temporary file beside the real one and renames it over that, so a failed write leaves
// the old progress in place.
bool TrainingMode::save_training_progress() {
    if (directory_.empty() || protect_progress_file_) return false;
    const fs::path file = directory_ / kProgressFile;
    const fs::path temporary = directory_ / (std::string(kProgressFile) + ".tmp");
    try {
        fs::create_directories(directory_);  // the user's data folder, on first use
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out << training_progress_text(completed_);
            out.flush();
            // The flush brings out buffered write errors while the old file is still untouched;
            // the scope then closes the stream before the rename, which Windows needs.
            if (!out) throw std::runtime_error("cannot write " + utf8_from_path(temporary));
        }
        fs::rename(temporary, file);
        return true;
    } catch (const std::exception& e) {
        std::error_code ec;
        fs::remove(temporary, ec);
        const std::string message = std::string("Failed to save training progress: ") + e.what();
        std::printf("%s\n", message.c_str());
        error(message);
        return false;
    }
}

void TrainingMode::reset_training_state() {
    completed_.clear();
    // Without this the save below would return early after a failed load; a reset is meant to
    // replace even an unreadable file.
    protect_progress_file_ = false;
    save_training_progress();
    ctx_.message("Training progress reset.");
}

// A repeated name gets the new time but keeps its place: A at 10, B at 20, then A at 30 gives A
// 30, B 20.
void TrainingMode::complete(const std::string& name, double when) {
    protect_progress_file_ = false;
    for (auto& [entry, time] : completed_) {
        if (entry == name) {
            time = when;
            return;
        }
    }
    completed_.emplace_back(name, when);
}

// The right hand is the pointer unless, in two-hand mode, the left one points strictly and the
// right one is absent or does not. With one hand in use mode_side stays empty, so a left hand gets
// the role "Unknown".
void TrainingMode::scan(const HandsData& hands, bool two_hand_mode) {
    training_gesture_name_.clear();
    std::string pointer_side = "Right";
    std::string mode_side;
    if (two_hand_mode) {
        const auto [left, right] = first_of_each_side(hands);
        mode_side = "Left";
        if (left && ctx_.gr.is_strict_pointer(*left) &&
            (!right || !ctx_.gr.is_strict_pointer(*right))) {
            pointer_side = "Left";
            mode_side = "Right";
        }
    }
    const double now = ctx_.clock.wall_seconds();
    // The fingertip of the first pointer hand that points, as the cursor
    // would follow it.
    const LandmarkMap* pointing = nullptr;
    for (const auto& hand : hands) {
        if ((hand.is_left ? "Left" : "Right") == pointer_side &&
            ctx_.gr.is_strict_pointer(hand.lm)) {
            pointing = &hand.lm;
            break;
        }
    }
    // Asked once per pass, before the naming loop, and also when no hand points.
    const bool dwelt = dwell_rested(pointing ? std::optional(*pointing) : std::nullopt);
    for (const auto& hand : hands) {
        const std::string side = hand.is_left ? "Left" : "Right";
        const std::string role = side == pointer_side ? "Pointer"
                                 : side == mode_side  ? "Mode"
                                                      : "Unknown";
        const auto pose = first_hand_pose(ctx_.gr, hand.lm);
        std::string name = pose ? std::string(pose_info(*pose).name) : "None";
        // On the mode hand a modifier pose wins over the general pose found above; the "active"
        // name is used only when neither matched.
        if (role == "Mode") {
            if (const auto modifier = first_modifier_pose(ctx_.gr, hand.lm)) {
                name = pose_info(*modifier).name;
            } else if (!pose) {
                name = pose_info(PoseId::mode_active).name;
            }
        } else if (role == "Pointer" && !pose) {
            name = pose_info(PoseId::normal_pointer).name;
        }
        // Comparing addresses picks out the very hand whose fingertip was measured, even if
        // another has the same side. The rest replaces its pose name, so that pose is not ticked
        // in this pass.
        if (dwelt && &hand.lm == pointing) name = kDwellClick;
        training_gesture_name_.push_back(side + " (" + role + "): " + name);
        // A pose whose gestures are all switched off is named but not ticked.
        if (!ctx_.bindings.may_tick(name)) continue;
        // Runs on each pass while the pose is held, so the stored time is that of the last pass
        // that saw it.
        if (std::find(checklist_.begin(), checklist_.end(), name) != checklist_.end())
            complete(name, now);
        // Glows for poses missing from the checklist too, but not for a hand without a pose or a
        // mode hand that is merely active.
        if (name != "None" && name != pose_info(PoseId::mode_active).name) ctx_.glow(0.75, "on");
    }
}

}  // namespace kelmtor
