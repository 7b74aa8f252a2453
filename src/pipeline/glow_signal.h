#pragma once

#include <optional>
#include <string>

namespace kelmtor {

// A timed highlight of the trackpad frame asked for by a gesture that fired:
// it lasts while the time since `start_time` is below `duration` seconds.
// `type` is "on", "focus", "pulsating_on" or "pulsating_off".
struct GlowRequest {
    std::optional<double> start_time;  // wall clock; absent until the first glow
    double duration = 0.75;
    std::string type = "on";
};

}  // namespace kelmtor
