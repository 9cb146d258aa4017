/*
 * Stands in for a real window toolkit by playing back a script. Calls that change the window,
 * dialog or fields store their arguments in members that can be inspected afterwards, while
 * events, dialog actions and file answers are taken from queues filled beforehand, front first.
 * Most calls also add their name to one shared log, so their order can be checked; drawing and
 * field access stay out of it. Field values are held as text, whichever typed setter wrote them.
 */
#include "ui/toolkit/scripted_backend.hpp"

#include "ui/toolkit/field_values.hpp"

namespace wms {

std::vector<std::string> ScriptedBackend::messageTitles() const {
    std::vector<std::string> titles;
    for (const auto& box : messageBoxes) titles.push_back(box.title);
    return titles;
}

void ScriptedBackend::StartToolkit() { calls.emplace_back("StartToolkit"); }

void ScriptedBackend::OpenMainWindow(const MainWindowSpec& spec) {
    calls.emplace_back("OpenMainWindow");
    windowSpec = spec;
    windowOpen = true;
}

void ScriptedBackend::SetStatusBarParts(const std::vector<int>& rightEdges) {
    calls.emplace_back("SetStatusBarParts");
    statusParts = rightEdges;
}

void ScriptedBackend::SetStatusText(int part, std::string_view text) {
    calls.emplace_back("SetStatusText");
    statusTexts[part] = std::string(text);
}

void ScriptedBackend::LoadToolbar(int id) {
    calls.emplace_back("LoadToolbar");
    toolbarId = id;
}

void ScriptedBackend::SetMenuCheck(int itemId, bool on) {
    calls.emplace_back("SetMenuCheck");
    menuChecks[itemId] = on;
}

void ScriptedBackend::NextEvent(int& type, int& commandId) {
    calls.emplace_back("NextEvent");
    // An exhausted script reports a close request, so a loop that runs until that event ends
    // instead of waiting for input.
    if (events.empty()) {
        type = kEventCloseRequest;
        commandId = 0;
        return;
    }
    type = events.front().first;
    commandId = events.front().second;
    events.pop_front();
}

void ScriptedBackend::ClearTextArea() {
    calls.emplace_back("ClearTextArea");
    screen.clear();
    ++clearCount;
}

void ScriptedBackend::DrawTextAt(int x, int y, std::string_view text) {
    screen.push_back({x, y, std::string(text)});
}

void ScriptedBackend::CloseMainWindow() {
    calls.emplace_back("CloseMainWindow");
    windowOpen = false;
}

void ScriptedBackend::ShowMessageBox(int buttons, int icon, int defaultButton, std::string_view text,
                                     std::string_view title) {
    calls.emplace_back("ShowMessageBox");
    messageBoxes.push_back({buttons, icon, defaultButton, std::string(text), std::string(title)});
}

void ScriptedBackend::ShowHelp(std::string_view helpFile) {
    calls.emplace_back("ShowHelp");
    helpCalls.emplace_back(helpFile);
}

void ScriptedBackend::LoadDialog(int id) {
    calls.emplace_back("LoadDialog");
    dialogId = id;
    // Texts and choices of the previous dialog are dropped here, but listEntries is kept, so lists
    // filled before the load remain usable.
    fieldTexts.clear();
    fieldChoices.clear();
}

void ScriptedBackend::ShowModalDialog() {
    calls.emplace_back("ShowModalDialog");
    if (dialogActions.empty()) return;  // the user presses OK at once
    // The action is taken off the queue before it runs, so one that opens a further modal dialog
    // gets the next action rather than itself.
    auto action = std::move(dialogActions.front());
    dialogActions.pop_front();
    action(*this);
}

void ScriptedBackend::UnloadDialog() {
    calls.emplace_back("UnloadDialog");
    // The field texts outlive the dialog and can be read until the next LoadDialog.
    dialogId = 0;
}

void ScriptedBackend::SetFieldText(int fieldId, std::string_view text) { fieldTexts[fieldId] = std::string(text); }

std::string ScriptedBackend::GetFieldText(int fieldId) { return fieldTexts[fieldId]; }

void ScriptedBackend::SetFieldInteger(int fieldId, std::int32_t value) {
    fieldTexts[fieldId] = IntegerFieldText(value);
}

std::int32_t ScriptedBackend::GetFieldInteger(int fieldId) { return IntegerFieldValue(fieldTexts[fieldId]); }

void ScriptedBackend::SetFieldReal(int fieldId, float value, std::string_view displayFormat) {
    fieldTexts[fieldId] = RealFieldText(value, displayFormat);
}

float ScriptedBackend::GetFieldReal(int fieldId) { return RealFieldValue(fieldTexts[fieldId]); }

void ScriptedBackend::SetFieldChoice(int fieldId, int entry) {
    fieldChoices[fieldId] = entry;
    const auto& entries = listEntries[fieldId];
    // Entries count from 1: choice 2 copies entries[1] into the field text. A number outside the
    // list, such as 0, is still recorded as the choice but leaves the text alone.
    if (entry >= 1 && static_cast<std::size_t>(entry) <= entries.size()) {
        fieldTexts[fieldId] = entries[static_cast<std::size_t>(entry - 1)];
    }
}

int ScriptedBackend::GetFieldChoice(int fieldId) {
    return ChoiceFieldValue(fieldChoices[fieldId], fieldTexts[fieldId], listEntries[fieldId]);
}

void ScriptedBackend::SelectFile(std::string_view filter, FileDialogMode mode, std::string& path,
                                 std::string_view title) {
    calls.emplace_back("SelectFile");
    fileDialogs.push_back({std::string(filter), mode, path, std::string(title)});
    // An empty queue and a queued nullopt both act as a cancelled dialog: path keeps its value and
    // the result is 0. Only the nullopt has to be removed.
    if (fileAnswers.empty() || !fileAnswers.front().has_value()) {
        if (!fileAnswers.empty()) fileAnswers.pop_front();
        lastDialogResult_ = 0;
        return;
    }
    path = *fileAnswers.front();
    fileAnswers.pop_front();
    lastDialogResult_ = 1;
}

int ScriptedBackend::LastDialogResult() { return lastDialogResult_; }

}  // namespace wms
