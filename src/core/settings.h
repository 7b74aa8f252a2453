#pragma once

#include <array>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kelmtor {

// The settings of the `settings` section of "configfile.ini", one row each:
//
//   X(key, type, first-run text, fallback text, range, saved)
//
// - key: the key in the file; the field of `Settings` is `default_<key>`.
// - type: bool (on when the text is "1"), int (a whole number), double or
//   std::string.
// - first-run text: what a new file holds.
// - fallback text: what a file that lacks the key, or whose text is no value
//   of the type or lies out of range, gives.
// - range: `any`, `from_to(low, high)` or `one_of(...)`.
// - saved: whether the settings window writes it (`as_whole`: truncated to a
//   whole number), or leaves the file's text as it is (`no`).
//
// The frame-rate target has no text of its own: the machine's hardware gives
// it (nullptr). `input_backend` says how the pointer and the keys reach the
// desktop on Linux, read once at start. `pointer_filter` says how the
// fingertip drives the cursor ("classic": the tracker's smoothed landmarks and
// the first filter tuning, which trail a moving hand), `precision_aid` how much
// of a near-still hand's move the cursor leaves out; the dwell click clicks
// where the cursor rests for `dwell_seconds` within `dwell_radius` screen
// pixels; `pause_for_real_input` steps the hands aside while the real mouse or
// keyboard is used, until `pause_seconds` after its last input. The
// `gesture_` rows say when a hand's poses may act (HandGuardSettings): steady
// for `steady_time` seconds, its palm slower than `steady_speed` hand sizes a
// second, no smaller and no larger than these shares of the display frame's
// height, wholly in the picture while `whole_hand`, and a thumb touch clicks
// only `tap_after_pointing` seconds after pointing; a steady time of 0 and
// sizes of 0 and 10 switch their tests off. A new setting is one row here and
// the code that acts on it.
// clang-format off
#define KELMTOR_SETTINGS(X)                                                                                             \
    X(opacity,                 double,      "65",     "100",    from_to(1, 100),                            as_whole)   \
    X(bg_video,                bool,        "0",      "0",      any,                                        yes)        \
    X(tracking,                bool,        "1",      "1",      any,                                        yes)        \
    X(show_buttons,            bool,        "1",      "1",      any,                                        yes)        \
    X(window_size,             std::string, "medium", "medium", any,                                        yes)        \
    X(camera_channel,          int,         "0",      "0",      from_to(0, 1000),                           yes)        \
    X(show_splash,             bool,        "1",      "1",      any,                                        yes)        \
    X(always_on_top,           bool,        "1",      "1",      any,                                        yes)        \
    X(show_overlay,            bool,        "1",      "1",      any,                                        yes)        \
    X(two_hand_mode,           bool,        "1",      "1",      any,                                        yes)        \
    X(show_console,            bool,        "0",      "0",      any,                                        yes)        \
    X(training_mode,           bool,        "0",      "0",      any,                                        yes)        \
    X(show_shortcuts_on_focus, bool,        "1",      "1",      any,                                        yes)        \
    X(trackpad_margin_x,       double,      "0.25",   "0.25",   from_to(0, 0.49),                           no)         \
    X(trackpad_margin_top,     double,      "0.15",   "0.15",   from_to(0, 0.9),                            no)         \
    X(trackpad_margin_bottom,  double,      "0.35",   "0.35",   from_to(0, 0.9),                            no)         \
    X(target_fps,              int,         nullptr,  nullptr,  from_to(1, 240),                            no)         \
    X(model_complexity,        int,         "1",      "1",      from_to(0, 1),                              no)         \
    X(pointer_screen,          std::string, "window", "window", one_of("window", "all"),                    yes)        \
    X(start_at_login,          bool,        "0",      "0",      any,                                        yes)        \
    X(input_backend,           std::string, "auto",   "auto",   one_of("auto", "x11", "uinput", "wayland"), no)         \
    X(pointer_filter,          std::string, "adaptive", "adaptive", one_of("adaptive", "classic"),    yes)        \
    X(precision_aid,           double,      "0.6",    "0.6",    from_to(0, 0.9),                            yes)        \
    X(dwell_click,             bool,        "0",      "0",      any,                                        yes)        \
    X(dwell_seconds,           double,      "1",      "1",      from_to(0.3, 5),                            yes)        \
    X(dwell_radius,            int,         "12",     "12",     from_to(2, 100),                            yes)        \
    X(pause_for_real_input,    bool,        "1",      "1",      any,                                        yes)        \
    X(pause_seconds,           double,      "1",      "1",      from_to(0.2, 10),                           yes)        \
    X(gesture_steady_time,     double,      "0.25",   "0.25",   from_to(0, 2),                              no)         \
    X(gesture_steady_speed,    double,      "1",      "1",      from_to(0.05, 50),                          no)         \
    X(gesture_min_hand_size,   double,      "0.06",   "0.06",   from_to(0, 0.5),                            no)         \
    X(gesture_max_hand_size,   double,      "0.6",    "0.6",    from_to(0.1, 10),                           no)         \
    X(gesture_tap_after_pointing, double,   "0.5",    "0.5",    from_to(0, 60),                             no)         \
    X(gesture_whole_hand,      bool,        "1",      "1",      any,                                        no)
