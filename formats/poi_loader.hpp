#pragma once
// POI-Loader CSV: the headerless form of speed-camera and fuel-station lists,
// one line per entry: longitude,latitude,"name","comment", in the run's code
// page. Written when chosen by name (--output-format poi-loader): the .csv
// extension alone writes the AutoRoute form. Read by the CSV reader
// (formats/csv_columns.hpp), which takes a file whose first record starts with
// a longitude and a latitude as this form.

#include "formats/format_signatures.hpp"

namespace wms {

void WritePoiLoaderCsv(const PoiTable& table, OutputFile& out, const ConverterSettings& settings, Reporter& reporter);

}  // namespace wms
