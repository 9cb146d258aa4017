#pragma once
// The desktop program's run: one Session for the window's life, the Reporter
// that shows its failures in message boxes and its progress log in the
// window, and the File commands with their file dialogs.

#include "core/reporter.hpp"
#include "driver/session.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace wms {

// The program's name, the main window's title after the file's.
inline constexpr std::string_view kProgramTitle = "POI conversion utility";
// The box of Save with nothing held.
inline constexpr std::string_view kNothingToSaveTitle = "Nothing to save";
inline constexpr std::string_view kNothingToSaveText = "No entries are held.\rOpen or append a file first.";
// The log line of a save that did not complete (the box shown said why).
inline constexpr std::string_view kSaveFailedLine = "Save failed: nothing was written";
inline constexpr std::string_view kSaveCancelledLine = "Save cancelled: nothing was written";
inline constexpr std::string_view kSaveIncompleteLine = "Save failed: the files beside the output were not all written";
// The most files File > Recent files lists.
inline constexpr std::size_t kRecentFilesKept = 8;
// The stored settings the desktop keeps between runs.
inline constexpr std::string_view kLastFolderSetting = "files/lastFolder";
inline constexpr std::string_view kRecentFilesSetting = "files/recent";

// Failures as message boxes (OK only, with their icon and title); the progress
// log drawn in the window's client area, one tenth of its height a line.
//
// While a command runs on a worker thread, nothing may be shown from it: the
// reporter then keeps the failures and log lines (and what onLogLine would be
// told) and shows them when the interface thread asks, once the worker is done.
class DesktopReporter final : public Reporter {
public:
    // From now on keep what would be shown (called on the interface thread
    // before the worker starts).
    void holdShowing();
    // Shows what was kept, in order, and shows directly again (called on the
    // interface thread after the worker has ended).
    void showHeld();

protected:
    void showFailure(const Failure& failure) override;
    void showLogLine(std::string_view line, bool scrolled) override;
    void logEmptied() override;

private:
    // A failure kept to be shown.
    struct Held {
        MessageIcon icon = kIconExclamation;
        std::string text, title, place;
    };
    bool holding_ = false;
    bool logChanged_ = false;
    std::vector<Held> held_;
    std::vector<std::string> heldLines_;
    std::vector<std::string> historyLines_;  // lines shown while held, for the log's view
    std::function<void(std::string_view)> toldLines_;
};

// Clears the client area and draws every line of the log.
void DrawMessageLog(const MessageLogType& log);

class Desktop {
public:
    Desktop() : session(reporter) { session.setSingularCountLine(true); }
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // The File commands as the menu runs them. Open shows the Open File
    // selector and, on OK, opens the chosen file (the table and the progress
    // log are emptied only once a file a reader takes has been chosen; a
    // cancelled dialog keeps both). Append reads the chosen file on top of what
    // is held. Save asks for the output (after an input file has been chosen)
    // and saves the table to it.
    //
    // A failed Open or Append is taken back: the table, the log and the file
    // names are as they were before it, and the run goes on.
    void OpenCommand();
    void AppendCommand();
    void SaveCommand();
    // Opens (or appends) a file named outside the file dialog: a file argument
    // or a file dropped on the window. Returns whether it was read.
    bool OpenPath(const std::string& path, bool append);
    // Files named together (the file arguments, a drop on the window): the
    // first is opened, or appended when append is set, and the rest appended.
    // Stops at the first that cannot be read, so nothing lands on a table the
    // user did not mean to add to.
    void OpenPaths(const std::vector<std::string>& paths, bool append);
    // File > Recent files: opens entry n (0 = the newest).
    void OpenRecent(std::size_t n);
    // The files read or saved most lately, newest first, as stored between runs.
    std::vector<std::string> RecentFiles() const;

    // Exit and the window's close request: with entries not yet saved, asks
    // whether to save them first; sets QuitRequested unless the user cancels
    // (or a save asked for does not succeed).
    void RequestQuit();
    // Whether the table changed since it was opened or last saved.
    bool Modified() const { return modified_; }
    // The main window's title: the file's name, an asterisk while entries are
    // not saved, and the program's name.
    std::string WindowTitle() const;
    // Shows the title and enables Save while there is something to save.
    void ShowState();
    // A change made in the window's table (an edit, a deletion, a filter, or
    // the undo of one): the table is not saved any more.
    void MarkModified();

    // Told before a command reads into the table (which may replace it, grow
    // it, or be taken back) and after it is done, whatever the outcome: a view
    // of the table lets go of its entries in between.
    std::function<void()> onTableChanging;
    std::function<void()> onTableChanged;
    // Runs a command's work on the session and returns its outcome: inline when
    // not set. The window sets it to run long work (a file of `bytes` bytes
    // read, or a save of about that many) on a worker thread behind a progress
    // bar with Cancel; whoever runs it, failures and log lines reach the
    // screen on the interface thread.
    std::function<Outcome(const std::function<Outcome()>& work, std::uint64_t bytes, bool saving)> runWork;

    DesktopReporter reporter;
    Session session;
    // Set by Exit, by a close request and by a failure after which the run must
    // not go on; never set back. The event loop ends the program when it finds it set.
    bool QuitRequested = false;

private:
    bool chooseInput(std::string& path);
    Outcome run(const std::function<Outcome()>& work, std::uint64_t bytes, bool saving);
    bool readFile(const std::string& path, bool append);
    bool saveChanges();
    void afterCommand();
    // Puts a file at the top of the recent files and shows the list in the menu.
    void rememberFile(const std::string& path);

    bool modified_ = false;
    // The name of the file the table was last read from or saved to.
    std::string documentName_;
};

}  // namespace wms
