/*
 * Stands in for a window by answering toolkit calls from a queue of paths and an output stream.
 * Both kinds of message box go through print, which also counts them.
 */
#include "toolkit/console_backend.hpp"

#include <ostream>

namespace wms {

ConsoleBackend::ConsoleBackend(std::ostream& errors) : errors_(errors) {}

void ConsoleBackend::NextEvent(int& type, int& commandId) {
    // There is no window to take events from: ask to close at once.
    type = kEventCloseRequest;
    commandId = 0;
}

void ConsoleBackend::ShowMessageBox(int, int, int, std::string_view text, std::string_view title) {
    print({}, text, title);
}

void ConsoleBackend::ShowMessageBoxFrom(std::string_view source, int, int, int, std::string_view text,
                                        std::string_view title) {
    print(source, text, title);
}

void ConsoleBackend::print(std::string_view source, std::string_view text, std::string_view title) {
    ++messageBoxCount_;
    std::string shown(text);
    // Box texts break lines with a carriage return, so "A\rB" prints as two lines.
    for (char& c : shown) {
        if (c == '\r') c = '\n';
    }
    if (!source.empty()) errors_ << source << ": ";
    errors_ << title << ": " << shown << '\n';
    errors_.flush();
}

void ConsoleBackend::SelectFile(std::string_view, FileDialogMode, std::string& path, std::string_view) {
    // With no path left, path keeps its value and only the result of 0 tells the caller that
    // nothing was chosen.
    if (paths_.empty()) {
        lastDialogResult_ = 0;
        return;
    }
    path = paths_.front();
    paths_.pop_front();
    lastDialogResult_ = 1;
}

}  // namespace wms
