#pragma once
// The GUI toolkit operations the desktop program calls: message boxes, the main
// window, its menu, toolbar and status bar, dialogs and file selectors.
//
// Each operation forwards to the installed backend (Qt for the desktop program,
// the scripted backend in tests). Only the desktop program (ui/) and the tests
// use this layer: the engine reports through its Reporter and never touches a
// window.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/toolkit.hpp"

namespace wms {



// Event types returned by NextEvent.
enum EventType : int {
    kEventNone = 0,
    kEventCommand = 2,
    kEventRepaint = 7,
    kEventResize = 8,
    kEventCloseRequest = 9,
    kEventFilesDropped = 16,  // TakeDroppedFiles gives the files
};

// Files dropped on the main window, in the order the drop gave them.
struct DroppedFiles {
    std::vector<std::string> paths;
    bool append = false;  // the Shift key was held: append them all
};

enum class FileDialogMode { Open, Save };

// The answers of the question asked before unsaved entries would be lost.
enum class UnsavedAnswer { Save, Discard, Cancel };

// Window style flags of OpenMainWindow.
enum WindowStyle : unsigned {
    kStyleSysMenu = 1u << 0,
    kStyleMinButton = 1u << 1,
    kStyleMaxButton = 1u << 2,
    kStyleFixedBorder = 1u << 3,
};

struct MainWindowSpec {
    unsigned style = 0;
    int x = -1, y = -1;  // -1: centred on the screen
    int width = 512, height = 256;  // client area in pixels
    int menuId = 0;
    std::string title;
};

// The backend interface: one virtual per toolkit operation that needs a display
// or a user. Backends must be installed before the first call.
class ToolkitBackend {
public:
    virtual ~ToolkitBackend() = default;

    virtual void StartToolkit() = 0;
    virtual void OpenMainWindow(const MainWindowSpec& spec) = 0;
    virtual void SetStatusBarParts(const std::vector<int>& rightEdges) = 0;
    virtual void SetStatusText(int part, std::string_view text) = 0;
    virtual void LoadToolbar(int toolbarId) = 0;
    virtual void SetMenuCheck(int itemId, bool on) = 0;
    virtual void NextEvent(int& type, int& commandId) = 0;
    virtual void ClearTextArea() = 0;
    virtual void DrawTextAt(int x, int y, std::string_view text) = 0;
    // A line just added to the progress log. The log keeps its last lines and
    // is drawn with DrawTextAt; a backend with a text view also keeps every line
    // since the program started, for the user to scroll back over and copy.
    virtual void AddToLogHistory(std::string_view line) { (void)line; }
    virtual void CloseMainWindow() = 0;
    virtual void ShowMessageBox(int buttons, int icon, int defaultButton, std::string_view text,
                                std::string_view title) = 0;
    // A message box about something read from `source` ("FILE:LINE"). Backends that
    // show boxes show the same box as ShowMessageBox; one that prints messages as
    // lines puts the source first.
    virtual void ShowMessageBoxFrom(std::string_view source, int buttons, int icon, int defaultButton,
                                    std::string_view text, std::string_view title) {
        (void)source;
        ShowMessageBox(buttons, icon, defaultButton, text, title);
    }
    virtual void ShowHelp(std::string_view helpFile) = 0;
    // The main window's title bar text.
    virtual void SetWindowTitle(std::string_view title) = 0;
    // Sets the entries of a menu's list (MenuItemDescription::listId); entry n
    // (from 1) sends the command listId + n. An empty list shows disabled.
    virtual void SetMenuList(int listId, const std::vector<std::string>& entries) = 0;
    // Enables or disables a command's menu item and toolbar button.
    virtual void SetCommandEnabled(int commandId, bool on) = 0;
    // Asks whether to save entries not yet saved, with Save (the default),
    // Discard and Cancel (also Escape and the box's close button).
    virtual UnsavedAnswer AskToSaveChanges(std::string_view text, std::string_view title) = 0;

