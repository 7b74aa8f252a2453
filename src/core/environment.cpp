/*
 * Reads one environment variable; an unset one gives nullopt, an empty one an empty string.
 */
#include "core/environment.h"

#include <cstdlib>

namespace kelmtor {

std::optional<std::string> process_environment(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
}

}  // namespace kelmtor
