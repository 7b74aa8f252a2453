#include "core/config_manager.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include "core/app_logger.h"
#include "core/paths.h"
#include "core/utf8_text.h"

namespace kelmtor {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFileName = "configfile.ini";

#ifdef _WIN32
constexpr std::string_view kLineEnd = "\r\n";
#else
constexpr std::string_view kLineEnd = "\n";
#endif

// The result ends in a separator, so a file name can be appended directly. An absolute `folder`
// replaces `directory` altogether, as the path operator / does.
std::string screenshot_path(const fs::path& directory, const std::string& folder) {
    std::string path = utf8_from_path(directory / path_from_utf8(folder));
    path += static_cast<char>(fs::path::preferred_separator);
    return path;
}

std::vector<std::pair<std::string, std::string>> section_entries(const IniDocument& doc,
                                                                 std::string_view name) {
    for (const auto& section : doc.sections()) {
        if (section.name == name) return section.entries;
    }
    return {};
}

}  // namespace

// Few processors or little memory decide first: 12 processors with 6 GiB give 15, 8 with 16 GiB
// give 24, 12 with 16 GiB give 30. An unknown processor count is taken as 4 and so gives 15, while
// an unknown memory size gives 24 whatever the processors.
std::string autodetect_hardware_fps(const HardwareInfo& hardware) {
    try {
        const int cpus = hardware.logical_processors().value_or(4);
        const auto memory = hardware.physical_memory_bytes();
        if (!memory) return "24";
        const double gigabytes = static_cast<double>(*memory) / 1073741824.0;
        if (cpus <= 4 || gigabytes < 8.0) return "15";
        if (cpus <= 8) return "24";
        return "30";
    } catch (...) {
        return "24";
    }
}

ConfigManager::ConfigManager(fs::path directory, const HardwareInfo& hardware,
                             ErrorSink report_error, ScreenshotPlace screenshots)
    : directory_(std::move(directory)),
      config_path_(directory_ / kFileName),
      screenshots_(std::move(screenshots)),
      hardware_(hardware),
      report_error_(std::move(report_error)) {
    if (screenshots_.base.empty()) screenshots_.base = directory_;
    auto values = std::make_shared<Settings>();
    values->folder = screenshots_.first_run_folder;
    values->path = screenshot_path(screenshots_.base, values->folder);
    for (const auto& row : setting_rows()) {
        if (!row.first_run) row.take(*values, autodetect_fps());
    }
    values_.store(std::move(values));
    load_config();
}

// Often runs with write_mutex_ held, so a sink that called document() or save_config() would lock
// the mutex a second time on the same thread.
void ConfigManager::report(const std::string& message) const {
    if (report_error_) {
        report_error_(message);
    } else {
        log_error(message);
    }
}

IniDocument ConfigManager::first_run_document(const Settings& v) const {
    IniDocument doc;
    doc.set("screenshots", "folder", v.folder);
    doc.set("screenshots", "path", v.path);
    doc.set("user_info", "admin", kAdminName);
    for (const auto& row : setting_rows()) doc.set("settings", row.key, row.text(v));
    return doc;
}

IniDocument ConfigManager::document() const {
    std::lock_guard lock(write_mutex_);
    return config_;
}

