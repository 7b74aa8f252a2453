#include <array>
#include <utility>

#include "platform/desktop.h"

namespace kelmtor {
namespace {

constexpr std::array<std::pair<int, const char*>, 19> kNames{{
    {vk::ctrl, "ctrl"},
    {vk::alt, "alt"},
    {vk::shift, "shift"},
    {vk::win, "win"},
    {vk::left, "left"},
    {vk::right, "right"},
    {vk::up, "up"},
    {vk::down, "down"},
    {vk::d, "d"},
    {vk::media_play_pause, "playpause"},
    {vk::space, "space"},
    {vk::enter, "enter"},
    {vk::printscreen, "printscreen"},
    {vk::tab, "tab"},
    {vk::escape, "esc"},
    {vk::c, "c"},
    {vk::v, "v"},
    {vk::z, "z"},
    {vk::h, "h"},
}};

}  // namespace

std::string key_name(int code) {
    for (const auto& [c, name] : kNames) {
        if (c == code) return name;
    }
    return {};
}

std::optional<int> key_code(const std::string& name) {
    for (const auto& [c, n] : kNames) {
        if (name == n) return c;
    }
    return std::nullopt;
}

}  // namespace kelmtor
