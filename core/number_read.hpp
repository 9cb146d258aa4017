#pragma once
// The number-reading forms the file formats use, built from shared pieces.
//
// A "decimal number" is an optional sign, digits with at most one decimal point
// and at least one digit, optionally followed by an exponent: the letter E or D
// (either case) and an optionally signed integer. A "whole number" is an optional
// sign and digits. Every routine returns std::nullopt for text that is not such a
// number; none of them depends on the process locale.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace wms {

// The whole text must be one decimal number (no blanks). With impliedDecimals > 0
// a mantissa written without a decimal point has that many implied decimals
// ("30" with 4 reads as 0.003).
std::optional<double> ParseDecimal(std::string_view text, int impliedDecimals = 0);
// The same for a value that is checked against a range afterwards: a number
// too large for a double gives an infinity of its sign instead of failing.
std::optional<double> ParseDecimalOrInfinity(std::string_view text);
// The whole text must be one whole number that fits in 32 bits.
std::optional<std::int32_t> ParseWhole(std::string_view text);

// Skips leading blanks and returns the text up to (not including) the first of
// the given terminator characters, or to the end.
std::string_view LeadingToken(std::string_view text, std::string_view terminators);

// The characters that end a free-form value: blank, comma and slash.
inline constexpr std::string_view kFreeFormTerminators = " ,/";

// Free-form numbers: leading blanks skipped, the number ends at the first blank,
// comma or slash (what follows is ignored). Blank text fails.
std::optional<double> ReadFreeDecimal(std::string_view text);
std::optional<std::int32_t> ReadFreeWhole(std::string_view text);

// Fixed fields: blanks anywhere in the field are ignored and an all-blank field
// reads as 0.
std::optional<double> ReadFixedDecimal(std::string_view field, int impliedDecimals);
std::optional<std::int32_t> ReadFixedWhole(std::string_view field);

// One value of a list of separated values. Not given when the list left it empty
// (two commas with only blanks between them) or ended before it with a slash.
struct ListValue {
    bool given = false;
    bool quoted = false;  // it was written in double quotes or apostrophes
    std::string text;     // the value, with a doubled enclosing quote read as one
};

// Reads values.size() values from the start of a line of separated values:
// - values are separated by a comma (blanks around it ignored) or by blanks alone;
// - a text in double quotes or apostrophes may hold blanks, commas and slashes, and
//   the enclosing character written twice stands for one; an unquoted value ends
//   at the first blank, comma or slash;
// - a slash outside quotes ends the list: the remaining values are not given;
// - anything after the last value asked for is not looked at.
// Returns false when the line ends before all the values (and no slash ended it),
// when a quoted text is not closed or runs into a further character, and for a
// repeat count ("2*" before a value), which this form does not accept.
bool ReadListValues(std::string_view line, std::span<ListValue> values);
// A value read for a single-precision field, rounded to single precision;
// std::nullopt when it is not finite or too large for a float.
std::optional<float> ToSingle(long double value);

}  // namespace wms
