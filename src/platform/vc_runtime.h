#pragma once

// Microsoft's C++ runtime, which the Windows build of the inference library
// needs and which not every Windows has. Its absence is told in one plain
// message, before the library's own load would fail with a loader error.

#include <functional>
#include <string>
#include <vector>

namespace kelmtor {

// The runtime's libraries the inference library loads.
extern const std::vector<std::string> kVcRuntimeLibraries;

// Those of `names` that `loads` cannot load, in their order.
std::vector<std::string> missing_libraries(const std::vector<std::string>& names,
                                           const std::function<bool(const std::string&)>& loads);

// What the user reads when the runtime is missing: what it is, which files
// are missing, and where to get it.
std::string missing_vc_runtime_message(const std::vector<std::string>& missing);

// On Windows the runtime's libraries that the system cannot load; elsewhere none.
std::vector<std::string> missing_vc_runtime();

}  // namespace kelmtor
