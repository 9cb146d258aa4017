#pragma once
// Shared test fixture: every test runs on a fresh desktop run (a Session, its
// Reporter and the File commands) with the scripted toolkit backend installed,
// and gets a fresh temporary folder.
//
// The run a test works on is reached through the short accessors at the end
// (PoiCount(), Poi(i), GarminOptions(), ...), which name the current run's
// table, settings and reporter.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/state.hpp"
#include "driver/session.hpp"
#include "formats/format_signatures.hpp"
#include "toolkit/dialogs/scripted_backend.hpp"
#include "ui/desktop.hpp"

namespace wms::test {

// A fresh folder for the running test, named after it and removed with this
// object (tests of several programs may run at once: the folder is per process).
class TestFolder {
public:
    TestFolder();
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::filesystem::path& path() const { return dir_; }
    std::string pathIn(std::string_view name) const { return (dir_ / name).string(); }
    // Writes bytes to a file in the folder and returns its path.
    std::string write(std::string_view name, std::string_view bytes) const;

private:
    std::filesystem::path dir_;
};

// A whole file as bytes ("" when missing).
std::string ReadWholeFile(const std::string& path);

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    ScriptedBackend& backend() { return backend_; }
    // The text of the one message box shown, checked to be the only one and to
    // have this title ("" when none was shown).
    std::string oneBoxText(std::string_view title) const;
    // Whether the table holds exactly `entries` entries and no box was shown:
    // a file read whole, with nothing to report.
    ::testing::AssertionResult readWholeWithoutBox(std::size_t entries) const;
    // A fresh folder for this test, removed afterwards.
    const std::filesystem::path& dir() const { return folder_.path(); }
    std::string pathIn(std::string_view name) const { return folder_.pathIn(name); }

    // Writes bytes to a file in the test folder and returns its path.
    std::string writeFile(std::string_view name, std::string_view bytes) const { return folder_.write(name, bytes); }
    // Reads a whole file as bytes ("" when missing).
    static std::string readFile(const std::string& path) { return ReadWholeFile(path); }
    // Runs a writer on the table with its output file named name in the test
    // folder, and returns the bytes written.
    std::string bytesWrittenBy(WriterFunction writer, std::string_view name) const;

    // Runs body with the trace on, its log debug.txt in the test folder, and
    // returns the bytes of the log (its first line names the folder).
    std::string traceWrittenBy(const std::function<void()>& body) const;

    // Runs the Open command on path (the scripted file dialog answers it).
    // The session's Open and Append of a file, as both front ends run them:
    // what a reader keeps of a bad file stays (the desktop takes a failed read
    // back; openCommand and appendCommand run its commands).
    void openFile(const std::string& path);
    void appendFile(const std::string& path);
    // The desktop's Open and Append commands, the file dialog answered with path.
    void openCommand(const std::string& path);
    void appendCommand(const std::string& path);
    // The session's Save to path (an empty table is written as it is).
    void saveFile(const std::string& path);
    // The desktop's Save command, the file dialog answered with path.
    void saveCommand(const std::string& path);

private:
    ScriptedBackend backend_;
    TestFolder folder_;
};

// Whether exactly one message box was shown, with this title, text and icon and
// the OK button; a failure describes the boxes that were shown.
::testing::AssertionResult ShowedOneBox(const ScriptedBackend& backend, std::string_view title,
                                        std::string_view text, int icon);

// Adds an entry at this position with this name, its other fields unset.
PoiEntry& AddAt(float latitude, float longitude, std::string_view name = "");

// Entries 1 to PoiCount, copied.
std::vector<PoiEntry> TableEntries();

// Whether a program of this name is on the PATH (a peer such as gpsbabel or ogr2ogr).
bool HavePeer(std::string_view program);
// What the shell command prints on standard output; a failing exit status fails the test.
std::string CommandOutput(const std::string& command);

// The folder holding default_symbol.bmp and the help file in the build tree.
std::string RuntimeFolder();

// The fixtures of the reader of an extension: every file under tests/fixtures
// whose name ends in "." + extension (letter case ignored), sorted by path.
std::vector<std::string> FixturesOf(std::string_view extension);

// The run the current test works on (a fresh one for each ProgramTest).
Desktop& CurrentDesktop();
// Starts a fresh run: a new table and settings (the clock's moment as a fresh
// program has it), the trace off.
void StartFreshRun();

}  // namespace wms::test

namespace wms {

// Short names of the current run's parts, as the tests use them.
inline Session& CurrentSession() { return test::CurrentDesktop().session; }
inline PoiTable& RunTable() { return CurrentSession().table(); }
inline Reporter& RunReporter() { return CurrentSession().reporter(); }
inline ConverterSettings& Settings() { return CurrentSession().settings(); }
inline std::int32_t PoiCount() { return RunTable().PoiCount(); }
inline PoiEntry& Poi(int position) { return RunTable().Poi(position); }
// Sets the table's capacity now and for every later Open or Append of the run.
inline void SetCapacity(std::int32_t capacity) {
    Settings().capacity = capacity;
    RunTable().setCapacity(capacity);
}
inline PoiEntry* AddEntry() { return AddEntry(RunTable(), RunReporter()); }
inline void ReportStorageLimit() { ReportStorageLimit(RunTable(), RunReporter()); }
inline GarminOptionsType& GarminOptions() { return Settings().GarminOptions; }
inline MaptechOptionsType& MaptechOptions() { return Settings().MaptechOptions; }
inline bool& AscCoordMode() { return Settings().AscCoordMode; }
inline bool& OverlayIndex() { return Settings().OverlayIndex; }
inline std::string& TextCodePage() { return Settings().TextCodePage; }
// Whether the run must end: a failure asked it to stop, or the window was asked to close.
inline bool QuitRequested() { return test::CurrentDesktop().QuitRequested || RunReporter().stopRequested(); }
inline bool DataAltered() { return RunReporter().DataAltered(); }
inline const MessageLogType& MessageLog() { return CurrentSession().messageLog(); }
// The lines of the progress log, oldest first.
inline std::vector<std::string> LogLines() {
    std::vector<std::string> lines;
    for (int k = 0; k < MessageLog().count; ++k) lines.push_back(MessageLog().lines[k].str());
    return lines;
}
inline FailureKind RecordedFailure() { return RunReporter().RecordedFailure(); }
inline void ClearRecordedFailure() { RunReporter().ClearRecordedFailure(); }
inline void ReportFailure(FailureKind kind, MessageIcon icon, std::string_view text, std::string_view title) {
    RunReporter().ReportFailure(kind, icon, text, title);
}
inline const PathText& InputFileName() { return CurrentSession().InputFileName(); }
inline void SetInputFileName(std::string_view path) { CurrentSession().setInputFileName(PathText(path)); }
inline const PathText& OutputFileName() { return CurrentSession().OutputFileName(); }
inline void AppendToMessageLog(std::string_view line) { CurrentSession().log(line); }
inline bool CodePageIsUtf8() { return CodePageIsUtf8(TextCodePage()); }
inline Converted CodePageToUtf8(std::string_view text) { return CodePageToUtf8(text, TextCodePage()); }
inline Converted Utf8ToCodePage(std::string_view text) { return Utf8ToCodePage(text, TextCodePage()); }
inline Converted TextAsUtf8(std::string_view text, bool textIsUtf8) { return TextAsUtf8(text, textIsUtf8, TextCodePage()); }

// Runs a reader on the input chosen last (InputFileName()), or a writer to
// path, on the current run.
void RunReader(ReaderFunction reader);
void RunWriter(WriterFunction writer, const std::string& path);

}  // namespace wms
