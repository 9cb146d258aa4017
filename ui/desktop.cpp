#include "ui/desktop.hpp"

#include "core/paths.hpp"
#include "core/trace.hpp"
#include "formats/format_table.hpp"
#include "resources/resource_ids.hpp"
#include "toolkit/dialogs/dialogs.hpp"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>

namespace wms {

namespace {

// Line k stands one tenth of the window's height below line k - 1, with a small left margin.
constexpr int kLineX = 100;
constexpr int kLineSpacing = 1000;
// About what a save writes for an entry, to tell how long it will be.
constexpr std::uint64_t kBytesAnEntry = 64;

// The file name without its folder, for the title bar.
std::string FileNameOf(std::string_view path) {
    const std::size_t folderEnd = path.find_last_of("/\\");
    return std::string(folderEnd == std::string_view::npos ? path : path.substr(folderEnd + 1));
}

// "1 POI entry read", "10 POI entries read".
std::string EntriesReadLine(std::int32_t entries) {
    return std::to_string(entries) + (entries == 1 ? " POI entry read" : " POI entries read");
}

void DrawLine(const MessageLogType& log, int k) { DrawTextAt(kLineX, kLineSpacing * k, log.lines[k - 1].trimmed()); }

}  // namespace

void DrawMessageLog(const MessageLogType& log) {
    ClearTextArea();
    for (int k = 1; k <= log.count; ++k) DrawLine(log, k);
}

void DesktopReporter::showFailure(const Failure& failure) {
    if (holding_) {
        Held& kept = held_.emplace_back();
        kept.icon = failure.icon;
        kept.text = failure.text;
        kept.title = failure.title;
        kept.place = failure.place;
        return;
    }
    ShowMessageBoxFrom(failure.place, kButtonsOk, failure.icon, 1, failure.text, failure.title);
}

void DesktopReporter::showLogLine(std::string_view line, bool scrolled) {
    if (holding_) {
        // Work on another thread: the line joins the log's view afterwards.
        logChanged_ = true;
        historyLines_.emplace_back(line);
        return;
    }
    const MessageLogType* log = messageLog();
    if (log == nullptr) return;
    if (scrolled) {
        DrawMessageLog(*log);
    } else {
        DrawLine(*log, log->count);
    }
    AddToLogHistory(line);
}

void DesktopReporter::logEmptied() {
    if (holding_) {
        logChanged_ = true;
        return;
    }
    ClearTextArea();
}

void DesktopReporter::holdShowing() {
    holding_ = true;
    logChanged_ = false;
    held_.clear();
    heldLines_.clear();
    historyLines_.clear();
    toldLines_ = std::move(onLogLine);
    onLogLine = nullptr;
    if (toldLines_) onLogLine = [this](std::string_view line) { heldLines_.emplace_back(line); };
}

void DesktopReporter::showHeld() {
    holding_ = false;
    onLogLine = std::move(toldLines_);
    toldLines_ = nullptr;
    // The log as it stands now, drawn whole: the lines added on the way are in it.
    if (logChanged_ && messageLog() != nullptr) DrawMessageLog(*messageLog());
    for (const std::string& line : historyLines_) AddToLogHistory(line);
    if (onLogLine) {
        for (const std::string& line : heldLines_) onLogLine(line);
    }
    for (const Held& kept : held_) {
        ShowMessageBoxFrom(kept.place, kButtonsOk, kept.icon, 1, kept.text, kept.title);
    }
    held_.clear();
    heldLines_.clear();
    historyLines_.clear();
    logChanged_ = false;
}

Outcome Desktop::run(const std::function<Outcome()>& work, std::uint64_t bytes, bool saving) {
    reporter.clearCancel();
    reporter.resetProgress();
    return runWork ? runWork(work, bytes, saving) : work();
}

// Shows the Open File selector, starting from the input chosen last; true when
// it ended with OK and path names the chosen file.
bool Desktop::chooseInput(std::string& path) {
    TraceLog("Subroutine Open");
    path = session.InputFileName().str();
    // Before anything is read this run, the dialog starts in the folder the
    // user last chose a file in.
    if (session.InputFileName().isBlank()) path = ReadSetting(kLastFolderSetting);
    SelectFile(OpenFilterText(), FileDialogMode::Open, path, "Open File");
    if (LastDialogResult() != 1) return false;
    WriteSetting(kLastFolderSetting, FolderOfPath(path).str());
    return true;
}

std::vector<std::string> Desktop::RecentFiles() const {
    std::vector<std::string> files;
    const std::string stored = ReadSetting(kRecentFilesSetting);
    std::size_t start = 0;
    while (start < stored.size() && files.size() < kRecentFilesKept) {
        std::size_t end = stored.find('\n', start);
        if (end == std::string::npos) end = stored.size();
        if (end > start) files.push_back(stored.substr(start, end - start));
        start = end + 1;
    }
    return files;
}

void Desktop::rememberFile(const std::string& path) {
    if (path.empty() || path.find('\n') != std::string::npos) return;  // one name a line
    // Kept whole, so that the list still finds the file from another folder.
    std::error_code error;
    const std::filesystem::path whole = std::filesystem::absolute(path, error);
    const std::string name = error ? path : whole.lexically_normal().string();
    std::vector<std::string> files = RecentFiles();
    std::erase(files, name);
    files.insert(files.begin(), name);
    if (files.size() > kRecentFilesKept) files.resize(kRecentFilesKept);
    std::string stored;
    for (const std::string& file : files) stored += file + "\n";
    WriteSetting(kRecentFilesSetting, stored);
    SetMenuList(ids::kRecentFilesList, files);
}

void Desktop::OpenRecent(std::size_t n) {
    const std::vector<std::string> files = RecentFiles();
    if (n < files.size()) OpenPaths({files[n]}, false);
}

void Desktop::OpenPaths(const std::vector<std::string>& paths, bool append) {
    if (paths.empty()) return;
    if (!append && !saveChanges()) return;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (!readFile(paths[i], append || i > 0) || QuitRequested) return;
    }
}