void ConfigManager::load_config() {
    std::lock_guard lock(write_mutex_);
    auto values = std::make_shared<Settings>(*values_.load());
    std::error_code ec;
    const bool exists = fs::exists(config_path_, ec);
    if (!exists && !ec) {
        config_ = first_run_document(*values);
        const WriteOutcome created = write_file(config_);
        if (created.write != Write::written)
            report("Config: could not create " + utf8_from_path(config_path_) + ": " + created.why);
    } else {
        std::ostringstream text;
        bool read = false;
        bool too_large = false;
        if (fs::is_regular_file(config_path_, ec)) {
            const auto size = fs::file_size(config_path_, ec);
            too_large = !ec && size > kMaxFileSize;
            if (!ec && !too_large) {
                std::ifstream in(config_path_, std::ios::binary);
                if (in) text << in.rdbuf();
                read = in && !in.bad();
            }
        }
        if (!read) {
            unreadable_ = true;
            unreadable_why_ = too_large                                ? "is larger than 1 MB"
                              : !fs::is_regular_file(config_path_, ec) ? "is not a file"
                                                                       : "could not be read";
            report("Config: could not read " + utf8_from_path(config_path_) +
                   (too_large ? " (larger than 1 MB)" : "") +
                   "; using the first-run settings for this run and leaving the file as it is");
            config_ = first_run_document(*values);
        } else {
            int skipped = 0;
            config_ = IniDocument::parse(text.str(), &skipped);
            if (skipped > 0) {
                report("Config: skipped " + std::to_string(skipped) + " unreadable line(s) of " +
                       utf8_from_path(config_path_));
            }
        }
        values->gestures = section_entries(config_, "gestures");
        values->folder = config_.get("screenshots", "folder").value_or(values->folder);
        values->path = screenshot_path(screenshots_.base, values->folder);
        if (config_.has_section("settings")) read_settings(*values);
    }
    if (screenshots_.make_at_load) create_screenshot_folder(values->path);
    values_.store(std::move(values));
}

void ConfigManager::create_screenshot_folder(const std::string& path) {
    std::error_code ec;
    const fs::path folder = path_from_utf8(path);
    if (fs::is_directory(folder, ec)) return;
    fs::create_directories(folder, ec);
    if (ec) report("Config: could not create the screenshot folder " + path + ": " + ec.message());
}

SaveResult ConfigManager::save_config(const Settings& s,
                                      const std::optional<GestureEntries>& gestures) {
    if (!std::isfinite(s.default_opacity)) {
        report("Config: not saved, the opacity is not a number");
        return {false, "the opacity is not a number"};
    }
    // A control character would reach the file raw: a line break in a value
    // starts a line of its own (a section, a key) when the file is read again.
    const auto refuse = [this](const std::string& what, const std::string& character) {
        const std::string why = what + " holds " + character + ", which no setting may hold";
        report("Config: not saved, " + why);
        return SaveResult{false, why};
    };
    if (const auto c = control_character_in(s.folder); !c.empty())
        return refuse("the screenshot folder", c);
    for (const auto& row : setting_rows()) {
        if (row.save == SettingSave::no) continue;
        if (const auto c = control_character_in(row.saved_text(s)); !c.empty())
            return refuse(std::string("the setting ") + row.key, c);
    }
    if (gestures) {
        for (const auto& [key, value] : *gestures) {
            if (const auto c = control_character_in(key + value); !c.empty())
                return refuse("the gesture entry " + escape_invalid_utf8(key), c);
        }
    }
    std::lock_guard lock(write_mutex_);
    const auto current = values_.load();
    IniDocument doc = config_;
    const std::string new_path = screenshot_path(screenshots_.base, s.folder);
    doc.remove("screenshots", "path");
    doc.set("screenshots", "folder", s.folder);
    if (!doc.has_section("settings")) {
        for (const auto& row : setting_rows()) doc.set("settings", row.key, row.text(*current));
    }
    auto values = std::make_shared<Settings>(*current);
    for (const auto& row : setting_rows()) {
        if (row.save == SettingSave::no) continue;
        const std::string text = row.saved_text(s);
        doc.set("settings", row.key, text);
        // In force as the file has it.
        row.take(*values, text);
    }
    if (gestures) {
        for (const auto& [key, value] : *gestures) doc.set("gestures", key, value);
    }
    const WriteOutcome result = write_file(doc);
    if (result.write == Write::failed)
        report("Config: " + result.why + "; the settings hold for this run only");
    // Written or not, the new values hold for this run (and a later write of
    // the file carries them).
    config_ = std::move(doc);
    values->folder = s.folder;
    values->path = new_path;
    values->gestures = section_entries(config_, "gestures");
    values_.store(std::move(values));
    return {true, result.write == Write::written ? std::string() : result.why};
}

bool ConfigManager::update_target_fps(int new_fps) {
    std::lock_guard lock(write_mutex_);
    auto values = std::make_shared<Settings>(*values_.load());
    values->default_target_fps = new_fps;
    values_.store(std::move(values));
    config_.set("settings", "target_fps", std::to_string(new_fps));
    const WriteOutcome result = write_file(config_);
    if (result.write == Write::failed)
        report("Config: the frame-rate target was not saved: " + result.why);
    return result.write == Write::written;
}

