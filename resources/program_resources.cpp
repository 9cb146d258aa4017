#include "resources/program_resources.hpp"

#include <cfloat>

#include "resources/embedded_images.hpp"
#include "resources/resource_ids.hpp"

namespace wms {

namespace {

using namespace ids;

// ---------------------------------------------------------------- dialog building blocks
// Positions and sizes are in dialog units, as in the resource script.

constexpr std::string_view kDialogFont = "MS Sans Serif";
constexpr int kDialogFontPoints = 8;

ControlDescription OkButton(int x, int y) {
    return {.id = kOkButton, .kind = ControlKind::OkButton, .x = x, .y = y, .width = 40, .height = 14, .text = "OK",
            .isDefault = true};
}

ControlDescription Label(int id, int x, int y, std::string_view text) {
    return {.id = id, .kind = ControlKind::Label, .x = x, .y = y, .text = text};
}

ControlDescription Frame(int id, int x, int y, int width, int height, std::string_view title) {
    return {.id = id, .kind = ControlKind::GroupFrame, .x = x, .y = y, .width = width, .height = height, .text = title};
}

// A field of the usual 14-unit height.
ControlDescription Field(int id, ControlKind kind, int x, int y, int width, FieldRule rule,
                         TextAlign align = TextAlign::Left) {
    return {.id = id, .kind = kind, .x = x, .y = y, .width = width, .height = 14, .align = align, .rule = rule};
}

FieldRule Capitals(std::size_t maxLength) { return {.maxLength = maxLength, .capitals = true}; }
FieldRule ReadOnly() { return {.readOnly = true}; }
FieldRule NoRange() { return {}; }
FieldRule Range(double low, double high) { return {.hasRange = true, .low = low, .high = high}; }

// ---------------------------------------------------------------- dialogs

DialogDescription AboutDialog() {
    return {
        .id = kAboutDialog,
        .title = "About",
        .width = 120,
        .height = 110,
        .fontFamily = kDialogFont,
        .fontPoints = kDialogFontPoints,
        .systemMenu = true,
        .controls =
            {
                {.id = kAboutText, .kind = ControlKind::StaticText, .x = 8, .y = 8, .width = 105, .height = 60,
                 .align = TextAlign::Centre, .sunkenEdge = true},
                OkButton(40, 80),
            },
    };
}

DialogDescription GarminDialog() {
    constexpr auto kCentre = TextAlign::Centre;
    return {
        .id = kGarminDialog,
        .title = "Garmin Waypoint Options",
        .width = 160,
        .height = 155,
        .fontFamily = kDialogFont,
        .fontPoints = kDialogFontPoints,
        .systemMenu = false,
        .controls =
            {
                OkButton(110, 136),
                Field(kGarminSymbol, ControlKind::IntegerField, 17, 109, 40, Range(0, 19), kCentre),
                Field(kGarminProximity, ControlKind::RealField, 17, 93, 40, Range(0.0, FLT_MAX), kCentre),
                Field(kGarminPrefix, ControlKind::TextField, 17, 21, 40, Capitals(4)),
                Field(kGarminDate, ControlKind::TextField, 17, 39, 40, ReadOnly(), kCentre),
                Field(kGarminTime, ControlKind::TextField, 17, 59, 40, ReadOnly(), kCentre),
                Field(kGarminAltitude, ControlKind::IntegerField, 17, 76, 40, NoRange(), kCentre),
                Frame(kGarminFrame, 10, 4, 140, 128, "Default settings"),
                Label(1011, 64, 24, "Waypoint IDNT prefix"),
                Label(1015, 64, 42, "Date"),
                Label(1016, 64, 62, "Time"),
                Label(1017, 64, 79, "Altitude"),
                Label(1007, 65, 96, "Proximity (metres)"),
                Label(1006, 65, 112, "Symbol (0 - 19)"),
            },
    };
}

DialogDescription MaptechDialog() {
    return {
        .id = kMaptechDialog,
        .title = "Maptech Options",
        .width = 160,
        .height = 89,
        .fontFamily = kDialogFont,
        .fontPoints = kDialogFontPoints,
        .systemMenu = false,
        .controls =
            {
                OkButton(109, 70),
                // The height includes the dropped-down list.
                {.id = kMaptechSymbol, .kind = ControlKind::EditableList, .x = 16, .y = 20, .width = 90, .height = 76,
                 .entries = {"Dot", "House", "Fuel", "Car", "Fish", "Boat", "Skull", "Flag", "Camp", "Deer",
                             "First Aid"}},
                Field(kMaptechPrefix, ControlKind::TextField, 16, 40, 60, Capitals(30)),
                Frame(kMaptechFrame, 10, 5, 140, 59, "Symbol"),
                Label(1006, 109, 23, "Symbol"),
                Label(1007, 82, 44, "Short name prefix"),
            },
    };
}

// ---------------------------------------------------------------- menu and toolbar

MenuDescription MainMenu() {
    return {
        .id = kMainMenu,
        .menus =
            {
                {.text = "&File",
                 .items = {{.text = "&Open", .commandId = kCommandOpen},
                           {.text = "&Append", .commandId = kCommandAppend},
                           {.text = "&Save", .commandId = kCommandSave},
                           {.text = "E&xit", .commandId = kCommandExit}}},
                {.text = "O&ptions",
                 .items = {{.text = "Maptech", .commandId = kCommandMaptech},
                           {.text = "Garmin", .commandId = kCommandGarmin},
                           {.text = "TomTom ASCII",
                            .items = {{.text = "Long/Lat", .commandId = kCommandLongLat, .checked = true},
                                      {.text = "OSGB", .commandId = kCommandOsgb}}}}},
                {.text = "&Help",
                 .items = {{.text = "&Waymarkshift", .commandId = kCommandHelp},
                           {.text = "&About", .commandId = kCommandAbout}}},
            },
    };
}

ToolbarDescription MainToolbar() {
    return {
        .id = kMainToolbar,
        .imageSize = 16,
        .buttons = {kCommandOpen, kCommandAppend, kCommandSave, kToolbarGap, kCommandMaptech, kCommandGarmin,
                    kToolbarGap, kCommandLongLat, kCommandOsgb, kToolbarGap, kCommandExitButton},
        .imageStrip = ToolbarStripPng(),
    };
}

ResourceSet BuildResources() {
    return {
        .menus = {MainMenu()},
        .toolbars = {MainToolbar()},
        .dialogs = {AboutDialog(), GarminDialog(), MaptechDialog()},
        .tooltips =
            {
                {kCommandOpen, "Open"},
                {kCommandAppend, "Append"},
                {kCommandSave, "Save"},
                {kCommandMaptech, "Maptech options"},
                {kCommandGarmin, "Garmin options"},
                {kCommandLongLat, "Use Long/Lat coords for ASC output"},
                {kCommandOsgb, "Use OSGB coords for ASC output"},
            },
        .programIcon = ProgramIconPng(),
    };
}

}  // namespace

const ResourceSet& ProgramResources() {
    static const ResourceSet resources = BuildResources();
    return resources;
}

}  // namespace wms
