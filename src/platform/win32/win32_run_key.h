#pragma once

#include <string>

#include "platform/start_at_login.h"

namespace kelmtor {

// A value under the current user's Run key
// (HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run) holding
// the quoted program path; Windows starts the program at the user's login.
class Win32RunKey final : public StartAtLogin {
  public:
    Win32RunKey(std::wstring value_name, std::wstring command);

    bool enabled() override;
    bool set_enabled(bool on, std::string& error) override;
    std::string place() const override;

    // The command the value holds now; empty when there is none.
    std::wstring command() const;

    static constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

  private:
    std::wstring value_name_;
    std::wstring command_;
};

}  // namespace kelmtor
