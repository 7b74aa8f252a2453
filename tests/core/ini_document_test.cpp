#include "core/ini_document.h"

#include <gtest/gtest.h>

namespace kelmtor {
namespace {

TEST(IniDocument, ReadsTheFormsUsersWriteByHand) {
    int skipped = -1;
    const auto doc = IniDocument::parse(
        "\xEF\xBB\xBF# a comment\r\n"
        "; another\r\n"
        "[settings]\r\n"
        "  Opacity :  80  \r\n"
        "TRACKING=0\r\n"
        "   # indented comment\r\n"
        "empty =\r\n"
        "[Other Section]\r\n"
        "url = http://x?a=b\r\n",
        &skipped);
    EXPECT_EQ(skipped, 0);
    EXPECT_EQ(doc.get("settings", "opacity"), "80");
    EXPECT_EQ(doc.get("settings", "OPACITY"), "80");
    EXPECT_EQ(doc.get("settings", "tracking"), "0");
    EXPECT_EQ(doc.get("settings", "empty"), "");
    // Only the first separator splits key and value.
    EXPECT_EQ(doc.get("Other Section", "url"), "http://x?a=b");
    EXPECT_FALSE(doc.get("other section", "url").has_value());
    EXPECT_EQ(doc.serialize(),
              "[settings]\nopacity = 80\ntracking = 0\nempty = \n\n"
              "[Other Section]\nurl = http://x?a=b\n\n");
}

TEST(IniDocument, SkipsAndCountsLinesItCannotRead) {
    int skipped = 0;
    const auto doc =
        IniDocument::parse("orphan = 1\n[a]\nno separator here\nk = v\n[]\nx = 1\n", &skipped);
    EXPECT_EQ(skipped, 4);  // key before a section, no separator, empty header, key after it
    EXPECT_EQ(doc.get("a", "k"), "v");
    EXPECT_EQ(doc.sections().size(), 1u);
}

TEST(IniDocument, DuplicateKeysAndSectionsMerge) {
    const auto doc = IniDocument::parse("[a]\nk = 1\n[b]\n[a]\nK = 2\nm = 3\n");
    ASSERT_EQ(doc.sections().size(), 2u);
    EXPECT_EQ(doc.serialize(), "[a]\nk = 2\nm = 3\n\n[b]\n\n");
}

}  // namespace
}  // namespace kelmtor
