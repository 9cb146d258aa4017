#pragma once
// waymarkshift-convert: the conversion engine run from the command line.

#include <iosfwd>

namespace wms {

// Exit statuses of the converter.
enum ConvertStatus : int {
    kConvertDone = 0,
    kConvertDataError = 1,   // a data error, the storage limit, or a value the output cannot hold; nothing saved
    kConvertUsageError = 2,  // bad options or arguments; nothing read or written
    kConvertFileError = 3,   // an input could not be read or the output could not be written
    kConvertAltered = 4,     // saved, but a text was cut or changed or points were left out (the log says)
};

// Runs the converter with the given arguments (argv[0] is the program), writing
// the progress log to out and messages to err. Returns the exit status.
int RunConvert(int argc, char** argv, std::ostream& out, std::ostream& err);

}  // namespace wms
