// Fixed-width number output and the shared number-reading forms.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <clocale>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/number_format.hpp"
#include "core/number_read.hpp"

namespace wms {
namespace {

struct FixedCase {
    double value;
    int width, decimals;
    const char* expected;
};

TEST(NumberFormat, FixedPointForms) {
    const FixedCase cases[] = {
        {51.5, 10, 5, "  51.50000"},   {-0.12462, 10, 5, "  -0.12462"}, {-180.0, 10, 5, "-180.00000"},
        {0.0, 10, 5, "   0.00000"},    {10000.0, 10, 5, "**********"},  {-1000.0, 10, 5, "**********"},
        {9999.999994, 10, 5, "9999.99999"}, {1.2345678, 10, 5, "   1.23457"}, {-0.000001, 10, 5, "   0.00000"},
        {0.0, 7, 1, "    0.0"},        {123.45, 7, 1, "  123.5"},       {NAN, 10, 5, "**********"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatFixed(c.value, c.width, c.decimals), c.expected) << c.value;
    }
}

TEST(NumberFormat, WholeNumbersAndOverflow) {
    EXPECT_EQ(FormatWhole(10000, 6), " 10000");
    EXPECT_EQ(FormatWhole(127, 2), "**");
    EXPECT_EQ(FormatWhole(-1, 2), "-1");
    EXPECT_EQ(FormatWhole(-10, 2), "**");
    EXPECT_EQ(FormatWhole(4, 2), " 4");
    EXPECT_EQ(FormatWhole(123456, 5), "*****");
    EXPECT_EQ(FormatWhole(-9999, 6), " -9999");
}

TEST(NumberFormat, ScientificForm) {
    EXPECT_EQ(FormatScientific(25.0, 12, 5), " 0.25000E+02");
    EXPECT_EQ(FormatScientific(-1.0, 12, 5), "-0.10000E+01");
    EXPECT_EQ(FormatScientific(0.0, 12, 5), " 0.00000E+00");
    EXPECT_EQ(FormatScientific(0.001234567, 12, 5), " 0.12346E-02");
    EXPECT_EQ(FormatScientific(99999.9, 12, 5), " 0.10000E+06");  // rounding carries into the exponent
    EXPECT_EQ(FormatScientific(3.4e38, 12, 5), " 0.34000E+39");
    EXPECT_EQ(FormatScientific(-3.4e38, 11, 5), "***********");
}

TEST(NumberFormat, IgnoresTheProcessLocale) {
    // A desktop session may run with a decimal comma; files must still get points.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    const std::string saved = previous ? previous : "C";
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) std::setlocale(LC_NUMERIC, "C.UTF-8");
    EXPECT_EQ(FormatFixed(51.5, 10, 5), "  51.50000");
    EXPECT_EQ(ParseDecimal("51.5"), 51.5);
    std::setlocale(LC_ALL, saved.c_str());
}

struct DecimalCase {
    const char* text;
    int implied;
    std::optional<double> expected;
};

TEST(NumberRead, DecimalNumbers) {
    const DecimalCase cases[] = {
        {"51.5", 0, 51.5},      {"-0.12345", 0, -0.12345}, {"+7", 0, 7.0},       {"1.5E1", 0, 15.0},
        {"1.5d1", 0, 15.0},     {"25e-1", 0, 2.5},         {".5", 0, 0.5},       {"5.", 0, 5.0},
        {"30", 4, 0.003},       {"300000", 4, 30.0},       {"5130.0000", 4, 5130.0}, {"5E1", 4, 0.005},
        {"", 0, std::nullopt},  {"-", 0, std::nullopt},    {".", 0, std::nullopt},   {"1.2.3", 0, std::nullopt},
        {"1E", 0, std::nullopt}, {"1E+", 0, std::nullopt}, {"12a", 0, std::nullopt}, {" 1", 0, std::nullopt},
        {"1e999", 0, std::nullopt}, {"1e-999", 0, 0.0},    {"inf", 0, std::nullopt}, {"nan", 0, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto value = ParseDecimal(c.text, c.implied);
        ASSERT_EQ(value.has_value(), c.expected.has_value()) << '"' << c.text << '"';
        if (value) {
            EXPECT_DOUBLE_EQ(*value, *c.expected) << c.text;
        }
    }
}

TEST(NumberRead, VeryLongMantissasKeepTheirScale) {
    EXPECT_DOUBLE_EQ(*ParseDecimal("1" + std::string(420, '0') + "e-420"), 1.0);
    EXPECT_DOUBLE_EQ(*ParseDecimal("12" + std::string(410, '0') + "." + std::string(30, '9') + "e-411"), 1.2);
    EXPECT_DOUBLE_EQ(*ParseDecimal("0." + std::string(399, '0') + "25e401"), 25.0);
}

// Every decimal number reads to the double nearest its value (ties to even), as
// the standard library's correctly rounded conversion gives it: over random
// numbers of few and of many digits, with and without a point and an exponent,
// near the edges of exactness (15 and 16 digits, powers of ten around 22).
TEST(NumberRead, DecimalsReadToTheNearestDouble) {
    std::mt19937_64 random(28);
    const auto digits = [&](int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += static_cast<char>('0' + random() % 10);
        return text;
    };
    for (int round = 0; round < 200000; ++round) {
        const int count = 1 + static_cast<int>(random() % (round % 4 == 0 ? 25 : 17));
        std::string text = digits(count);
        if (random() % 4 != 0) text.insert(random() % (text.size() + 1), ".");
        if (text == ".") text = "0.";
        if (random() % 3 == 0) {
            const long exponent = static_cast<long>(random() % 61) - 30;
            text += (random() % 2 ? "e" : "E") + std::to_string(exponent);
        }
        if (random() % 2) text.insert(0, "-");
        double wanted = 0.0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), wanted);
        ASSERT_TRUE(ec == std::errc() && end == text.data() + text.size()) << text;
        const std::optional<double> read = ParseDecimal(text);
        ASSERT_TRUE(read.has_value()) << text;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(*read), std::bit_cast<std::uint64_t>(wanted)) << text;
    }
}

