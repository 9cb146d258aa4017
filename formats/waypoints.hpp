#pragma once
// Garmin PCX5 waypoint files (.wpt): a text file of fixed header lines and one
// 115-character "W" record per waypoint, positions in degrees and minutes.
// Read and written.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/fixed_text.hpp"

#include "formats/format_signatures.hpp"

namespace wms {

// Writes the whole table to out.path(). Entries without an ident, date, time,
// altitude, proximity or symbol get the settings.GarminOptions value, which is stored back
// into the entry.
void WriteWaypoints(const PoiTable& table, OutputFile& out, const ConverterSettings& settings, Reporter& reporter);
// Appends the waypoints of in.path() to the table.
void ReadWaypoints(InputFile& in, PoiTable& table, const ConverterSettings& settings, Reporter& reporter);

// One coordinate as hemisphere letter, degrees with leading zeros in
// degreeDigits (2 for a latitude, 3 for a longitude) and minutes as mm.mmmm:
// "N5130.0000", "W00007.5000". A part too wide for its place becomes asterisks.
std::string FormatDegMin(char hemisphere, std::int32_t degrees, float minutes, int degreeDigits);

// The word buffer of the text readers: at most 39 characters, blank-padded.
using WordText = FixedText<39>;

// Copies the characters of line from the 1-based position up to the first stop
// character, or to the end of the line without its trailing blanks, into word
// (characters after the 39th are skipped). The position is left on the stop
// character or just past the end.
void CopyUntil(std::string_view line, int& position, WordText& word, char stop);

// Takes the blank-delimited word at the 1-based position and moves the position
// past the blanks after it, to the next word or just past the end of the line.
void NextWord(std::string_view line, int& position, WordText& word);

// A coordinate read as a magnitude and a hemisphere letter: the magnitude rounded
// to single precision, negated when the letter is `negative` (any other letter
// leaves it positive). std::nullopt when nothing was read or no float holds it.
std::optional<float> HemisphereValue(std::optional<long double> magnitude, char letter, char negative);

// Reports a malformed record of the Garmin and MapSource readers ("Data format
// error" with the expected form as hint) and returns false, so that a reader can
// stop with `return ReportDataFormatError(reporter, ...)`.
bool ReportDataFormatError(Reporter& reporter, std::string_view hint, std::string_view record);

}  // namespace wms
