/*
 * Turns a JSON stream of recorded landmarks into one HandResults per frame, so that a frame's
 * hands can be asked for by number. Loading checks the file's size, then parses it with a callback
 * that converts an entry once it is complete and drops its JSON. The helpers check downwards, from
 * entry to hand to landmark to coordinate, and throw as soon as a check fails, so no partly read
 * recording is returned. An entry's position in the list is its frame number, which is why entries
 * without hands still take a slot.
 */
#include "replay/recorded_hands.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "core/paths.h"

namespace kelmtor {
namespace {

// Where a number of the file stands, for the refusal that names it.
std::string place(std::size_t entry, std::size_t hand, const char* kind, std::size_t landmark) {
    // Both numbers are the entry's index from 0, as in "entry 4 (frame 4), hand 1, world landmark
    // 8".
    return "entry " + std::to_string(entry) + " (frame " + std::to_string(entry) + "), hand " +
           std::to_string(hand) + ", " + kind + " landmark " + std::to_string(landmark);
}

// One coordinate: a finite number within [lo, hi].
float coordinate(const nlohmann::json& value, double lo, double hi, const std::string& where,
                 const char* axis) {
    if (!value.is_number()) throw std::runtime_error(where + ": " + axis + " is not a number");
    const double v = value.get<double>();
    // This comes before the range check because a NaN compares false with both bounds and would
    // pass it.
    if (!std::isfinite(v))
        throw std::runtime_error(where + ": " + axis + " = " + value.dump() +
                                 " is not a finite number");
    // Both bounds are allowed: a normalised x of 2 passes, while 2.1 is refused as outside "-1 to
    // 2".
    if (v < lo || v > hi) {
        std::ostringstream range;
        range << lo << " to " << hi;
        throw std::runtime_error(where + ": " + axis + " = " + value.dump() + " lies outside " +
                                 range.str());
    }
    return static_cast<float>(v);
}

// Normalised landmarks lie in the frame or near it: x and y within a frame's
// size on either side, z (a depth on the same scale) as far. World landmarks
// are metres from the hand's centre.
constexpr double kNormalisedLow = -1.0, kNormalisedHigh = 2.0, kDepth = 3.0, kMetres = 10.0;

HandLandmarks landmarks(const nlohmann::json& points, bool world, std::size_t entry,
                        std::size_t hand) {
    if (!points.is_array() || points.size() != 21)
        throw std::runtime_error("entry " + std::to_string(entry) + ", hand " +
                                 std::to_string(hand) + ": a hand needs 21 landmarks");
    const char* kind = world ? "world" : "normalised";
    HandLandmarks out;
    for (std::size_t i = 0; i < 21; ++i) {
        const auto& p = points[i];
        const std::string where = place(entry, hand, kind, i);
        // The depth may be left out: [0.5, 0.4] becomes {0.5, 0.4, 0}.
        if (!p.is_array() || p.size() < 2 || p.size() > 3)
            throw std::runtime_error(where + ": a landmark is [x, y, z]");
        const double lo = world ? -kMetres : kNormalisedLow;
        const double hi = world ? kMetres : kNormalisedHigh;
        const double depth = world ? kMetres : kDepth;
        out[i] = {coordinate(p[0], lo, hi, where, "x"), coordinate(p[1], lo, hi, where, "y"),
                  p.size() > 2 ? coordinate(p[2], -depth, depth, where, "z") : 0.0f};
    }
    return out;
}

HandResults entry_hands(const nlohmann::json& entry, std::size_t index) {
    HandResults hands;
    // A frame without the key gives an empty result rather than an error, and parse still stores
    // it, so later frames keep their numbers.
    if (!entry.contains("hands")) return hands;
    const auto& list = entry.at("hands");
    if (!list.is_array())
        throw std::runtime_error("entry " + std::to_string(index) + ": \"hands\" is not a list");
    if (list.size() > RecordedHands::kMaxHands)
        throw std::runtime_error("entry " + std::to_string(index) + " holds " +
                                 std::to_string(list.size()) + " hands; at most " +
                                 std::to_string(RecordedHands::kMaxHands) + " are read");
    // The three lists run in parallel, so index h must mean the same hand in each; a hand without
    // "world" therefore gets a default HandLandmarks there.
    for (std::size_t h = 0; h < list.size(); ++h) {
        const auto& hand = list[h];
        hands.multi_hand_landmarks.push_back(landmarks(hand.at("landmarks"), false, index, h));
        hands.multi_hand_world_landmarks.push_back(
            hand.contains("world") ? landmarks(hand.at("world"), true, index, h) : HandLandmarks{});
        Classification c;
        // A missing "landmarks" or "label" throws a JSON exception that names no place; parse
        // catches it and adds the entry.
        c.label = hand.at("label").get<std::string>();
        c.score = hand.value("score", 1.0f);
        hands.multi_handedness.push_back({c});
    }
    return hands;
}

}  // namespace

RecordedHands RecordedHands::parse(std::istream& in) {
    // Each entry of "results" is turned into its hands as soon as it is read
    // and let go of: the file is never held whole, as text or as a document.
    RecordedHands recorded;
    // Depth tells the parts apart: the top-level keys and the results list itself are at depth 1,
    // the list's entries at depth 2. A "results" key deeper down is thus ignored.
    bool after_results_key = false, in_results = false, saw_results = false;
    const auto on_event = [&](int depth, nlohmann::json::parse_event_t event,
                              nlohmann::json& parsed) {
        using E = nlohmann::json::parse_event_t;
        if (depth == 1 && event == E::key) {
            after_results_key = parsed == "results";
            return true;
        }
        if (depth == 1 && after_results_key) {
            after_results_key = false;
            if (event != E::array_start) throw std::runtime_error("\"results\" is not a list");
            in_results = saw_results = true;
            return true;
        }
        // Returning false drops the emptied list from the document, so saw_results is what later
        // proves that it was there.
        if (depth == 1 && event == E::array_end && in_results) {
            in_results = false;
            return false;  // the entries are taken
        }
        if (in_results && depth == 2 && event != E::object_start && event != E::object_end)
            throw std::runtime_error("a frame's entry is not an object");
        // The entry is complete here, and the count of frames so far is its index: with 3 stored,
        // this one is entry 3. Returning false discards its JSON, so the list does not build up in
        // memory.
        if (in_results && depth == 2 && event == E::object_end) {
            recorded.frames_.push_back(entry_hands(parsed, recorded.frames_.size()));
            return false;
        }
        return true;
    };
    try {
        const auto document = nlohmann::json::parse(in, on_event);
        if (!document.is_object() || !saw_results)
            throw std::runtime_error("there is no \"results\" list");
    } catch (const nlohmann::json::exception& e) {
        // Within the list, the entry being read names the place.
        const std::string where = in_results ? "entry " + std::to_string(recorded.frames_.size()) +
                                                   " (frame " +
                                                   std::to_string(recorded.frames_.size()) + "): "
                                             : std::string();
        throw std::runtime_error(where + "not landmarks as kelmtor-track writes them: " + e.what());
    }
    return recorded;
}

RecordedHands RecordedHands::parse(const std::string& text) {
    std::istringstream in(text);
    return parse(in);
}

RecordedHands RecordedHands::load(const std::string& file) {
    const auto path = path_from_utf8(file);
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // A size that cannot be read is passed over here, and opening the file below gives the error.
    // A file of exactly the limit is allowed. The shift gives whole MB, so 1,610,612,736 bytes
    // print as 1536.
    if (!ec && size > kMaxFileBytes)
        throw std::runtime_error(file + " is " + std::to_string(size >> 20) +
                                 " MB; landmark files of at most " +
                                 std::to_string(kMaxFileBytes >> 20) + " MB are read");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the landmarks " + file);
    try {
        return parse(in);
    } catch (const std::exception& e) {
        // Parsing knows the entry but not the file, so the name is put in front here.
        throw std::runtime_error(file + ": " + e.what());
    }
}

HandResults RecordedHands::frame(std::size_t index) const {
    return index < frames_.size() ? frames_[index] : HandResults{};
}

}  // namespace kelmtor
