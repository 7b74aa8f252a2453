#pragma once

#include <functional>
#include <optional>
#include <string>

namespace kelmtor {

// An environment variable's value, or nothing when it is unset. Code that
// depends on the environment takes one of these, so tests can give their own.
using EnvironmentReader = std::function<std::optional<std::string>(const std::string& name)>;

// The process's own environment.
std::optional<std::string> process_environment(const std::string& name);

}  // namespace kelmtor
