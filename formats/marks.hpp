#pragma once
// Maptech marks (.mxf): one mark per text line, latitude first, then longitude,
// name, short name, comment, colour and symbol code.

#include "formats/format_signatures.hpp"

namespace wms {

// Appends the marks of the file named by in.path() to the table. A malformed
// line is reported as a data error and ends the reading.
void ReadMarks(InputFile& in, PoiTable& table, const ConverterSettings& settings, Reporter& reporter);

// Writes entries 1 to table.PoiCount() to the file named by out.path(). An entry
// without a short name gets the Maptech prefix and its table position, and keeps
// it in the table. Every line carries the symbol code chosen in settings.MaptechOptions.
void WriteMarks(const PoiTable& table, OutputFile& out, const ConverterSettings& settings, Reporter& reporter);

}  // namespace wms
