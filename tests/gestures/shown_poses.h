#pragma once

// What the program sees on a hand, for tests that say which poses a hand shows
// and check that no other one holds: the pose catalogue's poses by name, and
// the finger states and poses that no entry of the catalogue names by itself.

#include <set>
#include <string>
#include <utility>

#include "gestures/pose_catalogue.h"

namespace kelmtor::test {

inline std::set<std::string> poses_of(const LandmarkMap& lm) {
    const GestureRecognizer g;
    using G = GestureRecognizer;
    static const std::pair<const char*, bool (G::*)(const LandmarkMap&) const> unnamed[]{
        {"open_palm_spread", &G::is_open_palm_spread},
        {"thumb_extended", &G::is_thumb_extended},
        {"thumb_closed", &G::is_thumb_closed},
        {"spider_man_upside_down", &G::is_spider_man_upside_down},
    };
    std::set<std::string> found;
    for (const auto& pose : pose_catalogue()) {
        if (pose.shown_by(g, lm)) found.insert(std::string(pose.name));
    }
    for (const auto& [name, test] : unnamed) {
        if ((g.*test)(lm)) found.insert(name);
    }
    return found;
}

}  // namespace kelmtor::test
