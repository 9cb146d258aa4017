#pragma once
// KMZ (.kmz): a zip archive of KML documents. Reading takes the archive's root
// document (doc.kml first, else the first .kml at the top of the archive, else
// the first anywhere) and the documents inside the archive its network links
// name, each once. The archive is read in memory: its member names are only
// compared with the names asked for, never made paths on disk, and an archive
// that unpacks beyond the limits of formats/zip_archive.hpp is refused.
// The icons of the styles that give entries their symbols are kept with the
// symbols (PoiTable::symbolIcon) when the archive holds them.
// Writing gives an archive whose first and only document is doc.kml, as the KML
// writer writes it, followed by one member in files/ for each symbol that has
// a picture, its Style pointing there.

#include "formats/format_signatures.hpp"

namespace wms {

void ReadKmz(InputFile& in, PoiTable& table, const ConverterSettings& settings, Reporter& reporter);
void WriteKmz(const PoiTable& table, OutputFile& out, const ConverterSettings& settings, Reporter& reporter);

}  // namespace wms
