#pragma once
// The scripted toolkit backend for tests: file dialogs, dialogs and events are
// answered from queues the test fills, and everything the program shows is
// recorded (message boxes, status texts, menu checks, drawn text lines).

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/resources.hpp"
#include "toolkit/dialogs/dialogs.hpp"

namespace wms {

class ScriptedBackend : public ToolkitBackend {
public:
    struct MessageBoxRecord {
        int buttons = 0;
        int icon = 0;
        int defaultButton = 0;
        std::string text;
        std::string title;
        std::string source;  // "FILE:LINE" of a box about a record of an input
    };
    struct DrawnText {
        int x = 0;
        int y = 0;
        std::string text;
    };
    struct FileDialogRecord {
        std::string filter;
        FileDialogMode mode = FileDialogMode::Open;
        std::string startPath;
        std::string title;
    };

    // ---- what the test queues
    // Answers of SelectFile in order; std::nullopt cancels the dialog. An empty
    // queue cancels too.
    std::deque<std::optional<std::string>> fileAnswers;
    // Run when ShowModalDialog is called, in order: the "user" edits the fields,
    // then presses OK (or Cancel, with pressCancel). An empty queue presses OK
    // at once. When OK meets a field outside its range, the dialog says so in a
    // message box (recorded with the others), gives the field the focus and
    // stays open: the next action runs, and with none left the user cancels.
    std::deque<std::function<void(ScriptedBackend&)>> dialogActions;
    // Events returned by NextEvent (type, command id). When the queue is empty,
    // NextEvent returns a close request so that an event loop always ends.
    std::deque<std::pair<int, int>> events;
    // Answers of AskToSaveChanges in order; an empty queue answers Discard, so
    // that the close request of an empty event queue still ends the loop.
    std::deque<UnsavedAnswer> unsavedAnswers;
    // Queues the user pressing keys ("Ctrl+O") in the main window, after the
    // events already queued. When NextEvent comes to it, the open window's menu
    // turns it into the command of the item with that shortcut, as the window
    // would; keys that no item has send nothing.
    void pressKeys(std::string_view keys);
    // Queues files dropped on the main window (with Shift held: append).
    void dropFiles(std::vector<std::string> paths, bool shift = false);
    // The stored settings, as the test sets them before a run and finds them after.
    std::map<std::string, std::string> settings;

    // ---- what the program did
    std::vector<std::string> calls;  // operation names in call order
    std::vector<MessageBoxRecord> messageBoxes;
    std::vector<FileDialogRecord> fileDialogs;
    std::map<int, std::string> statusTexts;  // current text of each part
    std::vector<int> statusParts;
    std::map<int, bool> menuChecks;
    std::map<int, bool> commandEnabled;  // as last set; a command never set is enabled
    std::string windowTitle;             // the title bar as last set
    std::map<int, std::vector<std::string>> menuLists;  // SetMenuList, by list id
    struct QuestionRecord {
        std::string text;
        std::string title;
    };
    std::vector<QuestionRecord> unsavedQuestions;  // AskToSaveChanges, in order
    std::vector<DrawnText> screen;  // text currently drawn in the client area
    int clearCount = 0;
    std::vector<std::string> helpCalls;
    bool windowOpen = false;
    int toolbarId = 0;
    MainWindowSpec windowSpec;

    // ---- the loaded dialog's fields, as the user would see them
    int dialogId = 0;
    std::map<int, std::string> fieldTexts;
    std::map<int, int> fieldChoices;  // selected entry, 0 for none
    // Entries of the loaded dialog's lists, by field id (taken from the installed
    // resources at LoadDialog, or set by the test; GetFieldChoice matches typed
    // text against them).
    std::map<int, std::vector<std::string>> listEntries;
    int focusedField = 0;         // the control holding the focus (0: none)
    std::set<int> selectedFields;  // fields whose whole text is selected
    int beeps = 0;                 // keys and focus moves refused with a beep

