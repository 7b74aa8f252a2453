/*
 * Translates virtual-key codes into Linux input key codes and lists the results for a virtual
 * keyboard to declare. evdev_key() searches a table of named keys, then tries the letter, digit
 * and function key ranges. evdev_keys_sent() runs that same translation over the codes 0 to 255,
 * so a key added for a code in that range is declared as well.
 */
#include "platform/evdev/evdev_keys.h"

#include <linux/input-event-codes.h>

#include <algorithm>
#include <array>
#include <utility>

#include "platform/desktop.h"

namespace kelmtor {
namespace {

constexpr std::array<std::pair<int, int>, 26> kNamedKeys{{
    {vk::ctrl, KEY_LEFTCTRL},
    {vk::alt, KEY_LEFTALT},
    {vk::shift, KEY_LEFTSHIFT},
    {vk::win, KEY_LEFTMETA},
    {vk::left, KEY_LEFT},
    {vk::right, KEY_RIGHT},
    {vk::up, KEY_UP},
    {vk::down, KEY_DOWN},
    {vk::space, KEY_SPACE},
    {vk::enter, KEY_ENTER},
    {vk::tab, KEY_TAB},
    {vk::escape, KEY_ESC},
    {vk::backspace, KEY_BACKSPACE},
    {vk::printscreen, KEY_SYSRQ},
    {vk::insert, KEY_INSERT},
    {vk::del, KEY_DELETE},
    {vk::home, KEY_HOME},
    {vk::end, KEY_END},
    {vk::page_up, KEY_PAGEUP},
    {vk::page_down, KEY_PAGEDOWN},
    {vk::media_play_pause, KEY_PLAYPAUSE},
    {vk::media_next, KEY_NEXTSONG},
    {vk::media_previous, KEY_PREVIOUSSONG},
    {vk::volume_mute, KEY_MUTE},
    {vk::volume_down, KEY_VOLUMEDOWN},
    {vk::volume_up, KEY_VOLUMEUP},
}};

// The letters A to Z as the keys of a US keyboard lie: not in the alphabet's order.
constexpr std::array<int, 26> kLetters{
    KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I, KEY_J, KEY_K, KEY_L, KEY_M,
    KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z};

// F1 to F24: F11 and F12 and F13 onwards each lie apart from F1 to F10.
constexpr std::array<int, 24> kFunctionKeys{
    KEY_F1,  KEY_F2,  KEY_F3,  KEY_F4,  KEY_F5,  KEY_F6,  KEY_F7,  KEY_F8,
    KEY_F9,  KEY_F10, KEY_F11, KEY_F12, KEY_F13, KEY_F14, KEY_F15, KEY_F16,
    KEY_F17, KEY_F18, KEY_F19, KEY_F20, KEY_F21, KEY_F22, KEY_F23, KEY_F24};

}  // namespace

int evdev_key(int code) {
    for (const auto& [virtual_key, key] : kNamedKeys)
        if (virtual_key == code) return key;
    if (code >= 'A' && code <= 'Z') return kLetters[static_cast<std::size_t>(code - 'A')];
    // Linux numbers the digits as they lie on the keyboard, with KEY_0 after KEY_9, so '0' cannot
    // share the sum below: '7' gives KEY_1 + 6, which is KEY_7.
    if (code == '0') return KEY_0;
    if (code >= '1' && code <= '9') return KEY_1 + (code - '1');
    if (code >= vk::f1 && code < vk::f1 + 24)
        return kFunctionKeys[static_cast<std::size_t>(code - vk::f1)];
    return 0;
}

std::vector<int> evdev_keys_sent() {
    std::vector<int> keys;
    // Codes without a key give 0 and are left out. A virtual-key code of 0x100 or above would be
    // missed here even if evdev_key() knew it.
    for (int code = 0; code < 0x100; ++code)
        if (const int key = evdev_key(code)) keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    // std::unique drops only equal neighbours, hence the sort before it.
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

}  // namespace kelmtor
