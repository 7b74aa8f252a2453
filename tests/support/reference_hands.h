#pragma once

// The real hands of the shared test footage, as landmark maps of a 640-pixel-wide
// display frame (the picture scaled to that width, its aspect kept).

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "vision/landmark_map.h"

namespace kelmtor::test {

inline std::filesystem::path testdata_dir() {
    return KELMTOR_TESTDATA_DIR;
}

struct ReferenceHand {
    std::string file;   // e.g. "images/mps_thumb_up.jpg"
    std::string label;  // "Left" or "Right", as the model reports it
    LandmarkMap landmarks;
};

inline std::vector<ReferenceHand> load_reference_hands(const std::string& name = "static_full.json",
                                                       double display_width = 640.0) {
    const auto path = testdata_dir() / "hands" / "reference" / name;
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    const auto json = nlohmann::json::parse(in);
    std::vector<ReferenceHand> hands;
    for (const auto& result : json.at("results")) {
        const double width = result.at("width").get<double>();
        const double height = result.at("height").get<double>();
        const double scale = display_width / width;
        for (const auto& hand : result.at("hands")) {
            ReferenceHand h;
            h.file = result.at("file").get<std::string>();
            h.label = hand.at("label").get<std::string>();
            const auto& points = hand.at("landmarks");
            for (std::size_t i = 0; i < h.landmarks.size(); ++i) {
                h.landmarks[i] = {static_cast<int>(points[i][0].get<double>() * width * scale),
                                  static_cast<int>(points[i][1].get<double>() * height * scale)};
            }
            hands.push_back(std::move(h));
        }
    }
    return hands;
}

}  // namespace kelmtor::test
