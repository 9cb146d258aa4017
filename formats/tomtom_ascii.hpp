#pragma once
// TomTom ASCII (.asc): one POI per text line, its position either as a longitude
// and a latitude in degrees (WGS84) or as an Ordnance Survey National Grid
// reference (OSGB36), then a name and an optional comment:
//
//     -0.12462,  51.50073, "Big Ben", "Westminster"
//   TQ 30268 79643,"Big Ben"
//
// Lines whose first non-blank character is ";" are comments.

namespace wms {

// Appends the POIs of the file named by InputFileName to the table. Reports a
// malformed line and sets QuitRequested; stops reading at most errors (a name
// missing or a value out of range lets it go on).
void ReadTomTomAscii();

// Writes the whole table to OutputFileName: longitude and latitude with names and
// comments, or, when AscCoordMode is set, grid references with names only.
void WriteTomTomAscii();

}  // namespace wms
