/*
 * Reads recorded landmarks from JSON into one HandResults per frame, to be fetched by index.
 * load() reads the file and passes its text to parse(), which checks the form while filling the
 * list. A fault in one entry throws and discards the whole recording, so a caller never receives
 * part of one.
 */
#include "pipeline/recorded_hands.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "core/paths.h"

namespace kelmtor {
namespace {

HandLandmarks landmarks(const nlohmann::json& points) {
    if (!points.is_array() || points.size() != 21)
        throw std::runtime_error("a hand needs 21 landmarks");
    HandLandmarks out;
    for (std::size_t i = 0; i < 21; ++i) {
        const auto& p = points[i];
        if (!p.is_array() || p.size() < 2) throw std::runtime_error("a landmark is [x, y, z]");
        // A point with only x and y gets a z of 0.
        out[i] = {p[0].get<float>(), p[1].get<float>(), p.size() > 2 ? p[2].get<float>() : 0.0f};
    }
    return out;
}

}  // namespace

RecordedHands RecordedHands::parse(const std::string& text) {
    RecordedHands recorded;
    try {
        const auto json = nlohmann::json::parse(text);
        const auto& results = json.at("results");
        if (!results.is_array()) throw std::runtime_error("\"results\" is not a list");
        for (const auto& entry : results) {
            if (!entry.is_object()) throw std::runtime_error("a frame's entry is not an object");
            HandResults hands;
            // An entry without "hands" still adds an empty frame below, which keeps list positions
            // equal to frame numbers.
            if (entry.contains("hands")) {
                for (const auto& hand : entry.at("hands")) {
                    hands.multi_hand_landmarks.push_back(landmarks(hand.at("landmarks")));
                    // A blank set stands in for missing world landmarks, so the same index means
                    // the same hand in all three lists.
                    hands.multi_hand_world_landmarks.push_back(
                        hand.contains("world") ? landmarks(hand.at("world")) : HandLandmarks{});
                    Classification c;
                    c.label = hand.at("label").get<std::string>();
                    c.score = hand.value("score", 1.0f);
                    hands.multi_handedness.push_back({c});
                }
            }
            recorded.frames_.push_back(std::move(hands));
        }
    } catch (const nlohmann::json::exception& e) {
        // Syntax errors, missing keys and wrong types arrive here and become runtime_error; the
        // runtime_errors thrown above pass through unchanged.
        throw std::runtime_error(std::string("not landmarks as kelmtor-track writes them: ") +
                                 e.what());
    }
    return recorded;
}

RecordedHands RecordedHands::load(const std::string& file) {
    std::ifstream in(path_from_utf8(file), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the landmarks " + file);
    std::ostringstream text;
    text << in.rdbuf();
    try {
        return parse(text.str());
    } catch (const std::exception& e) {
        // Adds the file name, which parse() does not know.
        throw std::runtime_error(file + ": " + e.what());
    }
}

HandResults RecordedHands::frame(std::size_t index) const {
    return index < frames_.size() ? frames_[index] : HandResults{};
}

}  // namespace kelmtor
