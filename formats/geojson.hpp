/*
 * Declares the GeoJSON reader, which takes a table it may change, and the writer, which takes it
 * const.
 */
#pragma once

#include "formats/format_signatures.hpp"

namespace wms {

void ReadGeoJson(InputFile& in, PoiTable& table, const ConverterSettings& settings, Reporter& reporter);
void WriteGeoJson(const PoiTable& table, OutputFile& out, const ConverterSettings& settings, Reporter& reporter);

}  // namespace wms
