#include "platform/xdg_autostart.h"

#include <fstream>
#include <sstream>
#include <system_error>

namespace kelmtor {
namespace {

namespace fs = std::filesystem;

// Carriage returns are stripped too, so files with CRLF line ends compare equal. Text of blanks
// alone returns early, since substr from npos would throw.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

}  // namespace

// The file path is built from the folder_ member, as the parameter has been moved from by then;
// this relies on folder_ being declared before file_.
XdgAutostart::XdgAutostart(fs::path folder, fs::path program)
    : folder_(std::move(folder)),
      file_(folder_ / "kelmtor.desktop"),
      program_(std::move(program)) {}

namespace {

// Text as a string value of a desktop entry: backslashes and control
// characters escaped.
std::string string_value(const std::string& text) {
    std::string value;
    for (char c : text) {
        switch (c) {
            case '\\':
                value += "\\\\";
                break;
            case '\n':
                value += "\\n";
                break;
            case '\t':
                value += "\\t";
                break;
            case '\r':
                value += "\\r";
                break;
            default:
                value += c;
        }
    }
    return value;
}

}  // namespace

std::string XdgAutostart::exec_value(const fs::path& program) {
    // Quoted, with ", `, $ and \ escaped inside the quotes; % doubled (field
    // codes); then the backslashes and control characters escaped once more
    // for the value as a string of the entry.
    std::string quoted = "\"";
    for (char c : program.string()) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    return string_value(quoted);
}

std::string XdgAutostart::try_exec_value(const fs::path& program) {
    return string_value(program.string());
}

std::string XdgAutostart::entry_text(const fs::path& program) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Kelmtor\n"
           "Comment=Touch-free pointer and shortcuts from the webcam\n"
           "Exec=" +
           exec_value(program) +
           "\n"
           // The desktop passes the entry over once the program is gone
           // (the package removed, the folder deleted).
           "TryExec=" +
           try_exec_value(program) +
           "\n"
           "Icon=kelmtor\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool XdgAutostart::enabled() {
    std::ifstream in(file_);
    if (!in) return false;
    // Only an entry that starts this very program counts: one left by a copy
    // that moved, or by another copy, starts something else.
    bool in_entry = false, this_program = false;
    for (std::string line; std::getline(in, line);) {
        line = trimmed(line);
        if (!line.empty() && line.front() == '[') {
            in_entry = line == "[Desktop Entry]";
            continue;
        }
        const auto equals = line.find('=');
        if (!in_entry || equals == std::string::npos) continue;
        const std::string key = trimmed(line.substr(0, equals));
        const std::string value = trimmed(line.substr(equals + 1));
        if (key == "Hidden" && value == "true") return false;
        if (key == "X-GNOME-Autostart-enabled" && value == "false") return false;
        if (key == "Exec") this_program = value == exec_value(program_);
    }
    return this_program;
}

bool XdgAutostart::set_enabled(bool on, std::string& error) {
    std::error_code ec;
    if (!on) {
        // Removing a file that does not exist leaves the error code clear, so switching off twice
        // succeeds.
        fs::remove(file_, ec);
        if (ec) error = "cannot remove " + file_.string() + ": " + ec.message();
        return !ec;
    }
    // A folder that could not be made shows up below as a failed write.
    fs::create_directories(folder_, ec);
    // The temporary file sits in the same folder so that the rename stays within one file system
    // and replaces the entry in one step.
    const fs::path temporary = folder_ / "kelmtor.desktop.tmp";
    {
        // The enclosing block closes the stream before the rename.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << entry_text(program_);
        // Buffered bytes are pushed out now so that a full disk, for instance, shows in the stream
        // state tested next.
        out.flush();
        if (!out) {
            out.close();
            fs::remove(temporary, ec);
            error = "cannot write " + file_.string();
            return false;
        }
    }
    fs::rename(temporary, file_, ec);
    if (ec) {
        error = "cannot write " + file_.string() + ": " + ec.message();
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return false;
    }
    return true;
}

std::string XdgAutostart::place() const {
    return file_.string();
}

}  // namespace kelmtor
