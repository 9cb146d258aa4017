#pragma once
// KML 2.2 (.kml), the placemark format of map and globe programs.
//
// Every Placemark that holds a Point becomes an entry, wherever it stands
// (inside Documents and Folders, the Point also inside a MultiGeometry, one
// entry per Point): its name, its description with the HTML markup removed as
// the comment, and the Point's coordinates (longitude,latitude[,altitude]).
// Placemarks with only lines or areas are counted and left out. The writer
// writes one Document with one Placemark and Point per entry.

#include "formats/format_signatures.hpp"

namespace wms {

void ReadKml(InputFile& in, PoiTable& table, const ConverterSettings& settings, Reporter& reporter);
void WriteKml(const PoiTable& table, OutputFile& out, const ConverterSettings& settings, Reporter& reporter);

}  // namespace wms
