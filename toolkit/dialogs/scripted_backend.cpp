/*
 * Stands in for a window and its user: operations append to in-memory records, while events,
 * answers and dialog actions are taken from the front of queues. LoadDialog looks up the dialog's
 * description and sets the focus; an action run by ShowModalDialog then edits the fields, and the
 * program reads the results back with the GetField methods. fieldTexts is the state they share:
 * numbers are kept as text and parsed on reading. Without a description, no rule refuses a key.
 * Field access, drawing and settings leave no entry in calls.
 */
#include "toolkit/dialogs/scripted_backend.hpp"

#include "toolkit/field_rules.hpp"
#include "toolkit/field_values.hpp"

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
    // windowSpec keeps the title given on opening, while windowTitle follows later SetWindowTitle
    // calls.
    windowTitle = spec.title;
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

void ScriptedBackend::pressKeys(std::string_view keys) {
    // The index is taken before the text is appended, so it names the entry about to be added.
    // keyPresses_ is never shortened, which keeps queued indexes valid.
    events.emplace_back(kKeyPressEvent, static_cast<int>(keyPresses_.size()));
    keyPresses_.emplace_back(keys);
}

void ScriptedBackend::NextEvent(int& type, int& commandId) {
    calls.emplace_back("NextEvent");
    while (!events.empty()) {
        type = events.front().first;
        commandId = events.front().second;
        events.pop_front();
        if (type != kKeyPressEvent) return;
        // The shortcut is looked up only now, so keys queued before OpenMainWindow work if the
        // window is open when they are reached. Keys without a command are dropped and the loop
        // tries the next event.
        const int command = windowOpen ? CommandOfShortcut(windowSpec.menuId, keyPresses_.at(commandId)) : 0;
        if (command != 0) {
            type = kEventCommand;
            commandId = command;
            return;
        }
    }
    type = kEventCloseRequest;
    commandId = 0;
}

void ScriptedBackend::ClearTextArea() {
    calls.emplace_back("ClearTextArea");
    screen.clear();
    ++clearCount;
}

void ScriptedBackend::DrawTextAt(int x, int y, std::string_view text) {
    // Texts pile up until ClearTextArea, even when two are drawn at the same place.
    screen.push_back({x, y, std::string(text)});
}

void ScriptedBackend::CloseMainWindow() {
    calls.emplace_back("CloseMainWindow");
    windowOpen = false;
}

void ScriptedBackend::ShowMessageBox(int buttons, int icon, int defaultButton, std::string_view text,
                                     std::string_view title) {
    calls.emplace_back("ShowMessageBox");
    messageBoxes.push_back({buttons, icon, defaultButton, std::string(text), std::string(title), {}});
}

void ScriptedBackend::ShowMessageBoxFrom(std::string_view source, int buttons, int icon, int defaultButton,
                                         std::string_view text, std::string_view title) {
    ShowMessageBox(buttons, icon, defaultButton, text, title);
    // ShowMessageBox has just appended the record, so back() is this box.
    messageBoxes.back().source = source;
}

void ScriptedBackend::ShowHelp(std::string_view helpFile) {
    calls.emplace_back("ShowHelp");
    helpCalls.emplace_back(helpFile);
}

void ScriptedBackend::SetWindowTitle(std::string_view title) {
    calls.emplace_back("SetWindowTitle");
    windowTitle = title;
}

void ScriptedBackend::SetCommandEnabled(int commandId, bool on) {
    calls.emplace_back("SetCommandEnabled");
    commandEnabled[commandId] = on;
}

void ScriptedBackend::SetMenuList(int listId, const std::vector<std::string>& entries) {
    calls.emplace_back("SetMenuList");
    menuLists[listId] = entries;
}

UnsavedAnswer ScriptedBackend::AskToSaveChanges(std::string_view text, std::string_view title) {
    calls.emplace_back("AskToSaveChanges");
    // Recorded before an answer is looked up, so the question shows even when none was queued.
    unsavedQuestions.push_back({std::string(text), std::string(title)});
    if (unsavedAnswers.empty()) return UnsavedAnswer::Discard;
    const UnsavedAnswer answer = unsavedAnswers.front();
    unsavedAnswers.pop_front();
    return answer;
}

