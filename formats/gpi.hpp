#pragma once
// Garmin custom POI files (.gpi), through the codec of formats/gpi_codec.hpp.
//
// Reading: every POI becomes an entry with its position, name and proximity
// (of a proximity alert) and its bitmap's id as the symbol. What the table has
// no field for is kept in the comment, after the POI's own comment, parts
// parted by "; ": its description, address, contact fields, the speed of an
// alert ("Speed: 13.89 m/s", left out when the name's "@NN" suffix says it
// already) and last its category ("Category: Fuel").
//
// Writing: one POI per entry, in one group, with the category of the entry (a
// comment ending in "Category: NAME" gives NAME, the rest of the comment is
// written as the comment) or else the run's .gpi category, default the output
// file's name; the .gpi options add alerts and icons. Texts are written in the
// run's code page, which must be one a POI file can name (Windows-1250 to
// Windows-1258, or UTF-8).

#include <string>
#include <string_view>

#include "formats/format_signatures.hpp"

namespace wms {

void ReadGpi(InputFile& in, PoiTable& table, const ConverterSettings& settings, Reporter& reporter);
void WriteGpi(const PoiTable& table, OutputFile& out, const ConverterSettings& settings, Reporter& reporter);

// The category a comment names as the reader writes it there, and the comment
// without it: "Old mill; Category: Sights" gives "Sights" and "Old mill".
// A comment that names none gives an empty category and itself.
struct CategoryAndComment {
    std::string category;
    std::string comment;
};
CategoryAndComment CategoryOfComment(std::string_view comment);

}  // namespace wms
