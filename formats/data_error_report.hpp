#pragma once
// The one report of a malformed input record, used by the text readers.

#include <string_view>

namespace wms {

// Report modes: what the hint line says.
enum DataErrorMode : int {
    kRangeError = 1,   // the hint is the valid range, shown as it is
    kFormatError = 2,  // shown as "Correct format is: " and the hint
    kReadingError = 3, // (and any other value) shown as "Reading: " and the hint
};

// Shows the message, the record and the hint in a "Data Error" box (OK only,
// exclamation icon) and sets QuitRequested: the program ends once the command
// that was reading returns. Trailing blanks of the texts are dropped.
void DataErrorReport(int mode, std::string_view message, std::string_view hint, std::string_view record);

}  // namespace wms