void ScriptedBackend::LoadDialog(int id) {
    calls.emplace_back("LoadDialog");
    dialogId = id;
    // The previous dialog's fields are cleared here and not in UnloadDialog, so they can still be
    // inspected after it closed. listEntries is not cleared as a whole.
    fieldTexts.clear();
    fieldChoices.clear();
    selectedFields.clear();
    focusedField = 0;
    dialog_ = FindDialog(id);
    if (dialog_ == nullptr) return;
    for (const ControlDescription& c : dialog_->controls) {
        // Replaces what a test stored for this list before loading; its own entries must be set
        // afterwards.
        if (c.kind == ControlKind::EditableList) listEntries[c.id].assign(c.entries.begin(), c.entries.end());
        // The first control of the Tab order has the focus when the dialog opens.
        if (focusedField == 0 && TakesFocus(c.kind)) focusedField = c.id;
    }
    // The field holding the focus on opening has its whole text selected.
    if (focusedField != 0) selectedFields.insert(focusedField);
}

const ControlDescription* ScriptedBackend::control(int fieldId) const {
    return dialog_ ? FindControl(*dialog_, fieldId) : nullptr;
}

bool ScriptedBackend::moveFocus(int fieldId) {
    // Leaves the selection as it is, so a second typeText into the same field appends instead of
    // replacing.
    if (focusedField == fieldId) return true;
    if (const ControlDescription* leaving = control(focusedField)) {
        if (!FieldMayLoseFocus(*leaving, fieldTexts[focusedField])) {
            beep();
            // With the refused text selected, the next accepted key replaces it.
            selectedFields.insert(focusedField);
            return false;
        }
    }
    selectedFields.erase(focusedField);
    focusedField = fieldId;
    selectedFields.insert(fieldId);
    return true;
}

bool ScriptedBackend::typeText(int fieldId, std::string_view text) {
    if (!moveFocus(fieldId)) return false;
    std::string& shown = fieldTexts[fieldId];
    const ControlDescription* field = control(fieldId);
    for (const char c : text) {
        // Looked up for each key, because the first accepted one ends the selection. With 12
        // selected, typing 57 shows 5 and then 57.
        const bool replacing = selectedFields.count(fieldId) != 0;
        // A key that replaces the selection is checked against an empty field, so a full field
        // still takes it.
        const std::size_t remaining = replacing ? 0 : shown.size();
        const TypedKey key = field ? TypeIntoField(*field, c, remaining) : TypedKey{true, c};
        if (!key.accepted) {
            // A refused key leaves text and selection alone, and the keys after it are still
            // tried.
            beep();
            continue;
        }
        if (replacing) shown.clear();
        selectedFields.erase(fieldId);
        shown.push_back(key.shown);
        if (field && field->kind == ControlKind::EditableList) fieldChoices[fieldId] = 0;
    }
    return true;
}

bool ScriptedBackend::clearField(int fieldId) {
    if (!moveFocus(fieldId)) return false;
    const ControlDescription* field = control(fieldId);
    if (field && field->rule.readOnly) return true;  // the text cannot be deleted
    fieldTexts[fieldId].clear();
    selectedFields.erase(fieldId);
    if (field && field->kind == ControlKind::EditableList) fieldChoices[fieldId] = 0;
    return true;
}

void ScriptedBackend::chooseEntry(int fieldId, int entry) {
    // If the focused field refuses to let go, the list keeps its entry and only the beep count
    // shows it.
    if (moveFocus(fieldId)) SetFieldChoice(fieldId, entry);
}

bool ScriptedBackend::ShowModalDialog() {
    calls.emplace_back("ShowModalDialog");
    const bool cancellable = dialog_ != nullptr && HasCancelButton(*dialog_);
    // One round is one action followed by OK or Cancel. Say a field ranges from 1 to 10, the
    // dialog has a Cancel button and the only action types 50: round one records the message box,
    // round two finds no action, cancels and returns false.
    for (bool first = true;; first = false) {
        // The flag stays set after a cancelled dialog; without this reset it would cancel the next
        // one as well.
        cancelPressed_ = false;
        if (!dialogActions.empty()) {
            // Taken off the queue before it runs, so the action may itself queue further ones.
            auto action = std::move(dialogActions.front());
            dialogActions.pop_front();
            action(*this);
        } else if (!first && cancellable) {
            cancelPressed_ = true;  // the user has nothing more to type and gives up
        }
        if (cancelPressed_ && cancellable) {
            lastDialogAccepted = false;
            return false;
        }
        // OK checks every ranged field, not just the focused one, because SetFieldText can store a
        // value outside the range.
        const ControlDescription* refused =
            dialog_ == nullptr ? nullptr
                               : FirstFieldOutOfRange(*dialog_, [this](int id) { return fieldTexts[id]; });
        if (refused == nullptr) {
            lastDialogAccepted = true;
            return true;
        }
        ShowMessageBox(kButtonsOk, kIconExclamation, 1, OutOfRangeMessage(*refused), dialog_->title);
        // The focus is set directly, not through moveFocus: the field holding it may be out of
        // range too and would refuse to let go.
        selectedFields.erase(focusedField);
        focusedField = refused->id;
        selectedFields.insert(refused->id);
        // Without this exit the loop would never end, as no action is left to change the field and
        // there is no Cancel to leave by.
        if (dialogActions.empty() && !cancellable) {
            lastDialogAccepted = true;  // nothing can end such a dialog but OK: take what it holds
            return true;
        }
    }
}

