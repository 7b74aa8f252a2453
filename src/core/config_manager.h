#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/hardware_info.h"
#include "core/ini_document.h"
#include "core/settings.h"

namespace kelmtor {

// What became of settings handed to `save_config`.
struct SaveResult {
    // The new values are in force (for this run at least).
    bool in_force = false;
    // Why the file does not hold them, in words for the user (empty: it does).
    std::string problem;
    bool saved() const { return in_force && problem.empty(); }
};

// Where screenshots go: a bare folder name of the settings lies in `base`
// (empty: the configuration's own folder); `first_run_folder` is the folder of
// a new file; loading makes the folder when `make_at_load` is set, else the
// first screenshot does.
struct ScreenshotPlace {
    std::filesystem::path base;
    std::string first_run_folder = kFirstRunScreenshotFolder;
    bool make_at_load = true;
};

// The frame-rate target for a machine: "15", "24" or "30" (see the .cpp).
std::string autodetect_hardware_fps(const HardwareInfo& hardware);

// Owns "configfile.ini" in its folder (made when the file is first written).
// Values are read through `values()` from any thread; `save_config`
// (user-interface thread) and `update_target_fps` (vision worker) exclude each
// other. Every write goes to a temporary file beside the file (beside its
// target when it is a symbolic link, also a dangling one) that is then renamed
// over it; the user's comments and layout stay. A file that could not be read,
// or that is read-only or was made unreadable since, is never replaced.
class ConfigManager {
  public:
    using ErrorSink = std::function<void(const std::string&)>;

    explicit ConfigManager(std::filesystem::path directory,
                           const HardwareInfo& hardware = system_hardware_info(),
                           ErrorSink report_error = {}, ScreenshotPlace screenshots = {});

    // Creates the file on the first run, else reads it; creates the screenshot folder.
    void load_config();
    // Puts the given settings in force and writes those the settings window
    // saves to the file, with the `gestures` entries given (entries not named
    // stay as they are; none: the section is left alone). When the file cannot
    // take them (read-only, unreadable at start, a failed write) they hold for
    // this run all the same, and the result says why they were not saved
    // (with a line in the error log). Only settings that are no settings (an
    // opacity that is not a number) change nothing.
    SaveResult save_config(const Settings& settings,
                           const std::optional<GestureEntries>& gestures = std::nullopt);
    // Stores and persists a lower frame-rate target. False when the file could
    // not be written (the new target is in force all the same).
    bool update_target_fps(int new_fps);
    std::string autodetect_fps() const { return autodetect_hardware_fps(hardware_); }

    std::shared_ptr<const Settings> values() const { return values_.load(); }
    IniDocument document() const;
    const std::filesystem::path& directory() const { return directory_; }
    const std::filesystem::path& config_path() const { return config_path_; }

    static constexpr const char* kAdminName = "kelmtor-user";

    static constexpr std::uintmax_t kMaxFileSize = 1 << 20;

  private:
    enum class Write { written, left_alone, refused, failed };
    struct WriteOutcome {
        Write write = Write::written;
        std::string why;  // when not written, in words for the user
    };

    IniDocument first_run_document(const Settings& v) const;
    void create_screenshot_folder(const std::string& path);
    // Takes the `settings` section of the document, each key with its fallback.
    void read_settings(Settings& v);
    // The file a write goes to: the settings file, or through a symbolic link
    // (or a chain of them) the file it names, which may not exist yet.
    std::filesystem::path write_target() const;
    WriteOutcome write_file(const IniDocument& doc);
    void report(const std::string& message) const;

    std::filesystem::path directory_;
    std::filesystem::path config_path_;
    ScreenshotPlace screenshots_;
    const HardwareInfo& hardware_;
    ErrorSink report_error_;
    mutable std::mutex write_mutex_;
    IniDocument config_;
    std::atomic<std::shared_ptr<const Settings>> values_;
    // The file exists but could not be read: it is never replaced this run.
    bool unreadable_ = false;
    std::string unreadable_why_;
    bool told_unwritable_ = false;
};

}  // namespace kelmtor
