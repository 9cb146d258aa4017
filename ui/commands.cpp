#include "ui/commands.hpp"

#include "core/fixed_text.hpp"
#include "core/number_format.hpp"
#include "core/state.hpp"
#include "core/trace.hpp"
#include "resources/resource_ids.hpp"
#include "ui/desktop.hpp"
#include "ui/options.hpp"
#include "toolkit/dialogs/dialogs.hpp"

namespace wms {

namespace {

// Status lines are built in a 256-character buffer and shown trimmed.
std::string StatusText(const std::string& line) { return std::string(FixedText<256>(line).trimmed()); }

void SetAsciiMode(Desktop& desktop, bool grid) {
    desktop.session.settings().AscCoordMode = grid;
    SetStatusText(1, grid ? kStatusOsgb : kStatusLongLat);
    SetMenuCheck(ids::kCommandLongLat, !grid);
    SetMenuCheck(ids::kCommandOsgb, grid);
}

// The code page of Options > Text encoding: the one that Open, Append and Save
// read and write the 8-bit formats' texts in, checked in the menu and shown in
// the status bar.
void SetCodePage(Desktop& desktop, std::size_t choice) {
    if (choice >= ids::kCodePageChoices.size()) return;
    desktop.session.settings().TextCodePage = std::string(ids::kCodePageChoices[choice]);
    ShowTextEncoding(ids::kCodePageChoices[choice]);
}

void ExitCommand(Desktop& desktop) {
    TraceLog("File exit");
    desktop.RequestQuit();
    if (desktop.QuitRequested) ShowHelp("");  // closes a help window the program opened
}

void ShowAboutBox() {
    TraceLog("Help about");
    LoadDialog(ids::kAboutDialog);
    SetFieldText(ids::kAboutText, AboutText());
    ShowModalDialog();
    UnloadDialog();
}

}  // namespace

std::string EncodingStatusLine(std::string_view codePage) { return " " + std::string(codePage); }

void ShowTextEncoding(std::string_view codePage) {
    for (std::size_t i = 0; i < ids::kCodePageChoices.size(); ++i) {
        SetMenuCheck(ids::kCommandCodePage + static_cast<int>(i), ids::kCodePageChoices[i] == codePage);
    }
    SetStatusText(3, EncodingStatusLine(codePage));
}

std::string GarminStatusLine(const GarminOptionsType& garmin) {
    return StatusText(" Garmin Prefix: " + garmin.prefix.str() + ", Alt:" + FormatWhole(garmin.altitude, 5) +
                      ", Proximity:" + FormatFixed(garmin.proximity, 7, 1) + ", Symbol:" + FormatWhole(garmin.symbol, 3));
}

std::string MaptechStatusLine(const MaptechOptionsType& maptech) {
    return StatusText(" Maptech Waypoint symbol: " + FormatWhole(MaptechSymbolCode(maptech.symbolIndex), 3) +
                      ", Short name prefix: " + maptech.prefix.str());
}

std::string AboutText() {
    return "Waymarkshift\rVersion " WMS_PACKAGE_VERSION "\r-\rPOI conversion utility.\r-\rBy the Waymarkshift team";
}

void DispatchCommand(Desktop& desktop, int commandId) {
    ConverterSettings& settings = desktop.session.settings();
    TraceLog("Process menu");
    switch (commandId) {
        case ids::kCommandOpen:
            desktop.OpenCommand();
            break;
        case ids::kCommandAppend:
            desktop.AppendCommand();
            break;
        case ids::kCommandSave:
            desktop.SaveCommand();
            break;
        case ids::kCommandExit:
        case ids::kCommandExitButton:
            ExitCommand(desktop);
            break;
        case ids::kCommandMaptech:
            TraceLog("Maptech Options");
            Maptech_options(settings.MaptechOptions);
            SetStatusText(2, MaptechStatusLine(settings.MaptechOptions));
            break;
        case ids::kCommandGarmin:
            TraceLog("Garmin Options");
            Options(settings.GarminOptions);
            SetStatusText(2, GarminStatusLine(settings.GarminOptions));
            break;
        case ids::kCommandLongLat:
            SetAsciiMode(desktop, false);
            break;
        case ids::kCommandOsgb:
            SetAsciiMode(desktop, true);
            break;
        case ids::kCommandHelp:
            TraceLog("Help");
            ShowHelp(ProgramFolder.str() + "Waymarkshift.hlp");
            break;
        case ids::kCommandAbout:
            ShowAboutBox();
            break;
        default:
            if (commandId > ids::kRecentFilesList && commandId <= ids::kRecentFilesList + ids::kRecentFilesMost) {
                desktop.OpenRecent(static_cast<std::size_t>(commandId - ids::kRecentFilesList - 1));
            } else if (commandId >= ids::kCommandCodePage) {
                SetCodePage(desktop, static_cast<std::size_t>(commandId - ids::kCommandCodePage));
            }
            break;
    }
    TraceLog("Exit Process menu");
}

}  // namespace wms
