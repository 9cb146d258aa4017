/*
 * Forwards the toolkit's free functions to one installed backend, so callers need not know whether
 * a window, a console or a test script answers them. A backend must be installed before the first
 * forwarded call. Each call looks the pointer up anew through Backend(), so a newly installed
 * backend takes effect from the next call. Arguments and results pass through unchanged, and the
 * one choice made here is which kind of message box to show.
 */
#include "toolkit/dialogs/dialogs.hpp"

#include <stdexcept>

namespace wms {

namespace {

// Shared by the whole process and not owned: nothing here deletes it, so the installer must keep
// the backend alive while calls can still reach it.
ToolkitBackend* g_backend = nullptr;

ToolkitBackend& Backend() {
    // A missing backend is a programming error in a main routine or a test, never
    // something a user can cause.
    if (g_backend == nullptr) throw std::logic_error("no toolkit backend installed");
    return *g_backend;
}

}  // namespace

// Replaces the earlier backend without deleting it. Passing nullptr uninstalls it, after which
// forwarded calls throw std::logic_error.
void InstallToolkitBackend(ToolkitBackend* backend) { g_backend = backend; }
// Reads the pointer directly instead of through Backend(), so with nothing installed it returns
// null and does not throw.
ToolkitBackend* InstalledToolkitBackend() { return g_backend; }

void StartToolkit() { Backend().StartToolkit(); }
void OpenMainWindow(const MainWindowSpec& spec) { Backend().OpenMainWindow(spec); }
void SetStatusBarParts(const std::vector<int>& rightEdges) { Backend().SetStatusBarParts(rightEdges); }
void SetStatusText(int part, std::string_view text) { Backend().SetStatusText(part, text); }
void LoadToolbar(int toolbarId) { Backend().LoadToolbar(toolbarId); }
void SetMenuCheck(int itemId, bool on) { Backend().SetMenuCheck(itemId, on); }
void NextEvent(int& type, int& commandId) { Backend().NextEvent(type, commandId); }
void ClearTextArea() { Backend().ClearTextArea(); }
void DrawTextAt(int x, int y, std::string_view text) { Backend().DrawTextAt(x, y, text); }
void AddToLogHistory(std::string_view line) { Backend().AddToLogHistory(line); }
void CloseMainWindow() { Backend().CloseMainWindow(); }
void ShowMessageBox(int buttons, int icon, int defaultButton, std::string_view text, std::string_view title) {
    Backend().ShowMessageBox(buttons, icon, defaultButton, text, title);
}
void ShowMessageBoxFrom(std::string_view source, int buttons, int icon, int defaultButton, std::string_view text,
                        std::string_view title) {
    // An empty source means the box has no input record to name, so it goes out as a plain box. A
    // backend therefore gets a non-empty source from here and need not handle a missing one.
    if (source.empty()) {
        Backend().ShowMessageBox(buttons, icon, defaultButton, text, title);
    } else {
        Backend().ShowMessageBoxFrom(source, buttons, icon, defaultButton, text, title);
    }
}
void ShowHelp(std::string_view helpFile) { Backend().ShowHelp(helpFile); }
void SetWindowTitle(std::string_view title) { Backend().SetWindowTitle(title); }
void SetCommandEnabled(int commandId, bool on) { Backend().SetCommandEnabled(commandId, on); }
void SetMenuList(int listId, const std::vector<std::string>& entries) { Backend().SetMenuList(listId, entries); }
UnsavedAnswer AskToSaveChanges(std::string_view text, std::string_view title) {
    return Backend().AskToSaveChanges(text, title);
}
void LoadDialog(int dialogId) { Backend().LoadDialog(dialogId); }
bool ShowModalDialog() { return Backend().ShowModalDialog(); }
void UnloadDialog() { Backend().UnloadDialog(); }
void SetFieldText(int fieldId, std::string_view text) { Backend().SetFieldText(fieldId, text); }
std::string GetFieldText(int fieldId) { return Backend().GetFieldText(fieldId); }
void SetFieldInteger(int fieldId, std::int32_t value) { Backend().SetFieldInteger(fieldId, value); }
std::int32_t GetFieldInteger(int fieldId) { return Backend().GetFieldInteger(fieldId); }
void SetFieldReal(int fieldId, float value, std::string_view displayFormat) {
    Backend().SetFieldReal(fieldId, value, displayFormat);
}
float GetFieldReal(int fieldId) { return Backend().GetFieldReal(fieldId); }
void SetFieldChoice(int fieldId, int entry) { Backend().SetFieldChoice(fieldId, entry); }
int GetFieldChoice(int fieldId) { return Backend().GetFieldChoice(fieldId); }
// The backend writes its choice into path. Check LastDialogResult afterwards: ConsoleBackend, for
// one, leaves path untouched and reports 0 when it has no answer.
void SelectFile(std::string_view filter, FileDialogMode mode, std::string& path, std::string_view title) {
    Backend().SelectFile(filter, mode, path, title);
}
int LastDialogResult() { return Backend().LastDialogResult(); }
DroppedFiles TakeDroppedFiles() { return Backend().TakeDroppedFiles(); }
std::string ReadSetting(std::string_view key) { return Backend().ReadSetting(key); }
void WriteSetting(std::string_view key, std::string_view value) { Backend().WriteSetting(key, value); }

}  // namespace wms
