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

namespace kelmtor {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFileName = "configfile.ini";

#ifdef _WIN32
constexpr std::string_view kLineEnd = "\r\n";
#else
constexpr std::string_view kLineEnd = "\n";
#endif

struct SettingKey {
    const char* key;
    const char* first_run;  // nullptr: from the hardware detection
    const char* when_missing;
    std::string ConfigValues::*field;
};

// The `settings` section, in the order a new file lists it.
constexpr std::array<SettingKey, 21> kSettings{{
    {"opacity", "65", "100", &ConfigValues::default_opacity},
    {"bg_video", "0", "0", &ConfigValues::default_bg_video},
    {"tracking", "1", "1", &ConfigValues::default_tracking},
    {"show_buttons", "1", "1", &ConfigValues::default_show_buttons},
    {"window_size", "medium", "medium", &ConfigValues::default_window_size},
    {"camera_channel", "0", "0", &ConfigValues::default_camera_channel},
    {"show_splash", "1", "1", &ConfigValues::default_show_splash},
    {"always_on_top", "1", "1", &ConfigValues::default_always_on_top},
    {"show_overlay", "1", "1", &ConfigValues::default_show_overlay},
    {"two_hand_mode", "1", "1", &ConfigValues::default_two_hand_mode},
    {"show_console", "0", "0", &ConfigValues::default_show_console},
    {"training_mode", "0", "0", &ConfigValues::default_training_mode},
    {"show_shortcuts_on_focus", "1", "1", &ConfigValues::default_show_shortcuts_on_focus},
    {"trackpad_margin_x", "0.25", "0.25", &ConfigValues::default_trackpad_margin_x},
    {"trackpad_margin_top", "0.15", "0.15", &ConfigValues::default_trackpad_margin_top},
    {"trackpad_margin_bottom", "0.35", "0.35", &ConfigValues::default_trackpad_margin_bottom},
    {"target_fps", nullptr, nullptr, &ConfigValues::default_target_fps},
    {"model_complexity", "1", "1", &ConfigValues::default_model_complexity},
    {"pointer_screen", "window", "window", &ConfigValues::default_pointer_screen},
    {"start_at_login", "0", "0", &ConfigValues::default_start_at_login},
    {"input_backend", "auto", "auto", &ConfigValues::default_input_backend},
}};

std::string screenshot_path(const fs::path& directory, const std::string& folder) {
    std::string path = utf8_from_path(directory / path_from_utf8(folder));
    path += static_cast<char>(fs::path::preferred_separator);
    return path;
}

std::string flag(bool on) {
    return on ? "1" : "0";
}

std::vector<std::pair<std::string, std::string>> section_entries(const IniDocument& doc,
                                                                 std::string_view name) {
    for (const auto& section : doc.sections()) {
        if (section.name == name) return section.entries;
    }
    return {};
}

}  // namespace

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
    auto values = std::make_shared<ConfigValues>();
    values->folder = screenshots_.first_run_folder;
    values->path = screenshot_path(screenshots_.base, values->folder);
    for (const auto& s : kSettings) {
        (*values).*s.field = s.first_run ? s.first_run : autodetect_fps();
    }
    values_.store(std::move(values));
    load_config();
}

void ConfigManager::report(const std::string& message) const {
    if (report_error_) {
        report_error_(message);
    } else {
        log_error(message);
    }
}

IniDocument ConfigManager::first_run_document(const ConfigValues& v) const {
    IniDocument doc;
    doc.set("screenshots", "folder", v.folder);
    doc.set("screenshots", "path", v.path);
    doc.set("user_info", "admin", kAdminName);
    for (const auto& s : kSettings) doc.set("settings", s.key, v.*s.field);
    return doc;
}

IniDocument ConfigManager::document() const {
    std::lock_guard lock(write_mutex_);
    return config_;
}

