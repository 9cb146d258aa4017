#pragma once
// TomTom ASCII (.asc): one POI per text line, its position either as a longitude
// and a latitude in degrees (WGS84) or as an Ordnance Survey National Grid
// reference (OSGB36), then a name and an optional comment:
//
//     -0.12462,  51.50073, "Big Ben", "Westminster"
//   TQ 30268 79643,"Big Ben"
//
// Lines whose first non-blank character is ";" are comments.

#include "formats/format_signatures.hpp"

namespace wms {

// Appends the POIs of the file named by in.path() to the table. Reports a
// malformed line and sets reporter.stopRequested(); stops reading at most errors (a name
// missing or a value out of range lets it go on).
void ReadTomTomAscii(InputFile& in, PoiTable& table, const ConverterSettings& settings, Reporter& reporter);

// Writes the whole table to out.path(): longitude and latitude with names and
// comments, or, when settings.AscCoordMode is set, grid references with names only.
void WriteTomTomAscii(const PoiTable& table, OutputFile& out, const ConverterSettings& settings, Reporter& reporter);

// Grid mode writes a reference only where it reads back near the entry: far from
// Great Britain the projection's series break down and can put a position
// thousands of kilometres away inside the lettered squares.
//
// Whether the grid reference of a WGS84 position reads back within 10 metres.
bool GridReferenceReadsBack(double latitude, double longitude);

// Whether the writer writes the entries' comments: only with longitude and
// latitude (settings.AscCoordMode false); a grid record holds a name alone.
bool AsciiWritesComments(const ConverterSettings& settings);
// The box around the British Isles (latitude 46 to 63, longitude -11 to 6) in
// which every reference reads back, so that the writer need not check it there.
bool InsideGridReach(double latitude, double longitude);

}  // namespace wms
