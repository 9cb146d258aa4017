#pragma once
// MapSource text (.txt): a tab-separated export of waypoints, positions as a
// hemisphere letter and decimal degrees, degrees and minutes, or degrees, minutes
// and seconds, as the file's grid line says. Read only.

#include <string_view>

#include "formats/waypoints.hpp"

#include "formats/format_signatures.hpp"

namespace wms {

// Appends the waypoints of in.path() to the table.
void ReadMapSourceText(InputFile& in, PoiTable& table, const ConverterSettings& settings, Reporter& reporter);

// Takes the tab-delimited field at the 1-based position (blanks are ordinary
// characters) and moves the position past the tab that ends it.
void NextTabField(std::string_view line, int& position, WordText& field);

}  // namespace wms
