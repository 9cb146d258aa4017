#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>

#include "core/fixed_text.hpp"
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

// The trims take whole words of blanks at a time; over random texts of blanks,
// tabs, NULs and letters, of every length around the word size, they give what
// the plain character-by-character definition gives, and so do the fixed fields.
std::string_view PlainTrimRight(std::string_view text, std::string_view blanks) {
    const std::size_t last = text.find_last_not_of(blanks);
    return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

template <std::size_t N>
void CheckFixedTrim(std::string_view text) {
    const FixedText<N> field(text);
    std::string padded(text.substr(0, std::min(text.size(), N)));
    padded.resize(N, ' ');
    const std::string_view plain = PlainTrimRight(padded, kBlank);
    ASSERT_EQ(field.trimmed(), plain) << N << " \"" << text << '"';
    ASSERT_EQ(field.isBlank(), plain.empty());
}

TEST(TextHelpers, TrimsAgreeWithThePlainDefinitionOnRandomTexts) {
    std::mt19937 random(20261217);
    const std::string_view alphabet("    \t\0aZ", 8);
    const std::string_view blankSets[] = {kBlank, kWhiteSpace, "", std::string_view("\0", 1)};
    for (int round = 0; round < 20000; ++round) {
        std::string text(random() % 41, ' ');
        for (char& c : text) c = alphabet[random() % alphabet.size()];
        for (const std::string_view blanks : blankSets) {
            const std::size_t first = text.find_first_not_of(blanks);
            const std::string_view left =
                first == std::string::npos ? std::string_view{} : std::string_view(text).substr(first);
            ASSERT_EQ(TrimLeft(text, blanks), left) << '"' << text << '"';
            ASSERT_EQ(TrimLeft(text, blanks).data() == nullptr, first == std::string::npos);
            const std::string_view right = PlainTrimRight(text, blanks);
            ASSERT_EQ(TrimRight(text, blanks), right) << '"' << text << '"';
            ASSERT_EQ(TrimRight(text, blanks).data() == nullptr, right.empty());
            ASSERT_EQ(Trim(text, blanks), PlainTrimRight(left, blanks));
            ASSERT_EQ(IsBlank(text, blanks), first == std::string::npos);
        }
        CheckFixedTrim<1>(text);
        CheckFixedTrim<7>(text);
        CheckFixedTrim<8>(text);
        CheckFixedTrim<9>(text);
        CheckFixedTrim<16>(text);
        CheckFixedTrim<128>(text);
    }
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
