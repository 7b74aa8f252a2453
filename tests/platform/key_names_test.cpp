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
                      KeyCase{0x43, "c"}, KeyCase{0x56, "v"}, KeyCase{0x5a, "z"}));

TEST(KeyNames, UnknownCodeHasNoName) {
    EXPECT_EQ(key_name(0x7f), "");
    EXPECT_FALSE(key_code("hyper").has_value());
}

}  // namespace
}  // namespace kelmtor
