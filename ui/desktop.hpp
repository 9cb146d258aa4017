#pragma once
// The desktop program's run: one Session for the window's life, the Reporter
// that shows its failures in message boxes and its progress log in the
// window, and the File commands with their file dialogs.

#include "core/reporter.hpp"
#include "driver/session.hpp"

namespace wms {

// Failures as message boxes (OK only, with their icon and title); the progress
// log drawn in the window's client area, one tenth of its height a line.
class DesktopReporter final : public Reporter {
protected:
    void showFailure(const Failure& failure) override;
    void showLogLine(std::string_view line, bool scrolled) override;
    void logEmptied() override;
};

// Clears the client area and draws every line of the log.
void DrawMessageLog(const MessageLogType& log);

class Desktop {
public:
    Desktop() : session(reporter) {}
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // The File commands as the menu runs them. Open shows the Open File
    // selector and, on OK, opens the chosen file (the table and the progress
    // log are emptied only once a file a reader takes has been chosen; a
    // cancelled dialog keeps both). Append reads the chosen file on top of what
    // is held. Save asks for the output (after an input file has been chosen)
    // and saves the table to it.
    void OpenCommand();
    void AppendCommand();
    void SaveCommand();

    DesktopReporter reporter;
    Session session;
    // Set by Exit, by a close request and by a failure after which the run must
    // not go on; never set back. The event loop ends the program when it finds it set.
    bool QuitRequested = false;

private:
    bool chooseInput(std::string& path);
    void afterCommand();
};

}  // namespace wms
