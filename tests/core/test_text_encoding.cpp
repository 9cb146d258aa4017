// Text encodings: UTF-8 checks and cuts, and the conversions between the code
// page and UTF-8 with their substitutes.
#include <gtest/gtest.h>

#include <string>

#include "core/state.hpp"
#include "core/text_encoding.hpp"
#include "tests/test_support.hpp"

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
        TextCodePage() = c.codePage;
        const Converted converted = Utf8ToCodePage(c.utf8);
        EXPECT_EQ(converted.text, c.expected) << c.codePage << " " << c.utf8;
        EXPECT_EQ(converted.changed, c.changed) << c.codePage << " " << c.utf8;
    }
    TextCodePage() = kDefaultCodePage;
}

TEST(TextEncoding, TheCodePageToUtf8MarksUndefinedBytes) {
    TextCodePage() = kDefaultCodePage;
    EXPECT_EQ(CodePageToUtf8("Caf\xE9 \x80").text, "Café €");
    const Converted undefined = CodePageToUtf8("a\x81z");
    EXPECT_EQ(undefined.text, "a?z");
    EXPECT_TRUE(undefined.changed);
    // An entry already in UTF-8 passes unchanged; stray bytes in it become "?".
    EXPECT_EQ(TextAsUtf8("Łódź", true).text, "Łódź");
    EXPECT_EQ(TextAsUtf8("\xE9t\xE9", true).text, "?t?");
}

TEST(TextEncoding, ACodePageMustKeepAsciiAndWriteEveryCharacterAlike) {
    const struct {
        const char* name;
        CodePageFault fault;
    } cases[] = {
        {"WINDOWS-1252", CodePageFault::None},
        {"windows-1251", CodePageFault::None},
        {"ISO-8859-2", CodePageFault::None},
        {"KOI8-R", CodePageFault::None},
        {"CP437", CodePageFault::None},
        {"UTF-8", CodePageFault::None},
        {"utf8", CodePageFault::None},
        // Several bytes a character, but always the same ones.
        {"SHIFT_JIS", CodePageFault::None},
        {"EUC-JP", CodePageFault::None},
        {"GB18030", CodePageFault::None},
        {"WINDOWS-1258", CodePageFault::None},
        {"", CodePageFault::Unknown},
        {"NO-SUCH-PAGE", CodePageFault::Unknown},
        {"WINDOWS-1252//TRANSLIT", CodePageFault::Suffix},
        {"WINDOWS-1252//IGNORE", CodePageFault::Suffix},
        {"UTF-8//IGNORE", CodePageFault::Suffix},
        {"WINDOWS-1252/", CodePageFault::Suffix},
        {"UTF-16", CodePageFault::NotAscii},
        {"UCS-4", CodePageFault::NotAscii},
        {"EBCDIC-US", CodePageFault::NotAscii},
        {"ISO-2022-JP", CodePageFault::Stateful},
        {"ISO-2022-JP-2", CodePageFault::Stateful},
        {"ISO-2022-KR", CodePageFault::NotAscii},  // its header comes before any text
        {"ISO-2022-CN", CodePageFault::Stateful},
        {"UTF-7", CodePageFault::NotAscii},  // it shifts for some ASCII characters too
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CheckCodePage(c.name), c.fault) << c.name;
        EXPECT_EQ(IsKnownCodePage(c.name), c.fault == CodePageFault::None) << c.name;
    }
}

// Whatever name the code page holds, converting never crashes and never reads
// past the text: a name iconv takes with instructions or does not know at all
// gives "?" for what it cannot convert.
TEST(TextEncoding, ConversionsSurviveAnyCodePageName) {
    const std::string texts[] = {"", "plain", "Łódź Straße 北京 \xF0\x9F\x98\x80", "\xE9t\xE9 \x81\xFF", "a\xC3"};
    for (const char* name : {"WINDOWS-1252//TRANSLIT", "WINDOWS-1252//IGNORE", "ISO-2022-JP", "UTF-7", "UTF-16",
                             "NO-SUCH-PAGE", "//IGNORE", "KOI8-R//TRANSLIT//IGNORE"}) {
        TextCodePage() = name;
        for (const std::string& text : texts) {
            const Converted there = Utf8ToCodePage(text);
            const Converted back = CodePageToUtf8(there.text);
            EXPECT_TRUE(IsUtf8(back.text)) << name << " " << text;
            EXPECT_LE(there.text.size(), 8 * text.size() + 64) << name << " " << text;
        }
    }
    TextCodePage() = kDefaultCodePage;
}

}  // namespace
}  // namespace wms
