#include "ui/program.hpp"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/clock.hpp"
#include "core/paths.hpp"
#include "core/state.hpp"
#include "core/trace.hpp"
#include "resources/resource_ids.hpp"
#include "ui/commands.hpp"
#include "ui/desktop.hpp"
#include "toolkit/dialogs/dialogs.hpp"

namespace wms {

namespace {

// Status bar part 1 ends a third of the way across; part 2 takes all but the
// last fifth, which shows the text encoding.
constexpr int kStatusPartOneEdge = 3333;
constexpr int kStatusPartTwoEdge = 8000;
constexpr int kToEnd = -1;

MainWindowSpec MainWindow() {
    MainWindowSpec spec;
    // The user may resize the window; the log's lines spread over whatever height it has.
    spec.style = kStyleSysMenu | kStyleMinButton | kStyleMaxButton;
    spec.x = -1;  // centred on the screen
    spec.y = -1;
    spec.width = 512;  // the client area; the status bar is added below it
    spec.height = 256;
    spec.menuId = ids::kMainMenu;
    spec.title = std::string(kProgramTitle);
    return spec;
}

bool SymbolFileExists() {
    const std::string path = ProgramFolder.str() + "default_symbol.bmp";
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

}  // namespace

void RunEventLoop(Desktop& desktop) {
    while (!desktop.QuitRequested) {
        int type = kEventNone;
        int commandId = 0;
        NextEvent(type, commandId);
        switch (type) {
            case kEventCommand:
                DispatchCommand(desktop, commandId);
                break;
            case kEventRepaint:
            case kEventResize:
                DrawMessageLog(desktop.session.messageLog());
                break;
            case kEventCloseRequest:
                desktop.RequestQuit();
                break;
            case kEventFilesDropped: {
                const DroppedFiles drop = TakeDroppedFiles();
                desktop.OpenPaths(drop.paths, drop.append);
                break;
            }
            default:
                break;
        }
    }
}

int RunProgram() {
    Desktop desktop;
    return RunProgram(desktop);
}

int RunProgram(Desktop& desktop) {
    ProgramFolder = FolderOfPath(CommandArgument(0));
    if ((TraceFlags & 1) != 0) OpenTraceLog();  // writes the folder as its first line

    if (!SymbolFileExists()) {
        ShowMessageBox(kButtonsOk, kIconInformation, 1, kFileMissingText, "File missing");
        CloseTraceLog();
        return 0;
    }

    ConverterSettings& settings = desktop.session.settings();
    StartToolkit();
    TraceLog("Window initialised");
    OpenMainWindow(MainWindow());
    TraceLog("Window opened");
    SetStatusBarParts({kStatusPartOneEdge, kStatusPartTwoEdge, kToEnd});
    SetStatusText(1, kStatusLongLat);
    SetStatusText(2, GarminStatusLine(settings.GarminOptions));
    LoadToolbar(ids::kMainToolbar);
    TraceLog("Toolbar set up");
    SetMenuCheck(ids::kCommandLongLat, true);
    SetMenuCheck(ids::kCommandOsgb, false);
    ShowTextEncoding(settings.TextCodePage);
    desktop.ShowState();
    SetMenuList(ids::kRecentFilesList, desktop.RecentFiles());
    const std::tm now = LocalNow();
    settings.GarminOptions.date = DateText(now);
    settings.GarminOptions.time = TimeText(now);

    // Files named on the command line: the first opened, the rest appended.
    std::vector<std::string> files;
    for (int n = 1; !CommandArgument(n).empty(); ++n) files.push_back(CommandArgument(n));
    desktop.OpenPaths(files, false);

    RunEventLoop(desktop);

    CloseMainWindow();
    TraceLog("Window closed");
    CloseTraceLog();
    return 0;
}

}  // namespace wms
