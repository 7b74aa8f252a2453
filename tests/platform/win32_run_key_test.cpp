// The Run value of the Windows backend under Wine, read back through the
// registry: it appears, is removed, and its absence reads as off.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include "platform/win32/win32_run_key.h"

namespace kelmtor {
namespace {

// A value name of the test's own, so a real "Kelmtor" value is never touched.
const wchar_t* kValue = L"KelmtorRunKeyTest";
const std::wstring kCommand = L"\"C:\\Program Files\\Kelmtor\\kelmtor.exe\"";

TEST(Win32RunKey, TheValueAppearsIsRemovedAndItsAbsenceReadsAsOff) {
    Win32RunKey run(kValue, kCommand);
    std::string error;
    ASSERT_TRUE(run.set_enabled(false, error)) << error;
    EXPECT_FALSE(run.enabled());

    ASSERT_TRUE(run.set_enabled(true, error)) << error;
    EXPECT_TRUE(run.enabled());
    wchar_t stored[512] = {};
    DWORD bytes = sizeof stored;
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, Win32RunKey::kRunKey, kValue, RRF_RT_REG_SZ, nullptr,
                           stored, &bytes),
              ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(stored), kCommand);
    EXPECT_EQ(run.command(), kCommand);

    ASSERT_EQ(RegDeleteKeyValueW(HKEY_CURRENT_USER, Win32RunKey::kRunKey, kValue), ERROR_SUCCESS);
    EXPECT_FALSE(run.enabled()) << "removed by other means";

    ASSERT_TRUE(run.set_enabled(true, error)) << error;
    ASSERT_TRUE(run.set_enabled(false, error)) << error;
    EXPECT_FALSE(run.enabled());
    bytes = sizeof stored;
    EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, Win32RunKey::kRunKey, kValue, RRF_RT_REG_SZ, nullptr,
                           stored, &bytes),
              ERROR_FILE_NOT_FOUND);
    EXPECT_NE(run.place().find("CurrentVersion\\Run\\KelmtorRunKeyTest"), std::string::npos);
}

}  // namespace
}  // namespace kelmtor
#endif
