/*
 * Puts the primary monitor at index 0 and leaves it the only one marked.
 */
#include <algorithm>

#include "platform/desktop.h"

namespace kelmtor {

void put_primary_first(std::vector<Monitor>& monitors) {
    if (monitors.empty()) return;
    const auto primary =
        std::find_if(monitors.begin(), monitors.end(), [](const Monitor& m) { return m.primary; });
    // Rotation keeps the others in order: A, B, C with C primary becomes C, A, B. With none
    // marked, the first is promoted.
    if (primary != monitors.end()) std::rotate(monitors.begin(), primary, primary + 1);
    monitors.front().primary = true;
    for (auto it = monitors.begin() + 1; it != monitors.end(); ++it) it->primary = false;
}

}  // namespace kelmtor
