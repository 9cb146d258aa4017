#include <gtest/gtest.h>

#include <string_view>

#include "toolkit/text.hpp"
#include "toolkit/toolkit.hpp"

namespace wms {
namespace {

struct TrimCase {
    std::string_view text, blanks, left, right, both;
    bool blank;
};

// Padding is the space only unless a reader names its own blanks; an empty or
// all-blank text trims to an empty view (not a view past its end).
TEST(TextHelpers, TrimmingAndBlankTests) {
    const TrimCase cases[] = {
        {"", kBlank, "", "", "", true},
        {"    ", kBlank, "", "", "", true},
        {"  a b  ", kBlank, "a b  ", "  a b", "a b", false},
        {"x", kBlank, "x", "x", "x", false},
        {"\tx\t", kBlank, "\tx\t", "\tx\t", "\tx\t", false},  // a tab is data in a fixed field
        {" \t\r\nx y\r\n", kWhiteSpace, "x y\r\n", " \t\r\nx y", "x y", false},
        {"\r\n\t ", kWhiteSpace, "", "", "", true},
    };
    for (const TrimCase& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << '"');
        EXPECT_EQ(TrimLeft(c.text, c.blanks), c.left);
        EXPECT_EQ(TrimRight(c.text, c.blanks), c.right);
        EXPECT_EQ(Trim(c.text, c.blanks), c.both);
        EXPECT_EQ(IsBlank(c.text, c.blanks), c.blank);
    }
    EXPECT_EQ(JustifyLeft("  ab "), "ab   ");
    EXPECT_EQ(JustifyLeft("   "), "   ");
}

// Only A to Z change: the bytes of UTF-8 and of the 8-bit code pages (here
// "É" in UTF-8 and 0xC9 in Latin-1) stay as they are.
TEST(TextHelpers, CaseChangesOnlyAsciiLetters) {
    EXPECT_EQ(LowerCase("AbZ@[`{ \xC3\x89\xC9"), "abz@[`{ \xC3\x89\xC9");
    EXPECT_EQ(CapitalCase("aBz@[`{ \xC3\xA9\xE9"), "ABZ@[`{ \xC3\xA9\xE9");
    EXPECT_EQ(FoldedKey("UTF-8", "-_"), FoldedKey("utf_8", "-_"));
    EXPECT_EQ(FoldedKey(" Short\tName ", " \t"), "shortname");
    EXPECT_NE(FoldedKey("ISO-8859-1", "-_"), FoldedKey("ISO-8859-15", "-_"));
}

}  // namespace
}  // namespace wms
