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
#include <string_view>

namespace wms {

// The whole text must be one decimal number (no blanks). With impliedDecimals > 0
// a mantissa written without a decimal point has that many implied decimals
// ("30" with 4 reads as 0.003).
std::optional<double> ParseDecimal(std::string_view text, int impliedDecimals = 0);
// The whole text must be one whole number that fits in 32 bits.
std::optional<std::int32_t> ParseWhole(std::string_view text);

// Skips leading blanks and returns the text up to (not including) the first of
// the given terminator characters, or to the end.
std::string_view LeadingToken(std::string_view text, std::string_view terminators);

// Free-form numbers: leading blanks skipped, the number ends at the first blank,
// comma or slash (what follows is ignored). Blank text fails.
std::optional<double> ReadFreeDecimal(std::string_view text);
std::optional<std::int32_t> ReadFreeWhole(std::string_view text);

// Fixed fields: blanks anywhere in the field are ignored and an all-blank field
// reads as 0.
std::optional<double> ReadFixedDecimal(std::string_view field, int impliedDecimals);
std::optional<std::int32_t> ReadFixedWhole(std::string_view field);

// A value read for a single-precision field, rounded to single precision;
// std::nullopt when it is not finite or too large for a float.
std::optional<float> ToSingle(long double value);

}  // namespace wms
