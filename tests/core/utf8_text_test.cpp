// Text that is not UTF-8 made printable: exactly the bytes a JSON writer
// refuses are escaped, and nothing else.
#include "core/utf8_text.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace kelmtor {
namespace {

TEST(EscapeInvalidUtf8, EscapesExactlyTheBytesThatAreNotUtf8) {
    const struct {
        std::string text, printed;
    } rows[] = {
        {"plain", "plain"},
        {"Gr\xc3\xbc\xc3\x9f"
         "e \xe7\x94\xbb \xf0\x9f\x96\x90",
         "Gr\xc3\xbc\xc3\x9f"
         "e \xe7\x94\xbb \xf0\x9f\x96\x90"},
        {"Sch\xf6n", "Sch\\xF6n"},                     // Latin-1
        {"cut \xe7\x94", "cut \\xE7\\x94"},            // a sequence cut short
        {"\x80 alone", "\\x80 alone"},                 // a stray continuation byte
        {"over\xc0\xaf", "over\\xC0\\xAF"},            // an overlong slash
        {"\xe0\x80\xaf", "\\xE0\\x80\\xAF"},           // overlong in three bytes
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},           // a surrogate
        {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // past U+10FFFF
    };
    for (const auto& row : rows) {
        const std::string printed = escape_invalid_utf8(row.text);
        EXPECT_EQ(printed, row.printed);
        // What the JSON writer takes without complaint.
        EXPECT_NO_THROW(nlohmann::json(printed).dump()) << printed;
    }
}

}  // namespace
}  // namespace kelmtor
