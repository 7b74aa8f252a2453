#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kelmtor {

// Completion times by checklist name, in the order of first completion.
using TrainingProgress = std::vector<std::pair<std::string, double>>;

// The names of "training_gestures.json"; throws (std::exception) for text
// that is not a JSON list of names.
std::vector<std::string> parse_training_checklist(const std::string& text);

// The completions of "training_progress.json"; throws (std::exception) for
// text that is not a JSON object of numbers.
TrainingProgress parse_training_progress(const std::string& text);

// The progress file's exact one-line text: members in order, ", " and ": ",
// names outside ASCII escaped, numbers in their shortest exact form.
std::string training_progress_text(const TrainingProgress& progress);

}  // namespace kelmtor
