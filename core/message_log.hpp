#pragma once
// The progress lines shown in the main window's client area: up to nine lines of
// at most 128 characters; a tenth line scrolls the oldest out.

#include <functional>
#include <string_view>

#include "core/fixed_text.hpp"

namespace wms {

inline constexpr int kMessageLogCapacity = 9;

struct MessageLogType {
    FixedText<128> lines[kMessageLogCapacity];
    int count = 0;
};
extern MessageLogType MessageLog;

// Adds a line and draws it; the tenth line scrolls the log up by one.
void AppendToMessageLog(std::string_view text);
// Clears the client area and draws every held line again.
void RedrawMessageLog();
// Clears the client area and forgets every line (the Open command).
void EmptyMessageLog();

// The command-line converter prints each appended line as it comes; the listener
// receives every line as appended, trimmed. Pass an empty function to stop.
void SetMessageLogListener(std::function<void(std::string_view)> listener);
bool HasMessageLogListener();

// Forgets every line without drawing (ResetProgramState).
void ResetMessageLog();

}  // namespace wms
