#include "ui/desktop.hpp"

#include "core/paths.hpp"
#include "core/trace.hpp"
#include "formats/format_table.hpp"
#include "toolkit/dialogs/dialogs.hpp"

namespace wms {

namespace {

// Line k stands one tenth of the window's height below line k - 1, with a small left margin.
constexpr int kLineX = 100;
constexpr int kLineSpacing = 1000;

void DrawLine(const MessageLogType& log, int k) { DrawTextAt(kLineX, kLineSpacing * k, log.lines[k - 1].trimmed()); }

}  // namespace

void DrawMessageLog(const MessageLogType& log) {
    ClearTextArea();
    for (int k = 1; k <= log.count; ++k) DrawLine(log, k);
}

void DesktopReporter::showFailure(const Failure& failure) {
    ShowMessageBoxFrom(failure.place, kButtonsOk, failure.icon, 1, failure.text, failure.title);
}

void DesktopReporter::showLogLine(std::string_view, bool scrolled) {
    const MessageLogType* log = messageLog();
    if (log == nullptr) return;
    if (scrolled) {
        DrawMessageLog(*log);
    } else {
        DrawLine(*log, log->count);
    }
}

void DesktopReporter::logEmptied() { ClearTextArea(); }

// Shows the Open File selector, starting from the input chosen last; true when
// it ended with OK and path names the chosen file.
bool Desktop::chooseInput(std::string& path) {
    TraceLog("Subroutine Open");
    path = session.InputFileName().str();
    SelectFile(OpenFilterText(), FileDialogMode::Open, path, "Open File");
    return LastDialogResult() == 1;
}

// A failure after which the run must not go on ends the program once the
// command returns.
void Desktop::afterCommand() {
    if (reporter.stopRequested()) QuitRequested = true;
}

void Desktop::OpenCommand() {
    TraceLog("File open");
    std::string path;
    if (!chooseInput(path)) return;
    session.open(path);
    afterCommand();
}

void Desktop::AppendCommand() {
    TraceLog("File Append");
    std::string path;
    if (!chooseInput(path)) return;
    session.append(path);
    afterCommand();
}

void Desktop::SaveCommand() {
    TraceLog("File save");
    TraceLog("Subroutine Save");
    if (session.InputFileName().isBlank()) {
        ShowMessageBox(kButtonsOk, kIconInformation, 1, "No input file selected", "TomTom Log File");
        return;
    }
    std::string path = FolderOfPath(session.InputFileName().trimmed()).str();
    SelectFile(SaveFilterText(), FileDialogMode::Save, path, "Save File");
    if (LastDialogResult() == 1) {
        session.save(path);
        afterCommand();
    }
    TraceLog("Exit from Subroutine Save");
}

}  // namespace wms
