#include "core/message_log.hpp"

#include "toolkit/toolkit.hpp"

namespace wms {

MessageLogType MessageLog;

namespace {

std::function<void(std::string_view)> g_listener;

// Line k stands one tenth of the window's height below line k - 1, with a small left margin.
constexpr int kLineX = 100;
constexpr int kLineSpacing = 1000;

void DrawLine(int k) { DrawTextAt(kLineX, kLineSpacing * k, MessageLog.lines[k - 1].trimmed()); }

}  // namespace

void AppendToMessageLog(std::string_view text) {
    ++MessageLog.count;
    if (MessageLog.count <= kMessageLogCapacity) {
        MessageLog.lines[MessageLog.count - 1] = text;
        DrawLine(MessageLog.count);
    } else {
        for (int k = 1; k < kMessageLogCapacity; ++k) MessageLog.lines[k - 1] = MessageLog.lines[k];
        MessageLog.lines[kMessageLogCapacity - 1] = text;
        MessageLog.count = kMessageLogCapacity;
        RedrawMessageLog();
    }
    if (g_listener) g_listener(FixedText<128>(text).trimmed());
}

void RedrawMessageLog() {
    ClearTextArea();
    for (int k = 1; k <= MessageLog.count; ++k) DrawLine(k);
}

void EmptyMessageLog() {
    ClearTextArea();
    MessageLog.count = 0;
}

void SetMessageLogListener(std::function<void(std::string_view)> listener) { g_listener = std::move(listener); }

bool HasMessageLogListener() { return static_cast<bool>(g_listener); }

void ResetMessageLog() {
    for (auto& line : MessageLog.lines) line.clear();
    MessageLog.count = 0;
}

}  // namespace wms