// A failure after which the run must not go on ends the program once the
// command returns.
void Desktop::afterCommand() {
    if (reporter.stopRequested()) QuitRequested = true;
}

std::string Desktop::WindowTitle() const {
    if (documentName_.empty()) return std::string(kProgramTitle);
    return documentName_ + (modified_ ? "*" : "") + " - " + std::string(kProgramTitle);
}

void Desktop::MarkModified() {
    modified_ = true;
    ShowState();
}

void Desktop::ShowState() {
    SetWindowTitle(WindowTitle());
    SetCommandEnabled(ids::kCommandSave, session.table().PoiCount() > 0);
}

// Reads the file into the table (Open: in place of what is held; Append: on
// top of it). A read that meets any failure is taken back whole, so that a bad
// record or a full table never costs what was held before: Open keeps the
// table it replaces aside (a swap, no copy) until the read succeeds; Append
// cuts the entries past the old count, since a reader only adds entries.
bool Desktop::readFile(const std::string& path, bool append) {
    if (onTableChanging) onTableChanging();
    struct Done {
        const std::function<void()>& told;
        ~Done() {
            if (told) told();
        }
    } done{onTableChanged};
    const MessageLogType keptLog = session.messageLog();
    const PathText keptInput = session.InputFileName();
    PoiTable& table = session.table();
    const std::int32_t keptCount = table.PoiCount();
    const std::int32_t keptCapacity = table.capacity();
    PoiTable keptTable;
    std::unordered_map<std::uint64_t, std::string> keptValues;
    if (append) {
        keptValues = table.valuesAsRead();
    } else {
        keptTable.swap(table);
    }

    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    const Outcome outcome = run([&] { return append ? session.append(path) : session.open(path); },
                                error ? 0 : static_cast<std::uint64_t>(size), false);
    if (outcome.ok()) {
        session.log(EntriesReadLine(table.PoiCount() - (append ? keptCount : 0)));
        rememberFile(std::string(session.InputFileName().trimmed()));
        if (!append || documentName_.empty()) documentName_ = FileNameOf(session.InputFileName().trimmed());
        modified_ = append ? modified_ || table.PoiCount() != keptCount : false;
        ShowState();
        return true;
    }
    if (outcome.failure == FailureKind::ProgramError) {
        // A fault of the program itself: nothing held can be trusted to go on with.
        afterCommand();
        return false;
    }
    if (append) {
        table.setPoiCount(keptCount);
        table.valuesAsRead() = std::move(keptValues);
    } else {
        table.swap(keptTable);
    }
    table.setCapacity(keptCapacity);
    session.restoreLog(keptLog);
    session.setInputFileName(keptInput);
    // The failure stays recorded (the box said what it was), but the command was
    // taken back whole, so the run goes on: QuitRequested is left alone.
    DrawMessageLog(session.messageLog());
    ShowState();
    return false;
}

