/*
 * Asks Windows for the running program's path, doubling the buffer until the path fits.
 */
#include <windows.h>

#include <vector>

#include "core/executable_path.h"

namespace kelmtor {

std::filesystem::path executable_path() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        // A result that fills the buffer was cut short, so 260 characters grow to 520.
        if (n < buffer.size()) return std::filesystem::path(std::wstring(buffer.data(), n));
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace kelmtor