TEST(NumberRead, WholeNumbers) {
    EXPECT_EQ(ParseWhole("35"), 35);
    EXPECT_EQ(ParseWhole("-9999"), -9999);
    EXPECT_EQ(ParseWhole("+2"), 2);
    EXPECT_EQ(ParseWhole("2147483647"), 2147483647);
    EXPECT_EQ(ParseWhole("-2147483648"), -2147483647 - 1);
    EXPECT_EQ(ParseWhole("2147483648"), std::nullopt);
    EXPECT_EQ(ParseWhole("99999999999999999999"), std::nullopt);
    EXPECT_EQ(ParseWhole("35.5"), std::nullopt);
    EXPECT_EQ(ParseWhole("-"), std::nullopt);
}

// Over random texts, the free-form readers take the token that the general
// token cut gives for their terminators, and read it as the whole or decimal
// readers do.
TEST(NumberRead, FreeFormReadsTheLeadingTokenProperty) {
    constexpr std::string_view kAlphabet = "  1234567890.-+eE,/;\tx\xB0";
    std::mt19937 random(28);
    std::uniform_int_distribution<std::size_t> length(0, 16);
    std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
    for (int n = 0; n < 100000; ++n) {
        std::string text(length(random), ' ');
        for (char& c : text) c = kAlphabet[pick(random)];
        const std::string_view token = LeadingToken(text, kFreeFormTerminators);
        const std::optional<double> decimal = token.empty() ? std::nullopt : ParseDecimal(token);
        const std::optional<std::int32_t> whole = token.empty() ? std::nullopt : ParseWhole(token);
        ASSERT_EQ(ReadFreeDecimal(text), decimal) << '"' << text << '"';
        ASSERT_EQ(ReadFreeWhole(text), whole) << '"' << text << '"';
    }
}