void ScriptedBackend::UnloadDialog() {
    calls.emplace_back("UnloadDialog");
    dialogId = 0;
    // From here on control finds nothing, so a later SetFieldText stores its text unfiltered.
    dialog_ = nullptr;
    focusedField = 0;
}

void ScriptedBackend::SetFieldText(int fieldId, std::string_view text) {
    const ControlDescription* field = control(fieldId);
    // The program's text obeys the same character and length rules as typing, but the range is not
    // checked and a list's selected entry stays as it was.
    fieldTexts[fieldId] = field ? FieldTextFor(*field, text) : std::string(text);
}

std::string ScriptedBackend::GetFieldText(int fieldId) { return fieldTexts[fieldId]; }

void ScriptedBackend::SetFieldInteger(int fieldId, std::int32_t value) { SetFieldText(fieldId, IntegerFieldText(value)); }

std::int32_t ScriptedBackend::GetFieldInteger(int fieldId) { return IntegerFieldValue(fieldTexts[fieldId]); }

void ScriptedBackend::SetFieldReal(int fieldId, float value, std::string_view displayFormat) {
    SetFieldText(fieldId, RealFieldText(value, displayFormat));
}

float ScriptedBackend::GetFieldReal(int fieldId) { return RealFieldValue(fieldTexts[fieldId]); }

void ScriptedBackend::SetFieldChoice(int fieldId, int entry) {
    const auto& entries = listEntries[fieldId];
    // With three entries, 3 picks index 2, while 0 and 4 pick none. The lower bound matters
    // because 0 would pass the size test and then index before the first entry.
    const bool inList = entry >= 1 && static_cast<std::size_t>(entry) <= entries.size();
    // An entry number outside the list selects nothing and leaves the text blank.
    fieldChoices[fieldId] = inList ? entry : 0;
    fieldTexts[fieldId] = inList ? entries[static_cast<std::size_t>(entry - 1)] : std::string();
}

int ScriptedBackend::GetFieldChoice(int fieldId) {
    return ChoiceFieldValue(fieldChoices[fieldId], fieldTexts[fieldId], listEntries[fieldId]);
}

void ScriptedBackend::SelectFile(std::string_view filter, FileDialogMode mode, std::string& path,
                                 std::string_view title) {
    calls.emplace_back("SelectFile");
    // Copied before path can be overwritten, so the record shows where the dialog started.
    fileDialogs.push_back({std::string(filter), mode, path, std::string(title)});
    if (fileAnswers.empty() || !fileAnswers.front().has_value()) {
        // A queued cancel is used up like any other answer; path stays untouched.
        if (!fileAnswers.empty()) fileAnswers.pop_front();
        lastDialogResult_ = 0;
        return;
    }
    path = *fileAnswers.front();
    fileAnswers.pop_front();
    lastDialogResult_ = 1;
}

int ScriptedBackend::LastDialogResult() { return lastDialogResult_; }

void ScriptedBackend::dropFiles(std::vector<std::string> paths, bool shift) {
    // Each drop adds one entry here and one event, both in order, so the program should take the
    // files once per event to keep them matched.
    drops_.push_back({std::move(paths), shift});
    events.emplace_back(kEventFilesDropped, 0);
}

DroppedFiles ScriptedBackend::TakeDroppedFiles() {
    calls.emplace_back("TakeDroppedFiles");
    if (drops_.empty()) return {};
    DroppedFiles drop = std::move(drops_.front());
    drops_.pop_front();
    return drop;
}

std::string ScriptedBackend::ReadSetting(std::string_view key) {
    // Uses find so that reading a missing key does not add it to the settings a test inspects
    // afterwards.
    const auto found = settings.find(std::string(key));
    return found == settings.end() ? std::string() : found->second;
}

void ScriptedBackend::WriteSetting(std::string_view key, std::string_view value) {
    settings[std::string(key)] = std::string(value);
}

}  // namespace wms