void ConfigManager::load_config() {
    std::lock_guard lock(write_mutex_);
    auto values = std::make_shared<ConfigValues>(*values_.load());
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
        if (config_.has_section("settings")) {
            for (const auto& s : kSettings) {
                const char* missing = s.when_missing ? s.when_missing : (*values.*s.field).c_str();
                (*values).*s.field = config_.get("settings", s.key).value_or(missing);
            }
            if (!config_.has_key("settings", "opacity")) {
                const auto legacy = config_.get("settings", "transparent");
                values->default_opacity = legacy && *legacy == "1" ? "50" : "100";
            }
            values->default_window_size = "medium";
            check_ranges(*values);
        }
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

SaveResult ConfigManager::save_config(const SavedSettings& s) {
    if (!std::isfinite(s.opacity)) {
        report("Config: not saved, the opacity is not a number");
        return {false, "the opacity is not a number"};
    }
    std::lock_guard lock(write_mutex_);
    const auto current = values_.load();
    IniDocument doc = config_;
    const std::string new_path = screenshot_path(screenshots_.base, s.folder);
    doc.remove("screenshots", "path");
    doc.set("screenshots", "folder", s.folder);
    if (!doc.has_section("settings")) {
        for (const auto& k : kSettings) doc.set("settings", k.key, (*current).*k.field);
    }
    const auto whole = static_cast<long long>(std::trunc(s.opacity));
    const std::pair<const char*, std::string> written[] = {
        {"opacity", std::to_string(whole)},
        {"bg_video", flag(s.bg_video)},
        {"tracking", flag(s.tracking)},
        {"show_buttons", flag(s.show_buttons)},
        {"window_size", s.window_size},
        {"camera_channel", std::to_string(s.camera_channel)},
        {"show_splash", flag(s.show_splash)},
        {"always_on_top", flag(s.always_on_top)},
        {"show_overlay", flag(s.show_overlay)},
        {"two_hand_mode", flag(s.two_hand_mode)},
        {"show_console", flag(s.show_console)},
        {"training_mode", flag(s.training_mode)},
        {"show_shortcuts_on_focus", flag(s.show_shortcuts_on_focus)},
        {"pointer_screen", s.pointer_screen},
        {"start_at_login", flag(s.start_at_login)},
    };
    for (const auto& [key, value] : written) doc.set("settings", key, value);
    if (s.gestures) {
        for (const auto& [key, value] : *s.gestures) doc.set("gestures", key, value);
    }
    const WriteOutcome result = write_file(doc);
    if (result.write == Write::failed)
        report("Config: " + result.why + "; the settings hold for this run only");
    // Written or not, the new values hold for this run (and a later write of
    // the file carries them).
    config_ = std::move(doc);
    auto values = std::make_shared<ConfigValues>(*current);
    values->folder = s.folder;
    values->path = new_path;
    values->gestures = section_entries(config_, "gestures");
    for (const auto& [key, value] : written) {
        for (const auto& k : kSettings) {
            if (std::string_view(k.key) == key) (*values).*k.field = value;
        }
    }
    values_.store(std::move(values));
    return {true, result.write == Write::written ? std::string() : result.why};
}

bool ConfigManager::update_target_fps(int new_fps) {
    std::lock_guard lock(write_mutex_);
    auto values = std::make_shared<ConfigValues>(*values_.load());
    values->default_target_fps = std::to_string(new_fps);
    values_.store(std::move(values));
    config_.set("settings", "target_fps", std::to_string(new_fps));
    const WriteOutcome result = write_file(config_);
    if (result.write == Write::failed)
        report("Config: the frame-rate target was not saved: " + result.why);
    return result.write == Write::written;
}

void ConfigManager::check_ranges(ConfigValues& v) {
    const auto whole = [](const std::string& text) -> std::optional<long> {
        char* end = nullptr;
        const long n = std::strtol(text.c_str(), &end, 10);
        if (text.empty() || end == text.c_str() || *end != '\0') return std::nullopt;
        return n;
    };
    const auto number = [](const std::string& text) -> std::optional<double> {
        char* end = nullptr;
        const double n = std::strtod(text.c_str(), &end);
        if (text.empty() || end == text.c_str() || *end != '\0' || !std::isfinite(n))
            return std::nullopt;
        return n;
    };
    struct Range {
        const char* key;
        std::string ConfigValues::*field;
        bool ok;
        std::string fallback;
    };
    const auto in = [](auto value, double lo, double hi) {
        return value && *value >= lo && *value <= hi;
    };
    const Range ranges[] = {
        {"model_complexity", &ConfigValues::default_model_complexity,
         in(whole(v.default_model_complexity), 0, 1), "1"},
        {"camera_channel", &ConfigValues::default_camera_channel,
         in(whole(v.default_camera_channel), 0, 1000), "0"},
        {"target_fps", &ConfigValues::default_target_fps, in(whole(v.default_target_fps), 1, 240),
         autodetect_fps()},
        {"opacity", &ConfigValues::default_opacity, in(number(v.default_opacity), 1, 100), "100"},
        {"trackpad_margin_x", &ConfigValues::default_trackpad_margin_x,
         in(number(v.default_trackpad_margin_x), 0, 0.49), "0.25"},
        {"trackpad_margin_top", &ConfigValues::default_trackpad_margin_top,
         in(number(v.default_trackpad_margin_top), 0, 0.9), "0.15"},
        {"trackpad_margin_bottom", &ConfigValues::default_trackpad_margin_bottom,
         in(number(v.default_trackpad_margin_bottom), 0, 0.9), "0.35"},
        {"pointer_screen", &ConfigValues::default_pointer_screen,
         v.default_pointer_screen == "window" || v.default_pointer_screen == "all", "window"},
        {"input_backend", &ConfigValues::default_input_backend,
         v.default_input_backend == "auto" || v.default_input_backend == "x11" ||
             v.default_input_backend == "uinput" || v.default_input_backend == "wayland",
         "auto"},
    };
    for (const auto& r : ranges) {
        if (r.ok) continue;
        report("Config: " + std::string(r.key) + " = " + v.*r.field + " is out of range; using " +
               r.fallback);
        v.*r.field = r.fallback;
    }
}

fs::path ConfigManager::write_target() const {
    fs::path target = config_path_;
    std::error_code ec;
    for (int hops = 0; hops < 40 && fs::is_symlink(target, ec); ++hops) {
        const fs::path next = fs::read_symlink(target, ec);
        if (ec) break;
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
    if (!ec && fs::exists(status) &&
        (status.permissions() & fs::perms::owner_write) == fs::perms::none) {
        if (!told_unwritable_)
            report("Config: " + utf8_from_path(target) +
                   " is read-only, so it is left as it is; new settings hold for this run only");
        told_unwritable_ = true;
        return {Write::read_only, utf8_from_path(target) + " is read-only"};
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
