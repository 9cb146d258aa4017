#pragma once
// AutoRoute (.csv) and AutoRoute Continental (.tab): longitude, latitude, name and
// comment of every entry, written only.

#include <string>

#include "formats/format_signatures.hpp"

namespace wms {

void WriteAutoRouteCsv(const PoiTable& table, OutputFile& out, const ConverterSettings& settings, Reporter& reporter);
void WriteAutoRouteTab(const PoiTable& table, OutputFile& out, const ConverterSettings& settings, Reporter& reporter);

// The 10-character number form with its point turned into a comma and moved to
// the left: 51.5 gives "51,50000  ".
std::string FormatDecimalComma(double value);

}  // namespace wms
