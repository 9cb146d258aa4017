// Longitude and latitude fields in their three text forms.

#include <cstring>
#include <optional>
#include <random>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/number_read.hpp"
#include "geo/angle.hpp"
#include "toolkit/text.hpp"
#include "tests/test_support.hpp"

namespace wms {
namespace {

using Status = AngleParseStatus;

// Checks ParseAngleField and the number reader below it, ReadRealNumber, in three ways. One table
// of fields must read as exact float values, and another must be refused with a given status,
// message, hint and report mode; each row runs as its own test. A second, slower reader in
// namespace before serves as the reference for random fields, so that mixes of marks and signs
// which no table row covers are compared too. The hint constants here feed both the table of
// refused fields and that reference reader, so changing one alters both expectations.
constexpr std::string_view kLonDecimalHint = "Decimal degree or Deg'Min\"Sec or Deg:Min:Sec";
// The two hints differ by one letter, "degree" for longitude and "degrees" for latitude. The tests
// compare whole strings, so the constants can't be merged.
constexpr std::string_view kLatDecimalHint = "Decimal degrees or Deg'Min\"Sec or Deg:Min:Sec";
// Shared by minutes and seconds on both axes. Both ends are included: 51'60 reads as 52, while
// 51'60.5 is refused.
constexpr std::string_view kPartHint = "Valid range is 0 to 60";

// Fields that read as a value, on either axis unless one is named.
struct GoodRow {
    std::string_view text;
    // Compared with ==, so it has to be the very float that the step-by-step sum gives, not merely
    // a close one.
    float value;
    // Empty means that the row must give the same value on both axes. It has to be set where the
    // other axis would refuse the value, as latitude does with 180.
    std::optional<Axis> onlyAxis = std::nullopt;
};

// 51'30"36 is 51 + 30/60 + 36/3600 = 51.51. The row -0:30 shows that the sign belongs to the whole
// field: it must give -0.5 although its degrees are zero. In "51.5 N" the number ends at the
// blank, and the N is ignored.
const std::vector<GoodRow> kGoodRows = {
    {"51.5", 51.5f},
    {"-0.12345", -0.12345f},
    {"1.5E1", 15.0f},
    {"1.5d1", 15.0f},
    {"51.5 N", 51.5f},
    {"   51.5", 51.5f},
    {"51'30", 51.5f},
    {"51'30\"36", 51.51f},
    {"51'", 51.0f},
    {"51'30\"", 51.5f},
    {"51'30.5", 51.508335f},
    {"51:30:36", 51.51f},
    {"51:30", 51.5f},
    {"-51:30", -51.5f},
    {"-0:30", -0.5f},
    {" -33'52", -33.866665f, Axis::Latitude},
    {"51'60", 52.0f},
    // Summed in 32-bit floats step by step; summed in 64 bits and rounded once,
    // these would be 51.01750183 and -0.12083333.
    {"51'1\"3", 51.017498f},
    {"-0:7:15", -0.120833337f},
    {"180", 180.0f, Axis::Longitude},
    {"-180", -180.0f, Axis::Longitude},
    {"-179:59:60", -180.0f, Axis::Longitude},
    {"90", 90.0f, Axis::Latitude},
    {"-90", -90.0f, Axis::Latitude},
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the row in test listings
// and failures; without it the struct would appear as raw bytes.
void PrintTo(const GoodRow& row, std::ostream* out) { *out << '[' << row.text << ']'; }

// WithParamInterface adds GetParam() without bringing in a second ::testing::Test base, which
// TestWithParam would do beside ProgramTest.
class AngleGoodTest : public test::ProgramTest, public ::testing::WithParamInterface<GoodRow> {};

TEST_P(AngleGoodTest, ReadsTheValue) {
    const GoodRow& row = GetParam();
    for (const Axis axis : {Axis::Longitude, Axis::Latitude}) {
        if (row.onlyAxis && *row.onlyAxis != axis) continue;
        const AngleParseResult result = ParseAngleField(row.text, axis);
        SCOPED_TRACE(axis == Axis::Longitude ? "longitude" : "latitude");
        EXPECT_EQ(result.status, Status::ok) << result.message << " / " << result.hint;
        EXPECT_EQ(result.value, row.value);  // exact: the float steps are part of the result
        // A field that reads well leaves the caller nothing to report, so no mode is set.
        EXPECT_EQ(result.reportMode, std::nullopt);
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, AngleGoodTest, ::testing::ValuesIn(kGoodRows));

// Fields that are refused, with what is to be reported.
struct BadRow {
    std::string_view text;
    Axis axis;
    // Also decides the expected report mode, which the test derives from it instead of storing it
    // in the row.
    Status status;
    std::string_view message;
    std::string_view hint;
};

// The hint depends on whether a second mark is present: 51'x fails as the minutes of Deg'Min,
// 51'x"30 as the minutes of Deg'Min"Sec. In 51:30:36:12 the seconds text is "36:12", which is no
// number. 1E39 exceeds the largest float, about 3.4E38, yet must be reported as out of range and
// not as unreadable.
const std::vector<BadRow> kBadRows = {
    // minutes and seconds outside 0 to 60
    {"51'60.5", Axis::Latitude, Status::partOutOfRange, "Latitude Minutes out of range", kPartHint},
    {"51'60.5", Axis::Longitude, Status::partOutOfRange, "Longitude Minutes out of range", kPartHint},
    {"51'-1\"0", Axis::Latitude, Status::partOutOfRange, "Latitude Minutes out of range", kPartHint},
    {"51:-0.5", Axis::Longitude, Status::partOutOfRange, "Longitude Minutes out of range", kPartHint},
    {"51'30\"-1", Axis::Longitude, Status::partOutOfRange, "Longitude Seconds out of range", kPartHint},
    {"51:30:60.01", Axis::Latitude, Status::partOutOfRange, "Latitude Seconds out of range", kPartHint},
    // final value outside the axis's range, in each form
    {"180.0001", Axis::Longitude, Status::valueOutOfRange, "Longitude value out of range",
     "Valid range is -180 to 180 degrees"},
    {"-180:0:1", Axis::Longitude, Status::valueOutOfRange, "Longitude value out of range",
     "Valid range is -180 to 180 degrees"},
    {"-90.5", Axis::Latitude, Status::valueOutOfRange, "Latitude value out of range",
     "Valid range is -90 to 90 degrees"},
    {"90'0\"1", Axis::Latitude, Status::valueOutOfRange, "Latitude value out of range",
     "Valid range is -90 to 90 degrees"},
    {"1E39", Axis::Latitude, Status::valueOutOfRange, "Latitude value out of range",
     "Valid range is -90 to 90 degrees"},
    // unreadable numbers: the hint names the part being read
    {"'30", Axis::Longitude, Status::unreadable, "Error reading Longitude", "Degrees from Deg'Min\"Sec or Deg'Min"},
    {"51'x", Axis::Latitude, Status::unreadable, "Error reading Latitude", "Minutes from Deg'Min"},
    {"51'x\"30", Axis::Latitude, Status::unreadable, "Error reading Latitude", "Minutes from Deg'Min\"Sec"},
    {"51'30\"x", Axis::Latitude, Status::unreadable, "Error reading Latitude", "Seconds from Deg'Min\"Sec"},
    {":30", Axis::Latitude, Status::unreadable, "Error reading Latitude", "Degrees from Deg:Min:Sec or Deg:Min"},
    {"- :30", Axis::Latitude, Status::unreadable, "Error reading Latitude", "Degrees from Deg:Min:Sec or Deg:Min"},
    {"51:x", Axis::Longitude, Status::unreadable, "Error reading Longitude", "Minutes from Deg:Min"},
    {"51::30", Axis::Longitude, Status::unreadable, "Error reading Longitude", "Minutes from Deg:Min:Sec"},
    {"51:30:36:12", Axis::Longitude, Status::unreadable, "Error reading Longitude", "Seconds from Deg:Min:Sec"},
    {"abc", Axis::Longitude, Status::unreadable, "Error reading Longitude", kLonDecimalHint},
    {"abc", Axis::Latitude, Status::unreadable, "Error reading Latitude", kLatDecimalHint},
    {"", Axis::Longitude, Status::unreadable, "Error reading Longitude", kLonDecimalHint},
    {"    ", Axis::Latitude, Status::unreadable, "Error reading Latitude", kLatDecimalHint},
    {"51.5.2", Axis::Latitude, Status::unreadable, "Error reading Latitude", kLatDecimalHint},
    {"N51.5", Axis::Latitude, Status::unreadable, "Error reading Latitude", kLatDecimalHint},
};

// Names the axis as well, because some texts, such as "abc", stand in the table once for each
// axis.
void PrintTo(const BadRow& row, std::ostream* out) {
    *out << '[' << row.text << "] as " << (row.axis == Axis::Longitude ? "longitude" : "latitude");
}

class AngleBadTest : public test::ProgramTest, public ::testing::WithParamInterface<BadRow> {};

TEST_P(AngleBadTest, ReportsMessageHintAndMode) {
    const BadRow& row = GetParam();
    const AngleParseResult result = ParseAngleField(row.text, row.axis);
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(result.message, row.message);
    EXPECT_EQ(result.hint, row.hint);
    // Both out-of-range statuses, for a part and for the final value, share the Range mode; only
    // unreadable text uses Reading.
    EXPECT_EQ(result.reportMode, row.status == Status::unreadable ? DataErrorMode::Reading : DataErrorMode::Range);
    EXPECT_TRUE(backend().messageBoxes.empty()) << "the caller reports, not the parser";
}

INSTANTIATE_TEST_SUITE_P(Forms, AngleBadTest, ::testing::ValuesIn(kBadRows));

// The field reader as it was before it handed on where it found the mark and
// read numbers with a library search for their end: it searches the field for an
// apostrophe, then for a colon, then again for the mark inside the form, and ends
// each number with the general token cut. Kept here to show that the reader gives
// the same results.
namespace before {

// Inside this namespace an unqualified call finds this function and not wms::ReadRealNumber, which
// keeps the reference reader from calling the one it is compared with.
std::optional<float> ReadRealNumber(std::string_view text) {
    const std::optional<double> value = ParseDecimalOrInfinity(LeadingToken(text, " "));
    if (!value) return std::nullopt;
    // Rounds to float here, before any arithmetic, so that the sums in Marked start from float
    // parts.
    return static_cast<float>(*value);
}

struct Texts {
    // Both bounds are valid values themselves: Range refuses only what lies beyond them.
    float lowest, highest;
    std::string_view valueMessage, rangeHint, readError, minutesMessage, secondsMessage, decimalHint;
};
// The strings are matched to the members by position and share one type, so two swapped texts
// would still compile and only show up as a failed comparison.
const Texts kLon{-180.0f, 180.0f, "Longitude value out of range", "Valid range is -180 to 180 degrees",
                 "Error reading Longitude", "Longitude Minutes out of range", "Longitude Seconds out of range",
                 kLonDecimalHint};
const Texts kLat{-90.0f, 90.0f, "Latitude value out of range", "Valid range is -90 to 90 degrees",
                 "Error reading Latitude", "Latitude Minutes out of range", "Latitude Seconds out of range",
                 kLatDecimalHint};
struct Form {
    char firstMark, secondMark;
    // minutesBeforeSecondsHint applies when the second mark was found, minutesOnlyHint when it was
    // not.
    std::string_view degreesHint, minutesBeforeSecondsHint, secondsHint, minutesOnlyHint;
};
const Form kApostrophe{'\'', '"', "Degrees from Deg'Min\"Sec or Deg'Min", "Minutes from Deg'Min\"Sec",
                       "Seconds from Deg'Min\"Sec", "Minutes from Deg'Min"};
// Both marks are the same character. That works because Marked looks for the second one only in
// the text after the first.
const Form kColon{':', ':', "Degrees from Deg:Min:Sec or Deg:Min", "Minutes from Deg:Min:Sec",
                  "Seconds from Deg:Min:Sec", "Minutes from Deg:Min"};

AngleParseResult Unreadable(const Texts& axis, std::string_view hint) {
    return {Status::unreadable, 0.0f, axis.readError, hint, DataErrorMode::Reading};
}
// Gives 0 as the value although the degrees have already been read. The random test compares
// values of refused fields too, so this zero matters.
AngleParseResult PartOut(std::string_view message) {
    return {Status::partOutOfRange, 0.0f, message, kPartHint, DataErrorMode::Range};
}
// Written as a test for being inside the range, so NaN and infinity fail it. Minus zero passes,
// since -0.0 >= 0.0 holds.
bool ValidPart(float v) { return v >= 0.0f && v <= 60.0f; }
// Unlike the other refusals, this one keeps the offending value in the result.
AngleParseResult Range(float value, const Texts& axis) {
    if (value < axis.lowest || value > axis.highest) {
        return {Status::valueOutOfRange, value, axis.valueMessage, axis.rangeHint, DataErrorMode::Range};
    }
    return {Status::ok, value, {}, {}, std::nullopt};
}

// Needs form.firstMark to be in the text, which ParseAngleField checks first; otherwise mark + 1
// would wrap to 0 and the whole text would be read again as minutes. For "-51:30" it sets the sign
// aside, adds 51 + 30/60 = 51.5 and returns -51.5.
AngleParseResult Marked(std::string_view text, const Texts& axis, const Form& form) {
    float sign = 1.0f;
    // The sign is taken off before the degrees are read, so that minutes and seconds add to the
    // magnitude. Otherwise -51:30 would become -51 + 0.5 = -50.5, and -0:30 would become +0.5.
    if (const std::string_view unpadded = TrimLeft(text); !unpadded.empty() && unpadded.front() == '-') {
        sign = -1.0f;
        text = unpadded.substr(1);
    }
    // Searched for after the sign is cut off, because the position must fit the shortened text.
    const std::size_t mark = text.find(form.firstMark);
    const std::optional<float> degrees = ReadRealNumber(text.substr(0, mark));
    if (!degrees) return Unreadable(axis, form.degreesHint);
    float value = *degrees;
    std::string_view rest = text.substr(mark + 1);
    // Nothing after the mark is allowed: 51' is simply 51 degrees.
    if (!IsBlank(rest)) {
        const std::size_t second = rest.find(form.secondMark);
        if (second != std::string_view::npos) {
            const std::optional<float> minutes = ReadRealNumber(rest.substr(0, second));
            if (!minutes) return Unreadable(axis, form.minutesBeforeSecondsHint);
            // Minutes are judged before the seconds are looked at, so in 51'61"x the report is
            // about the minutes.
            if (!ValidPart(*minutes)) return PartOut(axis.minutesMessage);
            value = value + *minutes / 60.0f;
            rest = rest.substr(second + 1);
            if (!IsBlank(rest)) {
                const std::optional<float> seconds = ReadRealNumber(rest);
                if (!seconds) return Unreadable(axis, form.secondsHint);
                if (!ValidPart(*seconds)) return PartOut(axis.secondsMessage);
                // Two separate float additions, each rounded. Adding minutes and seconds together
                // first, or using double, could change the last bit and break the exact
                // comparisons.
                value = value + *seconds / 3600.0f;
            }
        } else {
            const std::optional<float> minutes = ReadRealNumber(rest);
            if (!minutes) return Unreadable(axis, form.minutesOnlyHint);
            if (!ValidPart(*minutes)) return PartOut(axis.minutesMessage);
            value = value + *minutes / 60.0f;
        }
    }
    // The sign goes back on before the range check, so -180:0:1 is tested as about -180.0003 and
    // refused.
    return Range(value * sign, axis);
}

// The apostrophe wins when both marks occur: 51:30'0 is taken as Deg'Min, and its degrees "51:30"
// are unreadable.
AngleParseResult ParseAngleField(std::string_view text, Axis axis) {
    const Texts& texts = axis == Axis::Longitude ? kLon : kLat;
    if (text.find('\'') != std::string_view::npos) return Marked(text, texts, kApostrophe);
    if (text.find(':') != std::string_view::npos) return Marked(text, texts, kColon);
    const std::optional<float> value = ReadRealNumber(text);
    if (!value) return Unreadable(texts, texts.decimalHint);
    return Range(*value, texts);
}

}  // namespace before

// Random fields built mostly of the characters that matter to the forms (digits,
// signs, points, exponents, blanks and both forms' marks, in any order and number),
// read on both axes: every result, the value to the bit, matches the reader above.
TEST(AngleReaderProperty, SameResultsAsTheSearchingReader) {
    // The digits 0 to 5 appear twice, making 16 of the 29 characters digits, so that more of the
    // random fields hold numbers.
    constexpr std::string_view kAlphabet = "0123456789012345.-+ \t'\":eEdDx";
    // The fixed seed makes a failure repeatable with the same library.
    std::mt19937 random(28);
    // Zero is included, so empty fields are compared as well.
    std::uniform_int_distribution<std::size_t> length(0, 24);
    std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
    for (int n = 0; n < 200000; ++n) {
        std::string text(length(random), ' ');
        for (char& c : text) c = kAlphabet[pick(random)];
        const std::optional<float> number = ReadRealNumber(text);
        const std::optional<float> numberThen = before::ReadRealNumber(text);
        ASSERT_EQ(number.has_value(), numberThen.has_value()) << '"' << text << '"';
        if (number) {
            // Compares bytes because == would treat 0.0 and -0.0 as equal.
            ASSERT_EQ(0, std::memcmp(&*number, &*numberThen, sizeof(float))) << '"' << text << '"';
        }
        for (const Axis axis : {Axis::Longitude, Axis::Latitude}) {
            const AngleParseResult now = ParseAngleField(text, axis);
            const AngleParseResult then = before::ParseAngleField(text, axis);
            ASSERT_EQ(now.status, then.status) << '"' << text << '"';
            // Checked whatever the status, so the value left in a refused result must match too.
            ASSERT_EQ(0, std::memcmp(&now.value, &then.value, sizeof(float))) << '"' << text << '"';
            ASSERT_EQ(now.message, then.message) << '"' << text << '"';
            ASSERT_EQ(now.hint, then.hint) << '"' << text << '"';
            ASSERT_EQ(now.reportMode, then.reportMode) << '"' << text << '"';
        }
    }
}

class ReadRealNumberTest : public test::ProgramTest {};

TEST_F(ReadRealNumberTest, ReadsTheFirstBlankDelimitedNumberAsFloat) {
    EXPECT_EQ(ReadRealNumber("  51 30"), 51.0f);
    EXPECT_EQ(ReadRealNumber("0.1"), 0.1f);  // rounded to float, not a double narrowed later
    EXPECT_EQ(ReadRealNumber("-2.5D-1"), -0.25f);
    EXPECT_EQ(ReadRealNumber("+7"), 7.0f);
}

TEST_F(ReadRealNumberTest, FailsForBlankOrMalformedText) {
    // The whole token has to be a number: "1x" doesn't read as 1, "1e" lacks its exponent digits,
    // and a comma is no decimal point.
    for (const std::string_view text : {"", "   ", "x1", "1x", ".", "1e", "--1", "1,5"}) {
        EXPECT_FALSE(ReadRealNumber(text).has_value()) << '"' << text << '"';
    }
}

}  // namespace
}  // namespace wms