// clang-format on

// The `gestures` section as the file holds it: (key, value) text pairs in file order.
using GestureEntries = std::vector<std::pair<std::string, std::string>>;

// The screenshot folder of a new file.
inline constexpr const char* kFirstRunScreenshotFolder = "Screenshots";

// A setting's text as a value of its type: false when the text is none.
bool setting_from_text(std::string_view text, bool& value);
bool setting_from_text(std::string_view text, int& value);
bool setting_from_text(std::string_view text, double& value);
bool setting_from_text(std::string_view text, std::string& value);
// A value as the file writes it: "1"/"0", decimal digits, the shortest text
// that reads back as the same number.
std::string setting_text(bool value);
std::string setting_text(int value);
std::string setting_text(double value);
std::string setting_text(const std::string& value);

namespace settings_detail {
// The first-run value of a row, for the fields' initial values.
template <typename T>
T first_run_value(const char* text) {
    T value{};
    if (text) setting_from_text(text, value);
    return value;
}
}  // namespace settings_detail

// The settings in force, typed. A snapshot is immutable; a change publishes a
// new one as a whole. A value built here holds the first-run settings (the
// frame-rate target 0: the configuration sets it from the hardware).
struct Settings {
    // The `screenshots` section: a bare folder name or an absolute path, and
    // where it lies, ending in a separator.
    std::string folder = kFirstRunScreenshotFolder;
    std::string path;
#define KELMTOR_SETTING_FIELD(key, type, first_run, fallback, range, saved) \
    type default_##key = settings_detail::first_run_value<type>(first_run);
    KELMTOR_SETTINGS(KELMTOR_SETTING_FIELD)
#undef KELMTOR_SETTING_FIELD
    // The `gestures` section, in its own form: the gesture layer reads it.
    GestureEntries gestures;
};

// What values a setting takes: numbers from `low` to `high`, or one of the
// `choices` (none named: any text).
struct SettingRange {
    double low = -std::numeric_limits<double>::infinity();
    double high = std::numeric_limits<double>::infinity();
    std::array<const char*, 8> choices{};
};

enum class SettingSave { no, yes, as_whole };

// One row of the table, as the configuration reads and writes it.
struct SettingRow {
    using Field = std::variant<bool Settings::*, int Settings::*, double Settings::*,
                               std::string Settings::*>;
    const char* key;
    const char* first_run;  // nullptr: from the hardware
    const char* fallback;   // nullptr: from the hardware
    SettingRange range;
    SettingSave save;
    Field field;

    // Takes the text into the setting when it is a value in range; false otherwise.
    bool take(Settings& s, std::string_view text) const;
    // Why `take` refuses the text, in words after the key ("is not a number",
    // "is not a whole number", "is out of range"); empty when it takes it.
    std::string why_not(std::string_view text) const;
    // The setting's value as the file writes it.
    std::string text(const Settings& s) const;
    // As the settings window saves it.
    std::string saved_text(const Settings& s) const;
};

// The rows of the `settings` section, in the order a new file lists them.
const std::vector<SettingRow>& setting_rows();

}  // namespace kelmtor