bool Desktop::OpenPath(const std::string& path, bool append) {
    if (!append && !saveChanges()) return false;
    return readFile(path, append);
}

void Desktop::OpenCommand() {
    TraceLog("File open");
    if (!saveChanges()) return;
    std::string path;
    if (!chooseInput(path)) return;
    readFile(path, false);
}

void Desktop::AppendCommand() {
    TraceLog("File Append");
    std::string path;
    if (!chooseInput(path)) return;
    readFile(path, true);
}

void Desktop::SaveCommand() {
    TraceLog("File save");
    TraceLog("Subroutine Save");
    if (session.table().PoiCount() == 0) {
        ShowMessageBox(kButtonsOk, kIconInformation, 1, kNothingToSaveText, kNothingToSaveTitle);
        return;
    }
    std::string path = session.OutputFileName().isBlank() ? FolderOfPath(session.InputFileName().trimmed()).str()
                                                          : FolderOfPath(session.OutputFileName().trimmed()).str();
    SelectFile(SaveFilterText(), FileDialogMode::Save, path, "Save File");
    if (LastDialogResult() == 1) {
        // A save writes some tens of bytes an entry: enough to tell a long one.
        const auto bytes = static_cast<std::uint64_t>(session.table().PoiCount()) * kBytesAnEntry;
        const Outcome outcome = run([&] { return session.save(path); }, bytes, true);
        if (outcome.ok() || outcome.entries > 0) {
            modified_ = false;
            documentName_ = FileNameOf(session.OutputFileName().trimmed());
            rememberFile(std::string(session.OutputFileName().trimmed()));
        }
        if (!outcome.ok()) {
            // The box said why; the log keeps that the save did not complete.
            session.log(outcome.failure == FailureKind::Cancelled ? kSaveCancelledLine
                        : outcome.entries > 0                        ? kSaveIncompleteLine
                                                                     : kSaveFailedLine);
        }
        ShowState();
        afterCommand();
    }
    TraceLog("Exit from Subroutine Save");
}

// With entries not yet saved, asks what to do with them: true when the caller
// may go on (saved, or the user let them go).
bool Desktop::saveChanges() {
    if (!modified_ || session.table().PoiCount() == 0) return true;
    const std::string name = documentName_.empty() ? std::string("The table") : documentName_;
    switch (AskToSaveChanges(name + " has entries that are not saved.\rSave them first?", kProgramTitle)) {
        case UnsavedAnswer::Save:
            SaveCommand();
            return !modified_;
        case UnsavedAnswer::Discard:
            return true;
        case UnsavedAnswer::Cancel:
        default:
            return false;
    }
}

void Desktop::RequestQuit() {
    if (saveChanges()) QuitRequested = true;
}

}  // namespace wms
