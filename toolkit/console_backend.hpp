#pragma once
// The console toolkit backend of the command-line converter: file selectors are
// answered from the paths given on the command line, message boxes are printed
// to standard error as "Title: text" (a box about a record of an input as
// "FILE:LINE: Title: text"), and nothing is drawn.

#include <deque>
#include <iosfwd>
#include <string>

#include "toolkit/toolkit.hpp"

namespace wms {

class ConsoleBackend : public ToolkitBackend {
public:
    explicit ConsoleBackend(std::ostream& errors);

    // The next SelectFile returns this path (one path per dialog, in order).
    void queuePath(std::string path) { paths_.push_back(std::move(path)); }
    int messageBoxCount() const { return messageBoxCount_; }

    void StartToolkit() override {}
    void OpenMainWindow(const MainWindowSpec&) override {}
    void SetStatusBarParts(const std::vector<int>&) override {}
    void SetStatusText(int, std::string_view) override {}
    void LoadToolbar(int) override {}
    void SetMenuCheck(int, bool) override {}
    void NextEvent(int& type, int& commandId) override;
    void ClearTextArea() override {}
    void DrawTextAt(int, int, std::string_view) override {}
    void CloseMainWindow() override {}
    void ShowMessageBox(int buttons, int icon, int defaultButton, std::string_view text,
                        std::string_view title) override;
    // Printed as "source: Title: text".
    void ShowMessageBoxFrom(std::string_view source, int buttons, int icon, int defaultButton, std::string_view text,
                            std::string_view title) override;
    void ShowHelp(std::string_view) override {}
    void LoadDialog(int) override {}
    void ShowModalDialog() override {}
    void UnloadDialog() override {}
    void SetFieldText(int, std::string_view) override {}
    std::string GetFieldText(int) override { return {}; }
    void SetFieldInteger(int, std::int32_t) override {}
    std::int32_t GetFieldInteger(int) override { return 0; }
    void SetFieldReal(int, float, std::string_view) override {}
    float GetFieldReal(int) override { return 0.0f; }
    void SetFieldChoice(int, int) override {}
    int GetFieldChoice(int) override { return 0; }
    void SelectFile(std::string_view filter, FileDialogMode mode, std::string& path,
                    std::string_view title) override;
    int LastDialogResult() override { return lastDialogResult_; }

private:
    void print(std::string_view source, std::string_view text, std::string_view title);
    std::ostream& errors_;
    std::deque<std::string> paths_;
    int lastDialogResult_ = 0;
    int messageBoxCount_ = 0;
};

}  // namespace wms