// Over random fields, short and past the length packed on the stack, with and
// without blanks: the fixed-field readers read the field with its blanks taken
// out, and an all-blank or empty field as 0.
TEST(NumberRead, FixedFieldsIgnoreEveryBlankProperty) {
    // Short fields of any number-like characters; long ones of digits and
    // blanks, which read as a number however long.
    constexpr std::string_view kAlphabet = "    1234567890.-+eEx";
    constexpr std::string_view kDigits = "   1234567890";
    std::mt19937 random(28);
    std::uniform_int_distribution<std::size_t> length(0, 80);
    std::uniform_int_distribution<std::size_t> pick(0, 1000);
    std::uniform_int_distribution<int> decimals(0, 4);
    for (int n = 0; n < 100000; ++n) {
        const bool shortField = n % 2 == 0;
        const std::string_view alphabet = shortField ? kAlphabet : kDigits;
        std::string field(length(random) % (shortField ? 12 : 81), ' ');
        for (char& c : field) c = alphabet[pick(random) % alphabet.size()];
        std::string packed;
        for (const char c : field) {
            if (c != ' ') packed.push_back(c);
        }
        const int implied = decimals(random);
        const std::optional<double> decimal = packed.empty() ? std::optional<double>(0.0) : ParseDecimal(packed, implied);
        const std::optional<std::int32_t> whole = packed.empty() ? std::optional<std::int32_t>(0) : ParseWhole(packed);
        ASSERT_EQ(ReadFixedDecimal(field, implied), decimal) << '"' << field << '"';
        ASSERT_EQ(ReadFixedWhole(field), whole) << '"' << field << '"';
    }
}

TEST(NumberRead, FreeFormEndsAtBlankCommaOrSlash) {
    EXPECT_EQ(ReadFreeWhole("35 m"), 35);
    EXPECT_EQ(ReadFreeWhole("  115 ft"), 115);
    EXPECT_EQ(ReadFreeWhole("35.5 m"), std::nullopt);
    EXPECT_EQ(ReadFreeDecimal("0 m"), 0.0);
    EXPECT_EQ(ReadFreeDecimal("51.5,rest"), 51.5);
    EXPECT_EQ(ReadFreeDecimal("2.5/x"), 2.5);
    EXPECT_EQ(ReadFreeDecimal("   "), std::nullopt);
    EXPECT_EQ(ReadFreeDecimal(",5"), std::nullopt);
    EXPECT_EQ(ReadFreeDecimal("5x"), std::nullopt);
}

TEST(NumberRead, FixedFieldsIgnoreBlanks) {
    EXPECT_EQ(ReadFixedWhole("51"), 51);
    EXPECT_EQ(ReadFixedWhole("  "), 0);
    EXPECT_EQ(ReadFixedWhole("5 1"), 51);
    EXPECT_EQ(ReadFixedWhole("5x"), std::nullopt);
    EXPECT_DOUBLE_EQ(*ReadFixedDecimal("30.0000", 4), 30.0);
    EXPECT_DOUBLE_EQ(*ReadFixedDecimal("30", 4), 0.003);
    EXPECT_EQ(ReadFixedDecimal("       ", 4), 0.0);
    EXPECT_EQ(ReadFixedDecimal("3O.0", 4), std::nullopt);
}

// Reads four values of a line; each expected value is its text, or nullopt when
// the line left it empty or ended before it with a slash.
struct ListCase {
    const char* line;
    bool ok;
    std::vector<std::optional<std::string>> expected;
};

