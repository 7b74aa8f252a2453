#include "core/config_manager.h"

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <system_error>

#include "core/app_logger.h"
#include "core/paths.h"

namespace kelmtor {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFileName = "configfile.ini";
constexpr const char* kDefaultFolder = "Screenshots";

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
constexpr std::array<SettingKey, 18> kSettings{{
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
}};

std::string screenshot_path(const fs::path& directory, const std::string& folder) {
    std::string path = utf8_from_path(directory / path_from_utf8(folder));
    path += static_cast<char>(fs::path::preferred_separator);
    return path;
}

std::string flag(bool on) {
    return on ? "1" : "0";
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
                             ErrorSink report_error)
    : directory_(std::move(directory)),
      config_path_(directory_ / kFileName),
      hardware_(hardware),
      report_error_(std::move(report_error)) {
    auto values = std::make_shared<ConfigValues>();
    values->folder = kDefaultFolder;
    values->path = screenshot_path(directory_, values->folder);
    for (const auto& s : kSettings) {
        (*values).*s.field = s.first_run ? s.first_run : _autodetect_hardware_fps();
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
        if (!write_file(config_))
            report("Config: could not create " + utf8_from_path(config_path_));
    } else {
        std::ostringstream text;
        bool read = false;
        if (fs::is_regular_file(config_path_, ec)) {
            std::ifstream in(config_path_, std::ios::binary);
            if (in) text << in.rdbuf();
            read = in && !in.bad();
        }
        if (!read) {
            report("Config: could not read " + utf8_from_path(config_path_) +
                   "; using the first-run settings");
            config_ = first_run_document(*values);
        } else {
            int skipped = 0;
            config_ = IniDocument::parse(text.str(), &skipped);
            if (skipped > 0) {
                report("Config: skipped " + std::to_string(skipped) + " unreadable line(s) of " +
                       utf8_from_path(config_path_));
            }
        }
        values->folder = config_.get("screenshots", "folder").value_or(values->folder);
        values->path = screenshot_path(directory_, values->folder);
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
        }
    }
    create_screenshot_folder(values->path);
    values_.store(std::move(values));
}

void ConfigManager::create_screenshot_folder(const std::string& path) {
    std::error_code ec;
    const fs::path folder = path_from_utf8(path);
    if (fs::is_directory(folder, ec)) return;
    fs::create_directories(folder, ec);
    if (ec) report("Config: could not create the screenshot folder " + path + ": " + ec.message());
}

bool ConfigManager::save_config(const SavedSettings& s) {
    if (!std::isfinite(s.opacity)) {
        report("Config: not saved, the opacity is not a number");
        return false;
    }
    std::lock_guard lock(write_mutex_);
    const auto current = values_.load();
    IniDocument doc = config_;
    const std::string new_path = screenshot_path(directory_, s.folder);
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
    };
    for (const auto& [key, value] : written) doc.set("settings", key, value);
    if (!write_file(doc)) {
        report("Config: could not write " + utf8_from_path(config_path_) + "; settings not saved");
        return false;
    }
    config_ = std::move(doc);
    auto values = std::make_shared<ConfigValues>(*current);
    values->folder = s.folder;
    values->path = new_path;
    for (const auto& [key, value] : written) {
        for (const auto& k : kSettings) {
            if (std::string_view(k.key) == key) (*values).*k.field = value;
        }
    }
    values_.store(std::move(values));
    return true;
}

bool ConfigManager::update_target_fps(int new_fps) {
    std::lock_guard lock(write_mutex_);
    auto values = std::make_shared<ConfigValues>(*values_.load());
    values->default_target_fps = std::to_string(new_fps);
    values_.store(std::move(values));
    config_.set("settings", "target_fps", std::to_string(new_fps));
    if (!write_file(config_)) {
        report("Config: could not write the frame-rate target to " + utf8_from_path(config_path_));
        return false;
    }
    return true;
}

bool ConfigManager::write_file(const IniDocument& doc) {
    const fs::path temp = config_path_.parent_path() / (std::string(kFileName) + ".tmp");
    std::error_code ec;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        const std::string text = doc.serialize(kLineEnd);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        if (!out) {
            out.close();
            fs::remove(temp, ec);
            return false;
        }
    }
    fs::rename(temp, config_path_, ec);
    if (ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

}  // namespace kelmtor
