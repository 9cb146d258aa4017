#pragma once
// Pocket Streets pushpins (.psp): a 32-byte header with the pin count, then the
// pins, each a position in radians, a name and up to two further texts of 16-bit
// characters. Read only.

#include "formats/format_signatures.hpp"

namespace wms {

// Appends one entry per pin of the file named by in.path() to the table.
void ReadPushpins(InputFile& in, PoiTable& table, const ConverterSettings& settings, Reporter& reporter);

}  // namespace wms
