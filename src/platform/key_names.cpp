/*
 * Translates between key codes and two kinds of text. key_name() and key_code() share one table
 * plus the same rules for letters, digits and function keys, so a name made by one is read back by
 * the other. key_label() has its own table for display text and falls back on key_name() for the
 * rest.
 */
#include <array>
#include <cstdio>
#include <utility>

#include "platform/desktop.h"

namespace kelmtor {
namespace {

// Both directions search this table, so changing a spelling here also changes which names
// key_code() accepts.
constexpr std::array<std::pair<int, const char*>, 26> kNames{{
    {vk::ctrl, "ctrl"},
    {vk::alt, "alt"},
    {vk::shift, "shift"},
    {vk::win, "win"},
    {vk::left, "left"},
    {vk::right, "right"},
    {vk::up, "up"},
    {vk::down, "down"},
    {vk::media_play_pause, "playpause"},
    {vk::space, "space"},
    {vk::enter, "enter"},
    {vk::printscreen, "printscreen"},
    {vk::tab, "tab"},
    {vk::escape, "esc"},
    {vk::backspace, "backspace"},
    {vk::insert, "insert"},
    {vk::del, "delete"},
    {vk::home, "home"},
    {vk::end, "end"},
    {vk::page_up, "pageup"},
    {vk::page_down, "pagedown"},
    {vk::media_next, "nexttrack"},
    {vk::media_previous, "prevtrack"},
    {vk::volume_mute, "volumemute"},
    {vk::volume_down, "volumedown"},
    {vk::volume_up, "volumeup"},
}};

}  // namespace

// Returns an empty string for a code without a name; key_label() relies on that to choose its hex
// form.
std::string key_name(int code) {
    for (const auto& [c, name] : kNames) {
        if (c == code) return name;
    }
    // Letters and digits by themselves, function keys as "f1" to "f24".
    if (code >= 'A' && code <= 'Z') return std::string(1, static_cast<char>(code - 'A' + 'a'));
    if (code >= '0' && code <= '9') return std::string(1, static_cast<char>(code));
    // The upper bound is exclusive: vk::f1 + 4 gives "f5" and vk::f1 + 23 gives "f24", the last
    // one.
    if (code >= vk::f1 && code < vk::f1 + 24) {
        std::string name(1, 'f');
        name += std::to_string(code - vk::f1 + 1);
        return name;
    }
    return {};
}

// Matching is case-sensitive: "a" gives the code 'A', but "A" and "Ctrl" give nullopt.
std::optional<int> key_code(const std::string& name) {
    for (const auto& [c, n] : kNames) {
        if (name == n) return c;
    }
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') return name[0] - 'a' + 'A';
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') return name[0];
    // At most two digits can follow the 'f', so n stays below 100 and cannot overflow. For "f12"
    // it goes 1, then 12, giving vk::f1 + 11.
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f') {
        int n = 0;
        for (std::size_t i = 1; i < name.size(); ++i) {
            if (name[i] < '0' || name[i] > '9') return std::nullopt;
            n = n * 10 + (name[i] - '0');
        }
        // A leading zero is refused, so "f5" is the only spelling of that key and "f05" is not;
        // "f0" and "f25" fail the range.
        if (name[1] != '0' && n >= 1 && n <= 24) return vk::f1 + n - 1;
    }
    return std::nullopt;
}

bool is_modifier_key(int code) {
    return code == vk::ctrl || code == vk::alt || code == vk::shift || code == vk::win;
}

// Labels are for reading only: key_code() does not accept forms such as "Ctrl" or "Next Track".
std::string key_label(int code) {
    static constexpr std::array<std::pair<int, const char*>, 26> kLabels{{
        {vk::ctrl, "Ctrl"},
        {vk::alt, "Alt"},
        {vk::shift, "Shift"},
        {vk::win, "Win"},
        {vk::escape, "Esc"},
        {vk::enter, "Enter"},
        {vk::space, "Space"},
        {vk::tab, "Tab"},
        {vk::backspace, "Backspace"},
        {vk::insert, "Insert"},
        {vk::del, "Delete"},
        {vk::home, "Home"},
        {vk::end, "End"},
        {vk::page_up, "PageUp"},
        {vk::page_down, "PageDown"},
        {vk::left, "Left"},
        {vk::right, "Right"},
        {vk::up, "Up"},
        {vk::down, "Down"},
        {vk::printscreen, "PrintScreen"},
        {vk::media_play_pause, "Play/Pause"},
        {vk::media_next, "Next Track"},
        {vk::media_previous, "Previous Track"},
        {vk::volume_mute, "Mute"},
        {vk::volume_down, "Volume Down"},
        {vk::volume_up, "Volume Up"},
    }};
    for (const auto& [c, label] : kLabels) {
        if (c == code) return label;
    }
    std::string name = key_name(code);
    if (name.empty()) {
        char hex[16];
        // The cast makes a negative code print as its unsigned value; with a 32-bit int the text
        // needs at most 11 of the 16 bytes.
        std::snprintf(hex, sizeof(hex), "0x%02x", static_cast<unsigned>(code));
        return hex;
    }
    for (auto& c : name) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return name;  // "V", "7", "F5"
}

}  // namespace kelmtor