    // ---- the user at the loaded dialog (call these from a dialogActions entry).
    // They apply the field rules of the installed resources as the window does.
    //
    // Moves the focus to a control, as the Tab key or a click would; a field
    // gets its whole text selected. The field losing the focus may refuse: a
    // number outside its range beeps, keeps the focus and has its text selected.
    // Returns whether the focus moved.
    bool moveFocus(int fieldId);
    // Types text key by key into a field (moving the focus there first, unless
    // it is there already): a typed key replaces a selected text; a key the
    // field refuses beeps. Typing into a list clears its selected entry.
    // Returns false when the focus could not move there.
    bool typeText(int fieldId, std::string_view text);
    // Selects the field's whole text and deletes it (a read-only field keeps it).
    bool clearField(int fieldId);
    // Picks entry n (1-based) of a list, or none with 0; the list shows its text.
    void chooseEntry(int fieldId, int entry);
    // Ends the dialog with Cancel (the button, Escape or the close button) once
    // the action returns; a dialog without a Cancel button ignores it (only OK ends it).
    void pressCancel() { cancelPressed_ = true; }
    // How the last dialog ended: true for OK.
    bool lastDialogAccepted = false;

    // Texts of the recorded message boxes' titles, for short assertions.
    std::vector<std::string> messageTitles() const;

    void StartToolkit() override;
    void OpenMainWindow(const MainWindowSpec& spec) override;
    void SetStatusBarParts(const std::vector<int>& rightEdges) override;
    void SetStatusText(int part, std::string_view text) override;
    void LoadToolbar(int toolbarId) override;
    void SetMenuCheck(int itemId, bool on) override;
    void NextEvent(int& type, int& commandId) override;
    void ClearTextArea() override;
    void DrawTextAt(int x, int y, std::string_view text) override;
    void CloseMainWindow() override;
    void ShowMessageBox(int buttons, int icon, int defaultButton, std::string_view text,
                        std::string_view title) override;
    void ShowMessageBoxFrom(std::string_view source, int buttons, int icon, int defaultButton, std::string_view text,
                            std::string_view title) override;
    void ShowHelp(std::string_view helpFile) override;
    void SetWindowTitle(std::string_view title) override;
    void SetCommandEnabled(int commandId, bool on) override;
    void SetMenuList(int listId, const std::vector<std::string>& entries) override;
    UnsavedAnswer AskToSaveChanges(std::string_view text, std::string_view title) override;
    void LoadDialog(int dialogId) override;
    bool ShowModalDialog() override;
    void UnloadDialog() override;
    void SetFieldText(int fieldId, std::string_view text) override;
    std::string GetFieldText(int fieldId) override;
    void SetFieldInteger(int fieldId, std::int32_t value) override;
    std::int32_t GetFieldInteger(int fieldId) override;
    void SetFieldReal(int fieldId, float value, std::string_view displayFormat) override;
    float GetFieldReal(int fieldId) override;
    void SetFieldChoice(int fieldId, int entry) override;
    int GetFieldChoice(int fieldId) override;
    void SelectFile(std::string_view filter, FileDialogMode mode, std::string& path,
                    std::string_view title) override;
    int LastDialogResult() override;
    DroppedFiles TakeDroppedFiles() override;
    std::string ReadSetting(std::string_view key) override;
    void WriteSetting(std::string_view key, std::string_view value) override;

private:
    // The loaded dialog's description of a control (nullptr without resources).
    const ControlDescription* control(int fieldId) const;
    void beep() { ++beeps; }

    // The event type that pressKeys queues; its command id indexes keyPresses_.
    static constexpr int kKeyPressEvent = -1;
    std::vector<std::string> keyPresses_;
    const DialogDescription* dialog_ = nullptr;
    int lastDialogResult_ = 0;
    bool cancelPressed_ = false;
    std::deque<DroppedFiles> drops_;
};

}  // namespace wms