TEST(NumberRead, SeparatedValues) {
    using V = std::vector<std::optional<std::string>>;
    const std::optional<std::string> none;
    const ListCase cases[] = {
        {"1,2,3,4", true, V{"1", "2", "3", "4"}},
        {"  1 , 2   3,4  ", true, V{"1", "2", "3", "4"}},
        // Further values, even malformed ones, are not looked at.
        {"1 2 3 4 5 \"open", true, V{"1", "2", "3", "4"}},
        {"1 2 3 4\"x", true, V{"1", "2", "3", "4\"x"}},
        // Empty values: two commas with blanks between, and a leading comma.
        {"1, ,3,4", true, V{"1", none, "3", "4"}},
        {"1,,,4", true, V{"1", none, none, "4"}},
        {",2,3,4", true, V{none, "2", "3", "4"}},
        // A slash ends the list, with or without a separator before it.
        {"1,2/3,4", true, V{"1", "2", none, none}},
        {"1, 2 , /", true, V{"1", "2", none, none}},
        {"/", true, V{none, none, none, none}},
        {"1,\"a/b\"/", true, V{"1", "a/b", none, none}},
        // Quotes: both kinds, the doubled enclosing character, separators inside.
        {R"("a, b c" 'it''s' "say ""hi""" '')", true, V{"a, b c", "it's", R"(say "hi")", ""}},
        {R"("" "" 'x"y' "x'y")", true, V{"", "", "x\"y", "x'y"}},
        {"ab'c d,e f", true, V{"ab'c", "d", "e", "f"}},
        {"1 2 3 *", true, V{"1", "2", "3", "*"}},
        // Malformed: too few values, an open quote, a quote run into text, repeat counts.
        {"", false, V{}},
        {"    ", false, V{}},
        {"1,2,3", false, V{}},
        {"1,2,3,", false, V{}},
        {"1,2,'open,4", false, V{}},
        {R"(1,"a"b,3,4)", false, V{}},
        {"2*5,3,4", false, V{}},
        {"1,2*,4,5", false, V{}},
        {"1,3*\"x\",4,5", false, V{}},
    };
    // One set of values for every line, as a reader keeps it: nothing of an
    // earlier line may show through.
    std::array<ListValue, 4> values;
    for (const auto& c : cases) {
        ASSERT_EQ(ReadListValues(c.line, values), c.ok) << c.line;
        if (!c.ok) continue;
        for (std::size_t i = 0; i < values.size(); ++i) {
            EXPECT_EQ(values[i].given, c.expected[i].has_value()) << c.line << " value " << i;
            EXPECT_EQ(values[i].text, c.expected[i].value_or("")) << c.line << " value " << i;
        }
    }
}

TEST(NumberRead, SeparatedValuesRememberQuoting) {
    std::array<ListValue, 3> values;
    ASSERT_TRUE(ReadListValues("12 '12' \"12\"", values));
    EXPECT_FALSE(values[0].quoted);
    EXPECT_TRUE(values[1].quoted);
    EXPECT_TRUE(values[2].quoted);
    // A value left over from an earlier line does not survive.
    ASSERT_TRUE(ReadListValues("/", values));
    EXPECT_FALSE(values[0].given);
    EXPECT_FALSE(values[0].quoted);
    EXPECT_EQ(values[0].text, "");
}

TEST(NumberRead, ToSingleRoundsAndRefusesWhatNoFloatHolds) {
    EXPECT_EQ(ToSingle(51.00005L), 51.00005f);
    EXPECT_EQ(ToSingle(-0.125L), -0.125f);
    EXPECT_EQ(ToSingle(3.0e38L), 3.0e38f);
    EXPECT_EQ(ToSingle(1.0e-50L), 0.0f);
    EXPECT_EQ(ToSingle(1.0e39L), std::nullopt);
    EXPECT_EQ(ToSingle(-1.0e39L), std::nullopt);
    EXPECT_EQ(ToSingle(static_cast<long double>(INFINITY)), std::nullopt);
    EXPECT_EQ(ToSingle(static_cast<long double>(NAN)), std::nullopt);
}

}  // namespace
}  // namespace wms
