#include "geo/angle.hpp"

#include <cfloat>
#include <limits>
#include <utility>

#include "core/number_read.hpp"
#include "toolkit/text.hpp"

// Every step of the angle arithmetic must round to a 32-bit float, which holds
// when float expressions are evaluated in float.
static_assert(FLT_EVAL_METHOD == 0, "float arithmetic must round to float after each operation");
static_assert(std::numeric_limits<float>::is_iec559, "IEEE floats expected");

namespace wms {
namespace {

// Everything that differs between the two axes.
struct AxisTexts {
    float lowest;
    float highest;
    std::string_view valueMessage;
    std::string_view rangeHint;
    std::string_view readError;
    std::string_view minutesMessage;
    std::string_view secondsMessage;
    std::string_view decimalHint;
};

constexpr AxisTexts kLongitudeTexts{
    -180.0f,
    180.0f,
    "Longitude value out of range",
    "Valid range is -180 to 180 degrees",
    "Error reading Longitude",
    "Longitude Minutes out of range",
    "Longitude Seconds out of range",
    "Decimal degree or Deg'Min\"Sec or Deg:Min:Sec",
};

constexpr AxisTexts kLatitudeTexts{
    -90.0f,
    90.0f,
    "Latitude value out of range",
    "Valid range is -90 to 90 degrees",
    "Error reading Latitude",
    "Latitude Minutes out of range",
    "Latitude Seconds out of range",
    "Decimal degrees or Deg'Min\"Sec or Deg:Min:Sec",
};

// The marks and part hints of the two degrees-minutes-seconds forms.
struct FormTexts {
    char firstMark;
    char secondMark;
    std::string_view degreesHint;
    std::string_view minutesBeforeSecondsHint;
    std::string_view secondsHint;
    std::string_view minutesOnlyHint;
};

constexpr FormTexts kApostropheForm{
    '\'',
    '"',
    "Degrees from Deg'Min\"Sec or Deg'Min",
    "Minutes from Deg'Min\"Sec",
    "Seconds from Deg'Min\"Sec",
    "Minutes from Deg'Min",
};

constexpr FormTexts kColonForm{
    ':',
    ':',
    "Degrees from Deg:Min:Sec or Deg:Min",
    "Minutes from Deg:Min:Sec",
    "Seconds from Deg:Min:Sec",
    "Minutes from Deg:Min",
};

constexpr std::string_view kPartRangeHint = "Valid range is 0 to 60";



// The text before the first occurrence of mark, and the text after it.
std::pair<std::string_view, std::string_view> SplitAt(std::string_view text, std::size_t markPosition) {
    return {text.substr(0, markPosition), text.substr(markPosition + 1)};
}

AngleParseResult Unreadable(const AxisTexts& axis, std::string_view hint) {
    return {AngleParseStatus::unreadable, 0.0f, axis.readError, hint, DataErrorMode::Reading};
}

AngleParseResult PartOutOfRange(std::string_view message) {
    return {AngleParseStatus::partOutOfRange, 0.0f, message, kPartRangeHint, DataErrorMode::Range};
}

bool IsValidPart(float minutesOrSeconds) { return minutesOrSeconds >= 0.0f && minutesOrSeconds <= 60.0f; }

AngleParseResult RangeTest(float value, const AxisTexts& axis) {
    if (value < axis.lowest || value > axis.highest) {
        return {AngleParseStatus::valueOutOfRange, value, axis.valueMessage, axis.rangeHint, DataErrorMode::Range};
    }
    return {AngleParseStatus::ok, value, {}, {}, std::nullopt};
}

AngleParseResult ParseDecimalDegrees(std::string_view text, const AxisTexts& axis) {
    const std::optional<float> value = ReadRealNumber(text);
    if (!value) return Unreadable(axis, axis.decimalHint);
    return RangeTest(*value, axis);
}

// Degrees, then optional minutes, then optional seconds; the sign in front of the
// degrees applies to the whole value. firstMark is where the form's first mark
// occurs first in text.
AngleParseResult ParseMarkedDegrees(std::string_view text, std::size_t firstMark, const AxisTexts& axis,
                                    const FormTexts& form) {
    float sign = 1.0f;
    if (const std::string_view unpadded = TrimLeft(text); !unpadded.empty() && unpadded.front() == '-') {
        sign = -1.0f;
        // Blanks and a minus sign are never marks, so the mark lies beyond them
        // and moves back by as many characters as were dropped.
        firstMark -= text.size() - (unpadded.size() - 1);
        text = unpadded.substr(1);
    }

    const auto [degreesText, afterDegrees] = SplitAt(text, firstMark);
    const std::optional<float> degrees = ReadRealNumber(degreesText);
    if (!degrees) return Unreadable(axis, form.degreesHint);
    float value = *degrees;

    std::string_view rest = afterDegrees;
    if (!IsBlank(rest)) {
        const std::size_t secondMark = rest.find(form.secondMark);
        if (secondMark != std::string_view::npos) {
            const auto [minutesText, afterMinutes] = SplitAt(rest, secondMark);
            const std::optional<float> minutes = ReadRealNumber(minutesText);
            if (!minutes) return Unreadable(axis, form.minutesBeforeSecondsHint);
            if (!IsValidPart(*minutes)) return PartOutOfRange(axis.minutesMessage);
            value = value + *minutes / 60.0f;

            rest = afterMinutes;
            if (!IsBlank(rest)) {
                const std::optional<float> seconds = ReadRealNumber(rest);
                if (!seconds) return Unreadable(axis, form.secondsHint);
                if (!IsValidPart(*seconds)) return PartOutOfRange(axis.secondsMessage);
                value = value + *seconds / 3600.0f;
            }
        } else {
            const std::optional<float> minutes = ReadRealNumber(rest);
            if (!minutes) return Unreadable(axis, form.minutesOnlyHint);
            if (!IsValidPart(*minutes)) return PartOutOfRange(axis.minutesMessage);
            value = value + *minutes / 60.0f;
        }
    }
    value = value * sign;
    return RangeTest(value, axis);
}

}  // namespace

std::optional<float> ReadRealNumber(std::string_view text) {
    // The number runs from the first non-blank to the next blank; blanks are
    // the one terminator, so a library search finds the end.
    const std::string_view unpadded = TrimLeft(text);
    const std::optional<double> value = ParseDecimalOrInfinity(unpadded.substr(0, unpadded.find(' ')));
    if (!value) return std::nullopt;
    // Beyond the float range (1e39, 1e999) the value is an infinity of the same
    // sign, which the range tests then refuse as out of range.
    return static_cast<float>(*value);
}

AngleParseResult ParseAngleField(std::string_view text, Axis axis) {
    const AxisTexts& texts = axis == Axis::Longitude ? kLongitudeTexts : kLatitudeTexts;
    // An apostrophe anywhere chooses the apostrophe form, even after a colon;
    // otherwise a colon chooses the colon form. Where the mark was found is
    // handed on, so that the field is not searched for it again.
    if (const std::size_t mark = text.find(kApostropheForm.firstMark); mark != std::string_view::npos) {
        return ParseMarkedDegrees(text, mark, texts, kApostropheForm);
    }
    if (const std::size_t mark = text.find(kColonForm.firstMark); mark != std::string_view::npos) {
        return ParseMarkedDegrees(text, mark, texts, kColonForm);
    }
    return ParseDecimalDegrees(text, texts);
}

}  // namespace wms
