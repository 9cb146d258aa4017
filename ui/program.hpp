#pragma once
// The desktop program's main routine: start-up, the event loop and the end of
// the run, written against the toolkit operations only.

#include <string_view>

namespace wms {

class Desktop;

// The text of the box shown when default_symbol.bmp is not beside the program.
inline constexpr std::string_view kFileMissingText =
    "Copy the TomTom Navigator default symbol file\r"
    "default_symbol.bmp into the same folder as the\r"
    "program Waymarkshift and restart.";

// Starts the program with the installed toolkit backend and resources, runs
// its commands until one of them (or the window's close request) ends the run,
// and closes the window. Returns the exit status, which is 0 in every case.
int RunProgram();
// The same on a desktop run made by the caller (a test that looks at it afterwards).
int RunProgram(Desktop& desktop);

// The event loop alone: takes events until the desktop's QuitRequested is set.
void RunEventLoop(Desktop& desktop);

}  // namespace wms
