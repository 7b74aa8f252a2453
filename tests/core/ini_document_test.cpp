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
    // Saved again, the file keeps its comments and layout; a changed value
    // rewrites its own line only, and new keys and sections follow.
    IniDocument changed = doc;
    changed.set("settings", "tracking", "1");
    changed.set("settings", "added", "yes");
    changed.set("New", "k", "v");
    EXPECT_EQ(changed.serialize(),
              "# a comment\n; another\n[settings]\n  Opacity :  80  \ntracking = 1\n"
              "   # indented comment\nempty =\nadded = yes\n[Other Section]\nurl = http://x?a=b\n"
              "\n[New]\nk = v\n\n");
    EXPECT_EQ(IniDocument().serialize(), "");
}

// Reading takes one look-up per line: a file of many keys and sections reads
// in linear time (this one would take minutes quadratically).
TEST(IniDocument, ManyKeysAndSectionsReadInOnePass) {
    std::string text;
    for (int s = 0; s < 2000; ++s) {
        text += "[s" + std::to_string(s) + "]\n";
        for (int k = 0; k < 20; ++k)
            text += "key" + std::to_string(k) + " = " + std::to_string(s) + "\n";
    }
    for (int k = 0; k < 60000; ++k) text += "big" + std::to_string(k) + " = 1\n";
    const auto doc = IniDocument::parse(text);
    EXPECT_EQ(doc.sections().size(), 2000u);
    EXPECT_EQ(doc.get("s1999", "key19"), "1999");
    EXPECT_EQ(doc.get("s1999", "big59999"), "1");
    EXPECT_EQ(doc.serialize(), text);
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
    // The lines stay where the user put them; the first of two keys carries the value.
    EXPECT_EQ(doc.serialize(), "[a]\nk = 2\n[b]\n[a]\nm = 3\n");
}

}  // namespace
}  // namespace kelmtor
