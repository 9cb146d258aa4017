// Text encodings: UTF-8 checks and cuts, and the conversions between the code
// page and UTF-8 with their substitutes.
#include <gtest/gtest.h>

#include <string>

#include "core/state.hpp"
#include "core/text_encoding.hpp"

namespace wms {
namespace {

TEST(TextEncoding, Utf8IsCheckedAndCutOnCharacterBoundaries) {
    EXPECT_TRUE(IsUtf8("plain"));
    EXPECT_TRUE(IsUtf8("Łódź 北京 \xF0\x9F\x98\x80"));
    for (const char* bad : {"\xC3", "\xC0\x80", "\xED\xA0\x80", "\xF5\x80\x80\x80", "\xE9t\xE9", "\x80"}) {
        EXPECT_FALSE(IsUtf8(bad)) << bad;
    }
    const struct {
        std::string text;
        std::size_t n;
        std::string kept;
    } cuts[] = {
        {"abc", 5, "abc"},
        {"aé", 2, "a"},
        {"aé", 3, "aé"},
        {"北京", 4, "北"},
        {"北京", 5, "北"},
        {"\xF0\x9F\x98\x80x", 3, ""},
    };
    for (const auto& c : cuts) EXPECT_EQ(CutUtf8(c.text, c.n), c.kept) << c.text << " " << c.n;
}

TEST(TextEncoding, Utf8ToTheCodePageUsesTheClosestFormOrAQuestionMark) {
    const struct {
        const char* codePage;
        const char* utf8;
        std::string expected;
        bool changed;
    } cases[] = {
        {"WINDOWS-1252", "Café Müller", "Caf\xE9 M\xFCller", false},
        {"WINDOWS-1252", "Straße €", "Stra\xDF" "e \x80", false},
        {"WINDOWS-1252", "Łódź", "L\xF3" "dz", true},
        {"WINDOWS-1252", "Москва", "Moskva", true},
        {"WINDOWS-1252", "北京", "??", true},
        {"WINDOWS-1251", "Москва", "\xCC\xEE\xF1\xEA\xE2\xE0", false},
        {"WINDOWS-1251", "Café", "Cafe", true},
        {"ISO-8859-2", "Łódź", "\xA3\xF3\x64\xBC", false},
        {"UTF-8", "Łódź", "Łódź", false},
    };
    for (const auto& c : cases) {
        TextCodePage = c.codePage;
        const Converted converted = Utf8ToCodePage(c.utf8);
        EXPECT_EQ(converted.text, c.expected) << c.codePage << " " << c.utf8;
        EXPECT_EQ(converted.changed, c.changed) << c.codePage << " " << c.utf8;
    }
    TextCodePage = kDefaultCodePage;
}

TEST(TextEncoding, TheCodePageToUtf8MarksUndefinedBytes) {
    TextCodePage = kDefaultCodePage;
    EXPECT_EQ(CodePageToUtf8("Caf\xE9 \x80").text, "Café €");
    const Converted undefined = CodePageToUtf8("a\x81z");
    EXPECT_EQ(undefined.text, "a?z");
    EXPECT_TRUE(undefined.changed);
    // An entry already in UTF-8 passes unchanged; stray bytes in it become "?".
    EXPECT_EQ(TextAsUtf8("Łódź", true).text, "Łódź");
    EXPECT_EQ(TextAsUtf8("\xE9t\xE9", true).text, "?t?");
}

TEST(TextEncoding, KnownCodePagesKeepAscii) {
    for (const char* known : {"WINDOWS-1252", "windows-1251", "ISO-8859-2", "KOI8-R", "UTF-8", "utf8", "CP437"}) {
        EXPECT_TRUE(IsKnownCodePage(known)) << known;
    }
    for (const char* unknown : {"", "NO-SUCH-PAGE", "UTF-16", "UCS-4", "EBCDIC-US"}) {
        EXPECT_FALSE(IsKnownCodePage(unknown)) << unknown;
    }
}

}  // namespace
}  // namespace wms