void ConfigManager::read_settings(Settings& v) {
    for (const auto& row : setting_rows()) {
        const std::string fallback = row.fallback ? row.fallback : autodetect_fps();
        const auto text = config_.get("settings", row.key);
        if (text && row.take(v, *text)) continue;
        if (text)
            report("Config: " + std::string(row.key) + " = " + *text + " " + row.why_not(*text) +
                   "; using " + fallback);
        row.take(v, fallback);
    }
    // Files of old versions knew only "transparent" (on: half opaque).
    if (!config_.has_key("settings", "opacity")) {
        bool transparent = false;
        setting_from_text(config_.get("settings", "transparent").value_or(""), transparent);
        v.default_opacity = transparent ? 50 : 100;
    }
    // There is one window size.
    v.default_window_size = "medium";
}

// Follows the links by hand to the real file, because renaming onto a link would replace the link
// itself. The limit of 40 hops ends a circle of links.
fs::path ConfigManager::write_target() const {
    fs::path target = config_path_;
    std::error_code ec;
    for (int hops = 0; hops < 40 && fs::is_symlink(target, ec); ++hops) {
        const fs::path next = fs::read_symlink(target, ec);
        if (ec) break;
        // A relative link counts from the folder that holds it: /a/conf/configfile.ini pointing to
        // ../dot/k.ini leads to /a/dot/k.ini.
        target = (next.is_absolute() ? next : target.parent_path() / next).lexically_normal();
    }
    return target;
}

ConfigManager::WriteOutcome ConfigManager::write_file(const IniDocument& doc) {
    std::error_code ec;
    if (unreadable_) {
        const std::string why =
            utf8_from_path(config_path_) + " " + unreadable_why_ + " and is left as it is";
        if (!told_unwritable_)
            report("Config: " + utf8_from_path(config_path_) +
                   " could not be read, so it is not replaced; settings are not saved this run");
        told_unwritable_ = true;
        return {Write::refused, why};
    }
    // A settings file kept elsewhere through a symbolic link is written there.
    const fs::path target = write_target();
    const auto status = fs::status(target, ec);
    // A file its owner may no longer read (its rights changed while the
    // program runs) is left alone too, and called what it is.
    if (!ec && fs::exists(status) &&
        (status.permissions() & fs::perms::owner_read) == fs::perms::none) {
        if (!told_unwritable_)
            report("Config: " + utf8_from_path(target) +
                   " can no longer be read, so it is left as it is; new settings hold for this "
                   "run only");
        told_unwritable_ = true;
        return {Write::left_alone, utf8_from_path(target) + " can no longer be read"};
    }
    if (!ec && fs::exists(status) &&
        (status.permissions() & fs::perms::owner_write) == fs::perms::none) {
        if (!told_unwritable_)
            report("Config: " + utf8_from_path(target) +
                   " is read-only, so it is left as it is; new settings hold for this run only");
        told_unwritable_ = true;
        return {Write::left_alone, utf8_from_path(target) + " is read-only"};
    }
    const auto failed = [&](const std::error_code& error) {
        return WriteOutcome{Write::failed,
                            "could not write " + utf8_from_path(target) + ": " + error.message()};
    };
    // The folder of a first run (the user's config folder) is made here, on
    // first use; a link's target folder is the user's to make.
    fs::create_directories(config_path_.parent_path(), ec);
    const fs::path temp = target.parent_path() / (target.filename().string() + ".tmp");
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return failed(std::error_code(errno, std::generic_category()));
        const std::string text = doc.serialize(kLineEnd);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        if (!out) {
            const std::error_code error(errno, std::generic_category());
            out.close();
            fs::remove(temp, ec);
            return failed(error);
        }
    }
    fs::rename(temp, target, ec);
    if (ec) {
        const std::error_code error = ec;
        fs::remove(temp, ec);
        return failed(error);
    }
    return {Write::written, {}};
}

}  // namespace kelmtor
