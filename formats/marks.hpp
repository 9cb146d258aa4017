#pragma once
// Maptech marks (.mxf): one mark per text line, latitude first, then longitude,
// name, short name, comment, colour and symbol code.

namespace wms {

// Appends the marks of the file named by InputFileName to the table. A malformed
// line is reported as a data error and ends the reading.
void ReadMarks();

// Writes entries 1 to PoiCount to the file named by OutputFileName. An entry
// without a short name gets the Maptech prefix and its table position, and keeps
// it in the table. Every line carries the symbol code chosen in MaptechOptions.
void WriteMarks();

}  // namespace wms
