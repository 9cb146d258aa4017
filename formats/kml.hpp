#pragma once
// KML 2.2 (.kml), the placemark format of map and globe programs.
//
// Every Placemark that holds a Point becomes an entry, wherever it stands
// (inside Documents and Folders, the Point also inside a MultiGeometry, one
// entry per Point): its name, its description with the HTML markup removed as
// the comment, and the Point's coordinates (longitude,latitude[,altitude]).
// Placemarks with only lines or areas are counted and left out. The writer
// writes one Document with one Placemark and Point per entry.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/format_signatures.hpp"

namespace wms {

void ReadKml(InputFile& in, PoiTable& table, const ConverterSettings& settings, Reporter& reporter);
void WriteKml(const PoiTable& table, OutputFile& out, const ConverterSettings& settings, Reporter& reporter);

// For KMZ, whose archive holds KML documents: reads one as ReadKml does, and
// gathers the targets (href) of its network links into links.
void ReadKmlDocument(InputFile& in, PoiTable& table, const ConverterSettings& settings, Reporter& reporter,
                     std::vector<std::string>& links);
// The document WriteKml writes, line by line (without line ends); the caller
// has checked the positions (TablePositionsWritable).
void WriteKmlLines(const PoiTable& table, const ConverterSettings& settings, Reporter& reporter,
                   const std::function<void(std::string_view)>& writeLine);

}  // namespace wms
