/*
 * Gives the tests one global desktop run to work on, built on first use and replaced before and
 * after each fixture test. The fixture installs its scripted backend before it builds the new run.
 * The file helpers either call the run's session directly or queue a dialog answer and run the
 * desktop command. Readers and writers can also be run straight on the run's table, and the
 * remaining helpers compare boxes, copy entries, call shell programs and list fixtures.
 */
#include "tests/test_support.hpp"
#include "toolkit/dialogs/dialogs.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "core/trace.hpp"
#include "core/clock.hpp"

namespace wms::test {

// Needs a running test, since current_test_info() is null outside one. Parameterized names contain
// slashes, which would make nested folders: "Files/Read.Works/0" becomes "Files_Read.Works_0". A
// second TestFolder in the same test gets the same path and empties it.
TestFolder::TestFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    dir_ = std::filesystem::temp_directory_path() / ("wms-test-" + std::to_string(::getpid())) / name;
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
}

TestFolder::~TestFolder() {
    std::error_code ignored;
    // The error_code overloads keep a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(dir_, ignored);
    std::filesystem::remove(dir_.parent_path(), ignored);  // the process's folder, once it is empty
}

std::string TestFolder::write(std::string_view name, std::string_view bytes) const {
    const std::string path = pathIn(name);
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

namespace {
std::unique_ptr<Desktop> g_desktop;  // the current test's run
}  // namespace

Desktop& CurrentDesktop() {
    if (!g_desktop) g_desktop = std::make_unique<Desktop>();
    return *g_desktop;
}

void StartFreshRun() {
    SetClockForTesting(std::nullopt);  // first: the Garmin date and time of the new run read the clock
    CloseTraceLog();
    TraceFlags = 0;
    // The old run is destroyed here, so references taken earlier from CurrentDesktop() must not be
    // used afterwards.
    g_desktop = std::make_unique<Desktop>();
}

void ProgramTest::SetUp() {
    InstallToolkitBackend(&backend_);
    StartFreshRun();
    // Also undoes the folder that traceWrittenBy set in an earlier test.
    ProgramFolder = RuntimeFolder();
}

void ProgramTest::TearDown() {
    // The installed pointer is to a member of this fixture, so it must be withdrawn before the
    // fixture is destroyed.
    InstallToolkitBackend(nullptr);
    StartFreshRun();  // so that a test without this fixture starts clean too
}

std::string ProgramTest::oneBoxText(std::string_view title) const {
    const auto& boxes = backend_.messageBoxes;
    EXPECT_EQ(boxes.size(), 1u) << "message boxes shown";
    // EXPECT_EQ doesn't end the function, so an empty list must return before boxes[0] is read.
    if (boxes.empty()) return "";
    EXPECT_EQ(boxes[0].title, title);
    return boxes[0].text;
}

::testing::AssertionResult ProgramTest::readWholeWithoutBox(std::size_t entries) const {
    if (PoiCount() != static_cast<int>(entries)) {
        return ::testing::AssertionFailure() << PoiCount() << " entries read, " << entries << " expected";
    }
    if (!backend_.messageBoxes.empty()) {
        return ::testing::AssertionFailure() << "a box was shown: " << backend_.messageBoxes[0].title << ": "
                                             << backend_.messageBoxes[0].text;
    }
    return ::testing::AssertionSuccess();
}

std::string ProgramTest::bytesWrittenBy(WriterFunction writer, std::string_view name) const {
    RunWriter(writer, pathIn(name));
    return readFile(pathIn(name));
}

std::string ProgramTest::traceWrittenBy(const std::function<void()>& body) const {
    ProgramFolder = dir().string() + "/";
    TraceFlags = 1;
    EXPECT_TRUE(OpenTraceLog()) << "the trace log did not open";
    body();
    // The log is closed before it is read back. If body throws, this is skipped and StartFreshRun
    // in TearDown closes it.
    CloseTraceLog();
    TraceFlags = 0;
    return readFile(pathIn("debug.txt"));
}

void ProgramTest::openFile(const std::string& path) { CurrentDesktop().session.open(path); }

void ProgramTest::appendFile(const std::string& path) { CurrentDesktop().session.append(path); }

void ProgramTest::openCommand(const std::string& path) {
    // Queued first, because the command asks for the file while it runs.
    backend_.fileAnswers.push_back(path);
    CurrentDesktop().OpenCommand();
}

void ProgramTest::appendCommand(const std::string& path) {
    backend_.fileAnswers.push_back(path);
    CurrentDesktop().AppendCommand();
}

void ProgramTest::saveFile(const std::string& path) { CurrentDesktop().session.save(path); }

void ProgramTest::saveCommand(const std::string& path) {
    backend_.fileAnswers.push_back(path);
    CurrentDesktop().SaveCommand();
}

::testing::AssertionResult ShowedOneBox(const ScriptedBackend& backend, std::string_view title,
                                        std::string_view text, int icon) {
    const auto& boxes = backend.messageBoxes;
    if (boxes.size() == 1 && boxes[0].title == title && boxes[0].text == text && boxes[0].icon == icon &&
        boxes[0].buttons == kButtonsOk) {
        return ::testing::AssertionSuccess();
    }
    auto failure = ::testing::AssertionFailure() << boxes.size() << " message boxes shown";
    for (const auto& box : boxes) {
        failure << "\n  \"" << box.title << "\" \"" << box.text << "\" icon " << box.icon << " buttons " << box.buttons;
    }
    return failure;
}

PoiEntry& AddAt(float latitude, float longitude, std::string_view name) {
    PoiEntry& entry = *AddEntry();
    entry.latitude = latitude;
    entry.longitude = longitude;
    entry.name = name;
    return entry;
}

std::vector<PoiEntry> TableEntries() {
    std::vector<PoiEntry> entries;
    // Positions count from 1, so three entries are read as 1, 2, 3.
    for (int i = 1; i <= PoiCount(); ++i) entries.push_back(Poi(i));
    return entries;
}

bool HavePeer(std::string_view program) {
    // Zero means the shell found the name; on Linux an exit status of 1 comes back as 256.
    return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

std::string CommandOutput(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[4096];
    // Output of 10000 bytes arrives as 4096, 4096 and 1808, then a read of 0 ends the loop.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << command;
    return output;
}

std::string RuntimeFolder() { return WMS_RUNTIME_FOLDER "/"; }

std::vector<std::string> FixturesOf(std::string_view extension) {
    const std::string wanted = "." + LowerCase(extension);
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(WMS_FIXTURES_FOLDER)) {
        // extension() includes the dot, so "gpx" is compared as ".gpx" and matches "A.GPX".
        if (entry.is_regular_file() && LowerCase(entry.path().extension().string()) == wanted) {
            files.push_back(entry.path().string());
        }
    }
    // Directory iteration has no specified order.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace wms::test

namespace wms {

void RunReader(ReaderFunction reader) {
    InputFile in(InputFileName().str(), RunReporter());
    reader(in, RunTable(), Settings(), RunReporter());
}

void RunWriter(WriterFunction writer, const std::string& path) {
    // Destroyed on return, before bytesWrittenBy reads the file.
    OutputFile out(path, RunReporter());
    writer(RunTable(), out, Settings(), RunReporter());
}

}  // namespace wms
