#pragma once
// The Qt 6 Widgets backend of the toolkit operations. Construct it after the
// QApplication and install it with InstallToolkitBackend; the windows are built
// from the installed resources (InstallResources).
//
// NextEvent waits inside Qt's own event loop until the window has queued an
// event: a command of the menu or toolbar (2), a repaint of the client area
// (7), a resize (8) or a close request (9). The window stays open until
// CloseMainWindow.

#include <deque>
#include <functional>
#include <memory>
#include <utility>

#include "toolkit/dialogs/dialogs.hpp"

class QDialog;
class QTextBrowser;
class QWidget;

namespace wms {

class MainWindow;
class ResourceDialog;

class QtBackend : public ToolkitBackend {
public:
    QtBackend();
    ~QtBackend() override;

    void StartToolkit() override;
    void OpenMainWindow(const MainWindowSpec& spec) override;
    void SetStatusBarParts(const std::vector<int>& rightEdges) override;
    void SetStatusText(int part, std::string_view text) override;
    void LoadToolbar(int toolbarId) override;
    void SetMenuCheck(int itemId, bool on) override;
    void NextEvent(int& type, int& commandId) override;
    void ClearTextArea() override;
    void DrawTextAt(int x, int y, std::string_view text) override;
    void AddToLogHistory(std::string_view line) override;
    void CloseMainWindow() override;
    void ShowMessageBox(int buttons, int icon, int defaultButton, std::string_view text,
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
    // Stored with QSettings under the program's name (tests point QSettings at
    // a folder of their own with QSettings::setPath).
    std::string ReadSetting(std::string_view key) override;
    void WriteSetting(std::string_view key, std::string_view value) override;

    // Called with the main window as soon as it is built, before it is shown:
    // the program adds its views of the table there.
    std::function<void(MainWindow&)> onMainWindowOpened;

    // ---- for tests and the screenshot tour
    MainWindow* mainWindow() const { return mainWindow_.get(); }
    ResourceDialog* dialog() const { return dialog_.get(); }
    QTextBrowser* helpWindow() const { return help_.get(); }
    int beepCount() const { return beeps_; }
    // Takes a queued event without waiting; false when none is queued.
    bool takeQueuedEvent(int& type, int& commandId);

private:
    void queueEvent(int type, int commandId);
    void beep();
    // The window that message boxes and dialogs belong to.
    QWidget* ownerWindow() const;

    std::deque<std::pair<int, int>> events_;
    std::unique_ptr<MainWindow> mainWindow_;
    std::unique_ptr<ResourceDialog> dialog_;
    std::unique_ptr<QTextBrowser> help_;
    int lastDialogResult_ = 0;
    int beeps_ = 0;
};

}  // namespace wms
