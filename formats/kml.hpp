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
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/state.hpp"
#include "formats/format_signatures.hpp"

namespace wms {

void ReadKml(InputFile& in, PoiTable& table, const ConverterSettings& settings, Reporter& reporter);
void WriteKml(const PoiTable& table, OutputFile& out, const ConverterSettings& settings, Reporter& reporter);

// The text with its percent escapes ("%20") made the bytes they spell; a '%'
// not followed by two hexadecimal digits stays.
std::string PercentDecoded(std::string_view text);

// What a KML document inside a KMZ archive points at: the targets (href) of
// its network links, and the address of each style icon that gave entries
// their symbol, once each, with that symbol.
struct KmlDocumentLinks {
    std::vector<std::string> documents;
    std::vector<std::pair<std::string, SharedText>> icons;
};

// For KMZ, whose archive holds KML documents: reads one as ReadKml does, and
// gathers what it points at into links.
void ReadKmlDocument(InputFile& in, PoiTable& table, const ConverterSettings& settings, Reporter& reporter,
                     KmlDocumentLinks& links);
// The document WriteKml writes, line by line (without line ends); the caller
// has checked the positions (TablePositionsWritable). iconHrefs, when given,
// holds the icon address of the symbols (by shared-text number) whose style
// points elsewhere than at the symbol's name (KMZ's pictures in the archive).
void WriteKmlLines(const PoiTable& table, const ConverterSettings& settings, Reporter& reporter,
                   const std::function<void(std::string_view)>& writeLine,
                   const std::unordered_map<std::uint32_t, std::string>* iconHrefs = nullptr);

}  // namespace wms
