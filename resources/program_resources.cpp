/*
 * Describes the program's menu, toolbar, dialogs, tooltips and icon as plain data. Small helpers
 * each fill one control or menu item, the dialog and menu functions put those together, and
 * BuildResources gathers the results into one ResourceSet. ProgramResources builds that set on its
 * first call and hands out the same one afterwards. The lengths and ranges of the fields come from
 * the shared option rules, so a limit is changed there and not here.
 */
#include "resources/program_resources.hpp"

#include <cfloat>
#include <tuple>

#include "resources/embedded_images.hpp"
#include "resources/resource_ids.hpp"
#include "core/option_rules.hpp"
#include "core/state.hpp"
#include "core/text_encoding.hpp"

namespace wms {

namespace {

using namespace ids;

// ---------------------------------------------------------------- dialog building blocks
// Positions and sizes are in dialog units, as in the resource script.

constexpr std::string_view kDialogFont = "MS Sans Serif";
constexpr int kDialogFontPoints = 8;

// Fills in only what every control has. The callers below add text, name, rule and alignment, and
// whatever they leave alone keeps the default of ControlDescription.
ControlDescription Control(int id, ControlKind kind, int x, int y, int width, int height) {
    ControlDescription c;
    c.id = id;
    c.kind = kind;
    // The two lists pair up by position, so x, y, width and height must stand in the same order on
    // both sides.
    std::tie(c.x, c.y, c.width, c.height) = std::tie(x, y, width, height);
    return c;
}

ControlDescription OkButton(int x, int y) {
    ControlDescription c = Control(kOkButton, ControlKind::OkButton, x, y, 40, 14);
    c.text = "OK";
    c.isDefault = true;
    return c;
}

ControlDescription CancelButton(int x, int y) {
    ControlDescription c = Control(kCancelButton, ControlKind::CancelButton, x, y, 40, 14);
    c.text = "Cancel";
    return c;
}

// A label takes the size of its text.
ControlDescription Label(int id, int x, int y, std::string_view text) {
    ControlDescription c = Control(id, ControlKind::Label, x, y, 0, 0);
    c.text = text;
    return c;
}

ControlDescription Frame(int id, int x, int y, int width, int height, std::string_view title) {
    ControlDescription c = Control(id, ControlKind::GroupFrame, x, y, width, height);
    c.text = title;
    return c;
}

// A field of the usual 14-unit height.
ControlDescription Field(int id, ControlKind kind, std::string_view name, int x, int y, int width, FieldRule rule,
                         TextAlign align = TextAlign::Left) {
    ControlDescription c = Control(id, kind, x, y, width, 14);
    // The name belongs to the field itself. The Label placed beside it is a separate control, so a
    // renamed option has to be changed in both.
    c.name = name;
    c.rule = rule;
    c.align = align;
    return c;
}

// Members not named here keep their defaults, so a text rule sets no range and a range rule sets
// no length.
FieldRule Text(const TextOptionRule& rule) { return {.maxLength = rule.maxLength, .capitals = rule.capitals}; }

FieldRule ReadOnly() { return {.readOnly = true}; }

FieldRule Range(const RangeOptionRule& rule) { return {.hasRange = true, .low = rule.low, .high = rule.high}; }

DialogDescription Dialog(int id, std::string_view title, int width, int height, bool systemMenu,
                         std::vector<ControlDescription> controls) {
    // C++20 wants these initialisers in the order in which DialogDescription declares its members.
    // The controls come in by value and are moved on.
    return {.id = id,
            .title = title,
            .width = width,
            .height = height,
            .fontFamily = kDialogFont,
            .fontPoints = kDialogFontPoints,
            .systemMenu = systemMenu,
            .controls = std::move(controls)};
}

// ---------------------------------------------------------------- dialogs

DialogDescription AboutDialog() {
    ControlDescription text = Control(kAboutText, ControlKind::StaticText, 8, 8, 105, 60);
    text.align = TextAlign::Centre;
    text.sunkenEdge = true;
    // The button is centred: 40 units from the left plus half its width of 40 makes 60, half of
    // the dialog's 120.
    return Dialog(kAboutDialog, "About", 120, 110, true, {text, OkButton(40, 80)});
}

DialogDescription GarminDialog() {
    constexpr auto kCentre = TextAlign::Centre;
    // Each label stands 3 units below the top of its field, for example 24 beside 21, to line up
    // with the text in it. "Symbol (0 - 19)" is fixed text while the range itself comes from
    // kGarminSymbolRule, so a change of that rule needs the label changed too.
    return Dialog(kGarminDialog, "Garmin Waypoint Options", 160, 155, true,
                  {
                      Frame(kGarminFrame, 10, 4, 140, 128, "Default settings"),
                      Field(kGarminPrefix, ControlKind::TextField, "Waypoint IDNT prefix", 17, 21, 40,
                            Text(kGarminPrefixRule)),
                      Label(1011, 64, 24, "Waypoint IDNT prefix"),
                      Field(kGarminDate, ControlKind::TextField, "Date", 17, 39, 40, ReadOnly(), kCentre),
                      Label(1015, 64, 42, "Date"),
                      Field(kGarminTime, ControlKind::TextField, "Time", 17, 59, 40, ReadOnly(), kCentre),
                      Label(1016, 64, 62, "Time"),
                      Field(kGarminAltitude, ControlKind::IntegerField, "Altitude", 17, 76, 40,
                            Range(kGarminAltitudeRule), kCentre),
                      Label(1017, 64, 79, "Altitude"),
                      Field(kGarminProximity, ControlKind::RealField, "Proximity (metres)", 17, 93, 40,
                            Range(kGarminProximityRule), kCentre),
                      Label(1007, 65, 96, "Proximity (metres)"),
                      Field(kGarminSymbol, ControlKind::IntegerField, "Symbol", 17, 109, 40, Range(kGarminSymbolRule),
                            kCentre),
                      Label(1006, 65, 112, "Symbol (0 - 19)"),
                      OkButton(64, 136),
                      CancelButton(110, 136),
                  });
}

DialogDescription MaptechDialog() {
    // The list's height includes the dropped-down part.
    ControlDescription symbols = Control(kMaptechSymbol, ControlKind::EditableList, 16, 20, 90, 76);
    symbols.name = "Symbol";
    // Entry i of this list belongs to MaptechSymbolTable[i + 1]. The converter's tests rely on
    // that offset.
    symbols.entries = MaptechSymbolNames();
    // Control ids are unique only within a dialog: 1002, 1006 and 1007 occur in the Garmin dialog
    // as well. A control must therefore be looked up by dialog id first and control id second.
    return Dialog(kMaptechDialog, "Maptech Options", 160, 89, true,
                  {
                      Frame(kMaptechFrame, 10, 5, 140, 59, "Symbol"),
                      symbols,
                      Label(1006, 109, 23, "Symbol"),
                      Field(kMaptechPrefix, ControlKind::TextField, "Short name prefix", 16, 40, 60,
                            Text(kMaptechPrefixRule)),
                      Label(1007, 82, 44, "Short name prefix"),
                      OkButton(63, 70),
                      CancelButton(109, 70),
                  });
}

// ---------------------------------------------------------------- menu and toolbar

MenuItemDescription Item(std::string_view text, int commandId, bool checked = false) {
    MenuItemDescription item;
    item.text = text;
    item.commandId = commandId;
    item.checked = checked;
    return item;
}

MenuItemDescription KeyedItem(std::string_view text, int commandId, std::string_view shortcut) {
    MenuItemDescription item = Item(text, commandId);
    item.shortcut = shortcut;
    return item;
}

MenuItemDescription Submenu(std::string_view text, std::vector<MenuItemDescription> items) {
    // A submenu gets no command id of its own; only its items carry one.
    MenuItemDescription item;
    item.text = text;
    item.items = std::move(items);
    return item;
}

// Filled by the program with the files read or saved most lately.
MenuItemDescription RecentFiles() {
    MenuItemDescription item = Submenu("Recent &files", {});
    // The list starts empty and is found by this id. Eight entries would send 40101 to 40108, well
    // below the code page commands that start at 40200.
    item.listId = kRecentFilesList;
    return item;
}

// One item a code page, the default checked.
MenuItemDescription TextEncodings() {
    std::vector<MenuItemDescription> items;
    for (std::size_t i = 0; i < kCodePageChoices.size(); ++i) {
        // The command id carries the index: WINDOWS-1252 is entry 2 and sends 40202. Reordering
        // kCodePageChoices therefore changes what each id means.
        items.push_back(Item(kCodePageChoices[i], kCommandCodePage + static_cast<int>(i),
                             kCodePageChoices[i] == kDefaultCodePage));
    }
    return Submenu("Text &encoding", std::move(items));
}

MenuDescription MainMenu() {
    MenuDescription menu;
    menu.id = kMainMenu;
    // The letters marked with & differ within each menu (O, A, S, f and x under File), so a new
    // item needs one that is still free there. Long/Lat starts checked and OSGB does not, as they
    // are alternatives.
    menu.menus = {
        // The keys every desktop user tries. Append takes Ctrl+Shift+O, beside
        // Open, rather than Ctrl+A, which everywhere else selects all.
        // Items that open a dialog end in "...".
        Submenu("&File", {KeyedItem("&Open...", kCommandOpen, "Ctrl+O"),
                          KeyedItem("&Append...", kCommandAppend, "Ctrl+Shift+O"),
                          KeyedItem("&Save...", kCommandSave, "Ctrl+S"), RecentFiles(),
                          KeyedItem("E&xit", kCommandExit, "Ctrl+Q")}),
        Submenu("O&ptions", {Item("&Maptech...", kCommandMaptech), Item("&Garmin...", kCommandGarmin),
                             Submenu("TomTom &ASCII", {Item("&Long/Lat", kCommandLongLat, true),
                                                      Item("&OSGB", kCommandOsgb)}),
                             TextEncodings()}),
        Submenu("&Help", {KeyedItem("&Waymarkshift", kCommandHelp, "F1"), Item("&About...", kCommandAbout)}),
    };
    return menu;
}

ToolbarDescription MainToolbar() {
    ToolbarDescription toolbar;
    toolbar.id = kMainToolbar;
    toolbar.imageSize = 16;
    // Without the gaps there are eight buttons, as many as the images in the strip, so adding a
    // button needs a new image too. Exit sends 40010 here, not the 40005 of the menu item.
    toolbar.buttons = {kCommandOpen,   kCommandAppend,  kCommandSave, kToolbarGap, kCommandMaptech,   kCommandGarmin,
                       kToolbarGap,    kCommandLongLat, kCommandOsgb, kToolbarGap, kCommandExitButton};
    toolbar.imageStrip = ToolbarStripPng();
    return toolbar;
}

ResourceSet BuildResources() {
    ResourceSet resources;
    resources.menus = {MainMenu()};
    resources.toolbars = {MainToolbar()};
    resources.dialogs = {AboutDialog(), GarminDialog(), MaptechDialog()};
    resources.tooltips = {
        {kCommandOpen, "Open"},
        {kCommandAppend, "Append"},
        {kCommandSave, "Save"},
        {kCommandMaptech, "Maptech options"},
        {kCommandGarmin, "Garmin options"},
        {kCommandLongLat, "Use Long/Lat coords for ASC output"},
        {kCommandOsgb, "Use OSGB coords for ASC output"},
    };
    // Exit is the one toolbar button without a tooltip; it is given a name here instead.
    resources.buttonNames = {{kCommandExitButton, "Exit"}};
    resources.programIcon = ProgramIconPng();
    return resources;
}

}  // namespace

const ResourceSet& ProgramResources() {
    // Built once, on the first call; C++ makes that initialisation happen only once even when
    // threads race for it. The set then stays in place until the program ends, so callers may keep
    // references into it.
    static const ResourceSet resources = BuildResources();
    return resources;
}

}  // namespace wms
