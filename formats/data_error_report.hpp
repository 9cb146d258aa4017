#pragma once
// The one report of a malformed input record, used by the text readers.

#include <string_view>

#include "core/failure.hpp"

namespace wms {

// Shows the message, the record and the hint in a "Data Error" box (OK only,
// exclamation icon) and sets reporter.stopRequested(): the program ends once the command
// that was reading returns. Trailing blanks of the texts are dropped. The mode
// says what the hint line is.
void DataErrorReport(Reporter& reporter, DataErrorMode mode, std::string_view message, std::string_view hint, std::string_view record);

}  // namespace wms
