#include "ui/commands.hpp"

#include "driver/driver.hpp"
#include "core/fixed_text.hpp"
#include "core/number_format.hpp"
#include "core/state.hpp"
#include "core/trace.hpp"
#include "resources/resource_ids.hpp"
#include "ui/options.hpp"
#include "toolkit/toolkit.hpp"

namespace wms {

namespace {

// Status lines are built in a 256-character buffer and shown trimmed.
std::string StatusText(const std::string& line) { return std::string(FixedText<256>(line).trimmed()); }

void SetAsciiMode(bool grid) {
    AscCoordMode = grid;
    SetStatusText(1, grid ? kStatusOsgb : kStatusLongLat);
    SetMenuCheck(ids::kCommandLongLat, !grid);
    SetMenuCheck(ids::kCommandOsgb, grid);
}

void ExitCommand() {
    TraceLog("File exit");
    ShowHelp("");  // closes a help window the program opened
    QuitRequested = true;
}

void ShowAboutBox() {
    TraceLog("Help about");
    LoadDialog(ids::kAboutDialog);
    SetFieldText(ids::kAboutText, AboutText());
    ShowModalDialog();
    UnloadDialog();
}

}  // namespace

std::string GarminStatusLine() {
    return StatusText(" Garmin Prefix: " + GarminOptions.prefix.str() + ", Alt:" + FormatWhole(GarminOptions.altitude, 5) +
                      ", Proximity:" + FormatFixed(GarminOptions.proximity, 7, 1) +
                      ", Symbol:" + FormatWhole(GarminOptions.symbol, 3));
}

std::string MaptechStatusLine() {
    return StatusText(" Maptech Waypoint symbol: " + FormatWhole(MaptechSymbolCode(MaptechOptions.symbolIndex), 3) +
                      ", Short name prefix: " + MaptechOptions.prefix.str());
}

std::string AboutText() {
    return "Waymarkshift\rVersion 1.00 22/6/2003\r-\rPOI conversion utility.\r-\rBy the Waymarkshift team";
}

void DispatchCommand(int commandId) {
    TraceLog("Process menu");
    switch (commandId) {
        case ids::kCommandOpen:
            OpenCommand();
            break;
        case ids::kCommandAppend:
            AppendCommand();
            break;
        case ids::kCommandSave:
            SaveCommand();
            break;
        case ids::kCommandExit:
        case ids::kCommandExitButton:
            ExitCommand();
            break;
        case ids::kCommandMaptech:
            TraceLog("Maptech Options");
            Maptech_options();
            SetStatusText(2, MaptechStatusLine());
            break;
        case ids::kCommandGarmin:
            TraceLog("Garmin Options");
            Options();
            SetStatusText(2, GarminStatusLine());
            break;
        case ids::kCommandLongLat:
            SetAsciiMode(false);
            break;
        case ids::kCommandOsgb:
            SetAsciiMode(true);
            break;
        case ids::kCommandHelp:
            TraceLog("Help");
            ShowHelp(ProgramFolder.str() + "Waymarkshift.hlp");
            break;
        case ids::kCommandAbout:
            ShowAboutBox();
            break;
        default:
            break;
    }
    TraceLog("Exit Process menu");
}

}  // namespace wms
