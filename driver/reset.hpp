#pragma once
// The one reset of the whole program's state.

namespace wms {

// Restores every piece of global state to the value a fresh process has: the POI
// table, the settings, the program-wide flags and file names, the progress log
// and its listener, the trace, the clock (no test moment), the recorded failure,
// and the coordinate slots. Every entry point calls it first: both
// programs' main routines, each test, the fuzz harness and the benchmarks.
//
// What a main routine installs around the run (the toolkit backend, the
// resources, the command-line arguments) is left as it is, and the input being
// read belongs to the reader's InputFile and ends with it.
void ResetProgramState();

}  // namespace wms
