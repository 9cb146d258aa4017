#pragma once
// What every reader and writer takes: the input or output file, the run's table,
// its settings and its Reporter. A reader appends the entries it reads to the
// table; a writer never changes the table (const): the option values it fills
// into unset fields, and the code-page conversion, happen on its own copy of
// each record.

#include "core/file_io.hpp"
#include "core/reporter.hpp"
#include "core/state.hpp"

namespace wms {

using ReaderFunction = void (*)(InputFile& in, PoiTable& table, const ConverterSettings& settings,
                                Reporter& reporter);
using WriterFunction = void (*)(const PoiTable& table, OutputFile& out, const ConverterSettings& settings,
                                Reporter& reporter);

}  // namespace wms
