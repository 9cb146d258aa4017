#pragma once
// Reading a longitude or latitude field in one of its three text forms:
//
//   decimal degrees             51.5      -0.12345    1.5E1
//   apostrophe form             51'30"36  51'30       -33'52
//   colon form                  51:30:36  51:30       -0:30
//
// ParseAngleField reports nothing itself: it returns the message, hint and report
// mode that the caller hands to the data error report.

#include <optional>
#include <string_view>

#include "core/failure.hpp"

namespace wms {

enum class Axis { Longitude, Latitude };

enum class AngleParseStatus {
    ok,               // value holds the angle
    valueOutOfRange,  // the angle lies outside the axis's range; a range report, reading may go on
    partOutOfRange,   // minutes or seconds outside 0 to 60; a range report
    unreadable,       // a number could not be read; a reading report
};

struct AngleParseResult {
    AngleParseStatus status = AngleParseStatus::ok;
    // Degrees, east or north positive, computed in 32-bit floats. Meaningful for ok
    // (for valueOutOfRange it holds the rejected value).
    float value = 0.0f;
    // For every status but ok: the message (at most 30 characters) and hint (at most
    // 60) to report. Both refer to static texts.
    std::string_view message;
    std::string_view hint;
    // The data error report mode that goes with the status (none for ok).
    std::optional<DataErrorMode> reportMode;
};

// Reads one longitude or latitude field (as cut from the line: leading blanks may
// be present, trailing blanks do not matter). Holds no state between calls.
AngleParseResult ParseAngleField(std::string_view text, Axis axis);

// The number conversion every angle form uses: skips leading blanks, takes the
// text up to the next blank (what follows is ignored: "51 30" reads as 51), and
// reads it as a decimal number rounded to a 32-bit float. Fails for blank text and
// anything that is not a decimal number. A number beyond the 32-bit float range
// becomes an infinity of its sign, which every range test then refuses.
std::optional<float> ReadRealNumber(std::string_view text);

}  // namespace wms
