#include "core/trace.hpp"

#include <cstdio>
#include <string>

#include "core/state.hpp"

namespace wms {

namespace {
std::FILE* g_trace = nullptr;
}

bool TraceOn() { return (TraceFlags & 1) != 0 && g_trace != nullptr; }

bool TraceLogIsOpen() { return g_trace != nullptr; }

bool OpenTraceLog() {
    CloseTraceLog();
    if ((TraceFlags & 1) == 0) return false;
    const std::string path = ProgramFolder.str() + "debug.txt";
    g_trace = std::fopen(path.c_str(), "wb");
    if (g_trace == nullptr) return false;
    TraceLog(ProgramFolder.trimmed());
    return true;
}

void CloseTraceLog() {
    if (g_trace != nullptr) std::fclose(g_trace);
    g_trace = nullptr;
}

void TraceLog(std::string_view text) {
    if (!TraceOn()) return;
    std::string line = " ";
    line.append(text);
    line.append("\r\n");
    std::fwrite(line.data(), 1, line.size(), g_trace);
    std::fflush(g_trace);
}

}  // namespace wms
