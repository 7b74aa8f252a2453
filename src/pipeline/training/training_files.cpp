/*
 * Turns the text of the two training files into lists and the progress back into text. The parsers
 * build their result locally and throw on the first wrong item, so a caller never gets half a
 * list.
 */
#include "pipeline/training/training_files.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace kelmtor {

std::vector<std::string> parse_training_checklist(const std::string& text) {
    const auto doc = nlohmann::json::parse(text);
    if (!doc.is_array()) throw std::runtime_error("the file does not hold a list of names");
    std::vector<std::string> names;
    for (const auto& item : doc) {
        if (!item.is_string()) throw std::runtime_error("the list holds more than names");
        names.push_back(item.get<std::string>());
    }
    return names;
}

TrainingProgress parse_training_progress(const std::string& text) {
    // ordered_json keeps the members as the file has them; plain json would sort them by name and
    // lose the order of first completion.
    const auto doc = nlohmann::ordered_json::parse(text);
    if (!doc.is_object()) throw std::runtime_error("the file does not hold an object");
    TrainingProgress progress;
    for (const auto& [name, when] : doc.items()) {
        if (!when.is_number()) throw std::runtime_error("a completion time is not a number");
        progress.emplace_back(name, when.get<double>());
    }
    return progress;
}

std::string training_progress_text(const TrainingProgress& progress) {
    std::string text = "{";
    for (std::size_t i = 0; i < progress.size(); ++i) {
        if (i) text += ", ";
        // Names and numbers are dumped singly because a compact dump of the whole object would
        // leave out the spaces.
        text += nlohmann::json(progress[i].first).dump(-1, ' ', true);
        text += ": ";
        text += nlohmann::json(progress[i].second).dump();
    }
    return text + "}";
}

}  // namespace kelmtor
