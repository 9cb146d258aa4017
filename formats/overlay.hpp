#pragma once
// TomTom overlay (.ov2): a headerless sequence of little-endian byte records.
// POIs are type 2 (and type 3) records; types 0 and 1 are skipped when reading.

#include "formats/format_signatures.hpp"

namespace wms {

// Appends the POIs of the file named by in.path() to the table.
void ReadOverlay(InputFile& in, PoiTable& table, const ConverterSettings& settings, Reporter& reporter);

// Writes every table entry as a type 2 record to the file named by
// out.path(), in table order, or grouped by position under nested index
// (type 1) records when settings.OverlayIndex is set.
void WriteOverlay(const PoiTable& table, OutputFile& out, const ConverterSettings& settings, Reporter& reporter);

// Places a copy of default_symbol.bmp from ProgramFolder beside the overlay
// named by out.path(), under the overlay's name with the extension bmp (an
// existing bitmap of that name is never replaced). A copy that cannot be made is
// an output failure: the overlay itself stays written.
void PlaceSymbolBitmap(const OutputFile& out, Reporter& reporter);

}  // namespace wms