    virtual void LoadDialog(int dialogId) = 0;
    // Shows the loaded dialog until the user ends it: true for OK, false for
    // Cancel (Escape, the close button).
    virtual bool ShowModalDialog() = 0;
    virtual void UnloadDialog() = 0;
    virtual void SetFieldText(int fieldId, std::string_view text) = 0;
    virtual std::string GetFieldText(int fieldId) = 0;
    virtual void SetFieldInteger(int fieldId, std::int32_t value) = 0;
    virtual std::int32_t GetFieldInteger(int fieldId) = 0;
    virtual void SetFieldReal(int fieldId, float value, std::string_view displayFormat) = 0;
    virtual float GetFieldReal(int fieldId) = 0;
    virtual void SetFieldChoice(int fieldId, int entry) = 0;
    virtual int GetFieldChoice(int fieldId) = 0;

    // Shows a file selector; replaces path only when the user chose a file.
    virtual void SelectFile(std::string_view filter, FileDialogMode mode, std::string& path,
                            std::string_view title) = 0;
    virtual int LastDialogResult() = 0;

    // The files of the oldest drop not yet taken (after a kEventFilesDropped event).
    virtual DroppedFiles TakeDroppedFiles() = 0;
    // The user's stored settings that outlive the run (the last folder, the
    // recent files): "" for a key never written.
    virtual std::string ReadSetting(std::string_view key) = 0;
    virtual void WriteSetting(std::string_view key, std::string_view value) = 0;
};

// Installs the backend that the operations below forward to (not owned).
void InstallToolkitBackend(ToolkitBackend* backend);
ToolkitBackend* InstalledToolkitBackend();

// ------------------------------------------------ operations, forwarding to the backend

void StartToolkit();
void OpenMainWindow(const MainWindowSpec& spec);
void SetStatusBarParts(const std::vector<int>& rightEdges);  // window units, -1 = to the end
void SetStatusText(int part, std::string_view text);          // part 1-based
void LoadToolbar(int toolbarId);
void SetMenuCheck(int itemId, bool on);
void NextEvent(int& type, int& commandId);
void ClearTextArea();
void DrawTextAt(int x, int y, std::string_view text);  // window units 0..9999
void AddToLogHistory(std::string_view line);
void CloseMainWindow();
// A carriage return in text breaks the line.
void ShowMessageBox(int buttons, int icon, int defaultButton, std::string_view text, std::string_view title);
// The same box, about something read from source ("FILE:LINE"; empty for none).
void ShowMessageBoxFrom(std::string_view source, int buttons, int icon, int defaultButton, std::string_view text,
                        std::string_view title);
void ShowHelp(std::string_view helpFile);  // blank closes the help window
void SetWindowTitle(std::string_view title);
void SetCommandEnabled(int commandId, bool on);
void SetMenuList(int listId, const std::vector<std::string>& entries);
UnsavedAnswer AskToSaveChanges(std::string_view text, std::string_view title);
void LoadDialog(int dialogId);
bool ShowModalDialog();  // centred, modal; true when it ended with OK
void UnloadDialog();
void SetFieldText(int fieldId, std::string_view text);
std::string GetFieldText(int fieldId);
void SetFieldInteger(int fieldId, std::int32_t value);
std::int32_t GetFieldInteger(int fieldId);
void SetFieldReal(int fieldId, float value, std::string_view displayFormat);
float GetFieldReal(int fieldId);
void SetFieldChoice(int fieldId, int entry);
int GetFieldChoice(int fieldId);
void SelectFile(std::string_view filter, FileDialogMode mode, std::string& path, std::string_view title);
int LastDialogResult();  // 1 when the last file dialog ended with OK
DroppedFiles TakeDroppedFiles();
std::string ReadSetting(std::string_view key);
void WriteSetting(std::string_view key, std::string_view value);


}  // namespace wms
