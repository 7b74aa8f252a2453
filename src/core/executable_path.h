#pragma once

#include <filesystem>

namespace kelmtor {

// Absolute path of the running executable file; empty when the system cannot tell.
std::filesystem::path executable_path();

}  // namespace kelmtor
