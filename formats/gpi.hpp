#pragma once
// Garmin custom POI files (.gpi), through the codec of formats/gpi_codec.hpp.
//
// Reading: every POI becomes an entry with its position, name, category and
// proximity (of a proximity alert) and its bitmap's id as the symbol. What the
// table has no field for is kept in the comment, after the POI's own comment,
// parts parted by "; ": its description, address, contact fields and the speed
// of an alert ("Speed: 13.89 m/s", left out when the name's "@NN" suffix says
// it already).
//
// Writing: one POI per entry, in one group, with the category of the entry or
// else the run's .gpi category, default the output file's name; the .gpi
// options add alerts and icons. Texts are written in the
// run's code page, which must be one a POI file can name (Windows-1250 to
// Windows-1258, or UTF-8).

#include <string>
#include <string_view>

#include "formats/format_signatures.hpp"

namespace wms {

void ReadGpi(InputFile& in, PoiTable& table, const ConverterSettings& settings, Reporter& reporter);
void WriteGpi(const PoiTable& table, OutputFile& out, const ConverterSettings& settings, Reporter& reporter);

}  // namespace wms
