#include "platform/vc_runtime.h"

#include <gtest/gtest.h>

#include <set>

namespace kelmtor {
namespace {

struct RuntimeCase {
    const char* name;
    std::set<std::string> present;     // what the system loads
    std::vector<std::string> missing;  // what the check finds missing
    const char* named;                 // how the message names them
};

class VcRuntime : public ::testing::TestWithParam<RuntimeCase> {};

// The check asks for each library of the runtime and the message names the
// missing ones, what they belong to and where it is had.
TEST_P(VcRuntime, NamesWhatIsMissingAndWhereToGetIt) {
    const RuntimeCase& c = GetParam();
    const auto missing = missing_libraries(
        kVcRuntimeLibraries, [&](const std::string& name) { return c.present.count(name) > 0; });
    EXPECT_EQ(missing, c.missing);
    if (missing.empty()) return;
    const std::string message = missing_vc_runtime_message(missing);
    EXPECT_NE(message.find(c.named), std::string::npos) << message;
    EXPECT_NE(message.find("Visual C++ Redistributable for Visual Studio 2015-2022 (x64)"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("https://aka.ms/vs/17/release/vc_redist.x64.exe"), std::string::npos);
    EXPECT_EQ(message.find('\n'), std::string::npos) << "one line for the console and the log";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VcRuntime,
    ::testing::Values(
        RuntimeCase{"AllThere", {"MSVCP140.dll", "VCRUNTIME140.dll", "VCRUNTIME140_1.dll"}, {}, ""},
        // Older runtimes (2015 to 2017) lack only the newest library.
        RuntimeCase{"AnOldRuntime",
                    {"MSVCP140.dll", "VCRUNTIME140.dll"},
                    {"VCRUNTIME140_1.dll"},
                    "(VCRUNTIME140_1.dll is missing)"},
        RuntimeCase{"None",
                    {},
                    {"MSVCP140.dll", "VCRUNTIME140.dll", "VCRUNTIME140_1.dll"},
                    "(MSVCP140.dll, VCRUNTIME140.dll and VCRUNTIME140_1.dll are missing)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelmtor
