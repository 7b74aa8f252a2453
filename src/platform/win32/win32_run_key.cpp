#include "platform/win32/win32_run_key.h"

#include <windows.h>

#include <vector>

namespace kelmtor {
namespace {

std::string narrow(const std::wstring& text) {
    if (text.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

}  // namespace

Win32RunKey::Win32RunKey(std::wstring value_name, std::wstring command)
    : value_name_(std::move(value_name)), command_(std::move(command)) {}

std::wstring Win32RunKey::command() const {
    DWORD bytes = 0;
    // The first call has no buffer and only learns the size in bytes; the second one reads the
    // text. A missing value fails here and gives an empty string, which enabled() reports as off.
    if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, value_name_.c_str(), RRF_RT_REG_SZ, nullptr,
                     nullptr, &bytes) != ERROR_SUCCESS)
        return {};
    // Bytes become characters plus one spare: ten letters with their terminator are 22 bytes and
    // get room for 12.
    std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1);
    bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, value_name_.c_str(), RRF_RT_REG_SZ, nullptr,
                     buffer.data(), &bytes) != ERROR_SUCCESS)
        return {};
    return std::wstring(buffer.data());
}

// Only a value that starts this very program counts (not one left by a copy
// that moved, or by another copy); Windows paths are the same in any case.
bool Win32RunKey::enabled() {
    const std::wstring now = command();
    return !now.empty() && _wcsicmp(now.c_str(), command_.c_str()) == 0;
}

bool Win32RunKey::set_enabled(bool on, std::string& error) {
    LSTATUS status;
    if (on) {
        // The size of a REG_SZ value is in bytes and includes the terminator.
        const auto bytes = static_cast<DWORD>((command_.size() + 1) * sizeof(wchar_t));
        status = RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, value_name_.c_str(), REG_SZ,
                                 command_.c_str(), bytes);
    } else {
        status = RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, value_name_.c_str());
        // A value that is already absent is the wanted result, so switching off twice succeeds.
        if (status == ERROR_FILE_NOT_FOUND) status = ERROR_SUCCESS;
    }
    if (status != ERROR_SUCCESS)
        error = "cannot change " + place() + " (error " + std::to_string(status) + ")";
    return status == ERROR_SUCCESS;
}

std::string Win32RunKey::place() const {
    return "HKEY_CURRENT_USER\\" + narrow(kRunKey) + "\\" + narrow(value_name_);
}

}  // namespace kelmtor
