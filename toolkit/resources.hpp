#pragma once
// Descriptions of the windows' resources: the menu, the toolbar with its image
// strip, the dialogs with their controls and field data, the tooltips and the
// program icon. The toolkit defines what a description holds; the tables
// themselves are data in resources/, installed by the program's main routine
// (and by tests) with InstallResources. Every backend builds its windows from
// the installed descriptions, so the window and the tests see the same dialogs.

#include <cstddef>
#include <map>
#include <span>
#include <string_view>
#include <vector>

namespace wms {

enum class ControlKind {
    GroupFrame,    // a titled frame drawn around other controls; takes no focus
    Label,         // a text beside a field; takes no focus
    StaticText,    // a text the program sets (the About text); takes no focus
    TextField,     // one line of text
    IntegerField,  // a whole number
    RealField,     // a decimal number, also in the E form
    EditableList,  // a drop-down list whose text can also be typed
    OkButton,      // closes the dialog, keeping what the fields hold
    CancelButton,  // closes the dialog, keeping the values it was opened with
};

// What a field accepts while the user edits it.
struct FieldRule {
    std::size_t maxLength = 0;  // 0: no limit
    bool capitals = false;      // letters are shown (and kept) in capitals
    bool readOnly = false;
    bool hasRange = false;      // checked when the field loses the focus
    double low = 0.0;
    double high = 0.0;
};

enum class TextAlign { Left, Centre };

struct ControlDescription {
    int id = 0;
    ControlKind kind = ControlKind::Label;
    // Position and size in dialog units; a label with width 0 takes the size of its text.
    int x = 0, y = 0, width = 0, height = 0;
    std::string_view text;  // frame title, label or button text
    // What a field is called (its label's words): the name assistive tools
    // read out, and the name a message about its value uses.
    std::string_view name;
    TextAlign align = TextAlign::Left;
    bool sunkenEdge = false;
    bool isDefault = false;  // the button that Enter presses
    FieldRule rule;
    std::vector<std::string_view> entries;  // the entries of an EditableList, in order
};

struct DialogDescription {
    int id = 0;
    std::string_view title;
    int width = 0, height = 0;  // dialog units
    std::string_view fontFamily;
    int fontPoints = 8;
    bool systemMenu = false;  // a close button in the caption
    // The controls' order here is the Tab order of those that take the focus,
    // which follows the screen: top to bottom, left to right.
    std::vector<ControlDescription> controls;
};

struct MenuItemDescription {
    std::string_view text;  // "&" marks the access key
    int commandId = 0;      // 0 for a submenu
    bool checked = false;   // shows a check mark when the menu is loaded
    // The key that runs the item from the main window, in the portable form
    // "Ctrl+Shift+O" or "F1" (empty: none); the menu shows it beside the text.
    std::string_view shortcut;
    std::vector<MenuItemDescription> items;  // the submenu's entries
    // Not 0: a submenu whose entries the program sets while it runs
    // (SetMenuList); entry n (from 1) sends the command listId + n.
    int listId = 0;
};

struct MenuDescription {
    int id = 0;
    std::vector<MenuItemDescription> menus;  // the menu bar's entries
};

// A toolbar entry that separates groups of buttons.
inline constexpr int kToolbarGap = 0;

struct ToolbarDescription {
    int id = 0;
    int imageSize = 16;        // each button image is imageSize x imageSize pixels
    std::vector<int> buttons;  // command ids, left to right; kToolbarGap for a gap
    // A PNG image strip: one image per button, in button order, gaps left out.
    std::span<const unsigned char> imageStrip;
};

struct ResourceSet {
    std::vector<MenuDescription> menus;
    std::vector<ToolbarDescription> toolbars;
    std::vector<DialogDescription> dialogs;
    std::map<int, std::string_view> tooltips;  // by command id
    // What assistive tools call a toolbar button that has no tooltip, by command id.
    std::map<int, std::string_view> buttonNames;
    std::span<const unsigned char> programIcon;  // PNG
};

// Installs the resources that backends build their windows from (not owned;
// nullptr removes them).
void InstallResources(const ResourceSet* resources);
const ResourceSet* InstalledResources();

// Look-ups in the installed resources; nullptr (or an empty text) when absent.
const DialogDescription* FindDialog(int dialogId);
const MenuDescription* FindMenu(int menuId);
const ToolbarDescription* FindToolbar(int toolbarId);
const ControlDescription* FindControl(const DialogDescription& dialog, int controlId);
std::string_view TooltipOf(int commandId);
// The command id of the item of a menu (or one of its submenus) whose shortcut
// is keys ("Ctrl+O"), or 0.
int CommandOfShortcut(int menuId, std::string_view keys);

// Whether a control of this kind takes the focus (and a place in the Tab order).
bool TakesFocus(ControlKind kind);

}  // namespace wms
