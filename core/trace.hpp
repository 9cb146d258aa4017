#pragma once
// The trace: when bit 0 of TraceFlags is set, start-up opens debug.txt in the
// program's folder and the traced routines write one line each to it.

#include <string_view>

namespace wms {

// Opens debug.txt in ProgramFolder (replacing it) and writes the folder as its
// first line. Returns false when the file cannot be created; tracing then stays off.
bool OpenTraceLog();
void CloseTraceLog();
// Writes one line (a blank, then the text) when tracing is on; otherwise nothing.
void TraceLog(std::string_view text);
bool TraceOn();
// Whether debug.txt is open (whatever TraceFlags says now).
bool TraceLogIsOpen();

}  // namespace wms
