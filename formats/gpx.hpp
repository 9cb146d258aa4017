#pragma once
// GPX (.gpx), the GPS exchange format: version 1.1, and 1.0 on reading.
//
// Every waypoint (wpt) becomes an entry: lat and lon, name, desc (or cmt when
// there is no desc) as the comment, ele as the altitude, time as the date and
// time (UTC). Route and track points are not POIs: they are counted and left out,
// as are waypoints with neither lat nor lon. What the table holds only in part is
// counted and logged: an ele with decimals (whole metres are held), a time with
// a fraction of a second, a time outside the years 1980 to 2079 (the table's
// two-digit years), which is left out. A date or time that does not exist is a
// data error.
// The writer writes one wpt per entry, in the element order of the GPX 1.1
// schema, with only the fields the entry holds.

#include "formats/format_signatures.hpp"

namespace wms {

void ReadGpx(InputFile& in, PoiTable& table, const ConverterSettings& settings, Reporter& reporter);
void WriteGpx(const PoiTable& table, OutputFile& out, const ConverterSettings& settings, Reporter& reporter);

}  // namespace wms
