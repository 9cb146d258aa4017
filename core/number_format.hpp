#pragma once
// Fixed-width number output, locale-free. A value too wide for its field is
// written as asterisks filling the field.

#include <cstdint>
#include <string>

namespace wms {

// Whole number right-aligned in width ("  42"; 127 in width 2 gives "**").
std::string FormatWhole(std::int64_t value, int width);
// Whole number right-aligned in at least width characters: a wider value widens
// the field instead of filling it with asterisks. For counts and limits that the
// command line lets grow past the width the window needs.
std::string FormatWholeAtLeast(std::int64_t value, int width);
// Fixed point with the given decimals, rounded to nearest, right-aligned in width;
// a zero stands before the point for magnitudes below 1 ("  51.50000", "  -0.12462").
std::string FormatFixed(double value, int width, int decimals);
// A latitude or longitude as the text formats write it: 5 decimals, right-aligned
// in 10 characters ("  51.50000", "  -0.12462").
inline std::string FormatDegrees(double value) { return FormatFixed(value, 10, 5); }
// Scientific form with a mantissa 0.ddddd and a two-digit exponent, right-aligned
// in width (" 0.25000E+02", "-0.10000E+01", " 0.00000E+00").
std::string FormatScientific(double value, int width, int decimals);

}  // namespace wms
