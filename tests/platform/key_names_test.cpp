/*
 * Checks a table of key codes and names in both directions: key_name must give the listed name for
 * a code, and key_code must give that code back for the name. A plain test then covers what lies
 * outside the table, where a code gives an empty string and a name gives no value.
 */
#include <gtest/gtest.h>

#include "platform/desktop.h"

namespace kelmtor {
namespace {

struct KeyCase {
    int code;
    const char* name;
};

class KeyNames : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyNames, CodeAndNameBothWays) {
    EXPECT_EQ(key_name(GetParam().code), GetParam().name);
    EXPECT_EQ(key_code(GetParam().name), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeyNames,
    ::testing::Values(KeyCase{0x11, "ctrl"}, KeyCase{0x12, "alt"}, KeyCase{0x10, "shift"},
                      KeyCase{0x5b, "win"}, KeyCase{0x25, "left"}, KeyCase{0x27, "right"},
                      KeyCase{0x26, "up"}, KeyCase{0x28, "down"}, KeyCase{0x44, "d"},
                      KeyCase{0xb3, "playpause"}, KeyCase{0x20, "space"}, KeyCase{0x0d, "enter"},
                      KeyCase{0x2c, "printscreen"}, KeyCase{0x09, "tab"}, KeyCase{0x1b, "esc"},
                      KeyCase{0x43, "c"}, KeyCase{0x56, "v"}, KeyCase{0x5a, "z"},
                      KeyCase{0x41, "a"}, KeyCase{0x30, "0"}, KeyCase{0x39, "9"},
                      KeyCase{0x70, "f1"}, KeyCase{0x7b, "f12"}, KeyCase{0x87, "f24"},
                      KeyCase{0x08, "backspace"}, KeyCase{0x2e, "delete"}, KeyCase{0x21, "pageup"},
                      KeyCase{0x22, "pagedown"}, KeyCase{0x24, "home"}, KeyCase{0xaf, "volumeup"}));

TEST(KeyNames, UnknownCodeHasNoName) {
    EXPECT_EQ(key_name(0x07), "");
    // The function keys run from f1 at 0x70 to f24 at 0x70 + 23 = 0x87, so 0x88 is the first code
    // past them.
    EXPECT_EQ(key_name(0x88), "");
    for (const char* name : {"hyper", "f0", "f25", "f01", "F5", "ab", ""})
        EXPECT_FALSE(key_code(name).has_value()) << name;
}

}  // namespace
}  // namespace kelmtor
