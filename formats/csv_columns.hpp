#pragma once
// CSV with a header line (.csv, read only: writing .csv stays the AutoRoute form).
//
// The header names the columns; the longitude, latitude, name and comment
// columns are found by their names, letter case and blanks ignored (longitude,
// lon, lng, long or x; latitude, lat or y; name or title; comment, description,
// desc or information), so the AutoRoute files we write read back. The separator
// (comma, semicolon or tab) is the one the header line uses most. Values follow
// RFC 4180 quoting, with some leniency for hand-made files: blanks around a
// quoted value are ignored, and a quote inside a quoted value that is not
// doubled is kept as a character; a line break inside quotes is read as a blank.
// Lines end with LF, CR LF or a CR alone. Numbers may have a decimal comma (51,5
// in a semicolon file). A record with more values than the header has columns is
// a data error (a value holding the separator unquoted would move the others); a
// record with no position is left out and counted. A file that is not UTF-8
// throughout is read in the code page, and logged when it also holds UTF-8
// characters. The file is read once, so a pipe or a FIFO reads as a file does.

#include "formats/format_signatures.hpp"

namespace wms {

void ReadCsvColumns(InputFile& in, PoiTable& table, const ConverterSettings& settings, Reporter& reporter);

}  // namespace wms
