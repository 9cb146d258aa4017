// Where a save puts its file and what it leaves behind: names as given, the
// longest names, a bitmap that never replaces a file, and no temporary file left
// when a signal stops the program mid-save.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "core/failure.hpp"
#include "core/file_io.hpp"
#include "core/message_log.hpp"
#include "tests/test_support.hpp"
#include "toolkit/temporary_files.hpp"
#include "toolkit/toolkit.hpp"

namespace wms {
namespace {

using test::ProgramTest;

// Drives opens and saves against real files in the test's own folder, then compares the message
// boxes, the recorded failure and the folder's contents with what is expected. The sorted listing
// made here is the main evidence: an exact list of names shows both that nothing was lost and that
// no temporary file remains. Tests that save without opening a file first add one entry, so that
// there is something to write.
std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    // A directory is listed in no fixed order, so the names are sorted to compare with a written
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

// Adds one entry with the same name and position as the "Mill" line in the input files, so a
// search for "Mill" finds it in any saved output.
void AddMill() {
    PoiEntry* entry = AddEntry();
    entry->name = "Mill";
    entry->longitude = -1.5f;
    entry->latitude = 51.5f;
}

TEST_F(ProgramTest, NamesAreTakenExactlyAsGivenTrailingBlanksIncluded) {
    writeFile("keep.asc", "kept");
    // This neighbour differs only by the missing trailing blank; a trimmed name would load its
    // entry instead and fail the name check below.
    writeFile("pubs.asc", "-1.5, 51.5, \"Not this one\"\n");
    const std::string blankEnded = writeFile("pubs.asc ", "-1.5, 51.5, \"Mill\"\n");
    openFile(blankEnded);
    ASSERT_EQ(PoiCount(), 1);
    EXPECT_EQ(Poi(1).name.str(), "Mill");
    EXPECT_EQ(InputFileName().str(), blankEnded);

    saveFile(pathIn("keep.asc "));
    EXPECT_TRUE(backend().messageBoxes.empty());
    // A save that dropped the blank would have overwritten this file.
    EXPECT_EQ(readFile(pathIn("keep.asc")), "kept");
    EXPECT_NE(readFile(pathIn("keep.asc ")).find("\"Mill\""), std::string::npos);
    EXPECT_EQ(OutputFileName().str(), pathIn("keep.asc "));
}

TEST_F(ProgramTest, APathLongerThanThePathFieldIsRefusedNeverCut) {
    // Each "./" adds two characters without changing which file is named. The path therefore still
    // leads to a real file, and its length is the only ground for refusing it.
    std::string longPath = dir().string() + "/";
    while (longPath.size() <= kPathLength) longPath += "./";
    writeFile("pubs.asc", "-1.5, 51.5, \"Mill\"\n");
    writeFile("out.asc", "earlier");
    // The first round opens and the second saves, with the boxes and the recorded failure cleared
    // in between so that each round is judged alone.
    for (const bool open : {true, false}) {
        backend().messageBoxes.clear();
        ClearRecordedFailure();
        const std::string path = longPath + (open ? "pubs.asc" : "out.asc");
        SetInputFileName(pathIn("in.asc"));
        if (open) {
            openFile(path);
        } else {
            AddMill();
            saveFile(path);
        }
        // This must stop the test on failure, because the next check reads the first box.
        ASSERT_EQ(backend().messageTitles(), std::vector<std::string>{"File Error"}) << open;
        EXPECT_EQ(backend().messageBoxes[0].text,
                  std::string(open ? "Cannot open " : "Cannot create ") + path + "\rFile name too long");
        EXPECT_EQ(RecordedFailure(), open ? FailureKind::InputUnreadable : FailureKind::OutputUnwritable);
        // A refused open must leave the current input name as it was.
        EXPECT_EQ(InputFileName().str(), pathIn("in.asc"));
        EXPECT_EQ(MessageLog().count, 0);
    }
    EXPECT_EQ(readFile(pathIn("out.asc")), "earlier");
}

TEST_F(ProgramTest, TheLongestFileNamesAreSaved) {
    SetInputFileName(pathIn("in.asc"));
    AddMill();
    // 255 bytes is the longest file name common Linux file systems accept, so a temporary name
    // made by lengthening the target's name would not fit.
    for (const std::size_t length : {248u, 251u, 255u}) {
        backend().messageBoxes.clear();
        const std::string name = std::string(length - 4, 'n') + ".csv";
        saveFile(pathIn(name));
        EXPECT_TRUE(backend().messageBoxes.empty()) << length;
        EXPECT_TRUE(std::filesystem::exists(pathIn(name))) << length;
    }
    EXPECT_EQ(FilesIn(dir()).size(), 3u);  // and no temporary file
}

TEST_F(ProgramTest, ACopyThatKeepsExistingFilesNeverReplacesOne) {
    const std::string source = writeFile("source.bmp", "bitmap");
    const std::string target = writeFile("made-meanwhile.bmp", "the user's own");
    std::string error;
    EXPECT_FALSE(CopyToFile(source, target, &error, Placement::KeepExisting));
    // This is the system's own text for the error that a file is already there.
    EXPECT_NE(error.find("File exists"), std::string::npos) << error;
    EXPECT_EQ(readFile(target), "the user's own");
    EXPECT_TRUE(CopyToFile(source, pathIn("new.bmp"), &error, Placement::KeepExisting)) << error;
    EXPECT_EQ(readFile(pathIn("new.bmp")), "bitmap");
    // Three names show that neither the refused copy nor the successful one left a temporary file.
    EXPECT_EQ(FilesIn(dir()), (std::vector<std::string>{"made-meanwhile.bmp", "new.bmp", "source.bmp"}));
}

// A target that is no regular file is refused with a message that says what it
// is; a symbolic link is followed to the file it names, and one that leads to
// no file is refused, never replaced by a file of ours or followed to make one.
TEST_F(ProgramTest, TargetsThatAreNoRegularFileAreRefusedByWhatTheyAre) {
    SetInputFileName(pathIn("in.asc"));
    AddMill();
    // Opening a named pipe for writing normally waits for a reader, so a save that simply opened
    // its target would hang here.
    ASSERT_EQ(::mkfifo(pathIn("pipe.csv").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/null", pathIn("null.csv"));
    // A relative link is resolved from the link's own folder. The expected message gives the full
    // path of the pipe reached, while the dangling and looping links are reported with the text
    // stored in them.
    std::filesystem::create_symlink("pipe.csv", pathIn("to-pipe.csv"));
    std::filesystem::create_symlink("nowhere/out.csv", pathIn("dangling.csv"));
    std::filesystem::create_symlink("loop-b.csv", pathIn("loop-a.csv"));
    std::filesystem::create_symlink("loop-a.csv", pathIn("loop-b.csv"));
    const struct {
        const char* name;
        std::string reason;
    } cases[] = {
        {"pipe.csv", "It is a named pipe (FIFO), not a regular file: a save replaces only a regular file, or makes a "
                     "new one."},
        {"null.csv", "It is a symbolic link to \"/dev/null\", a device, not a regular file: a save replaces only a "
                     "regular file, or makes a new one."},
        {"to-pipe.csv", "It is a symbolic link to \"" + pathIn("pipe.csv") + "\", a named pipe (FIFO), not a regular "
                        "file: a save replaces only a regular file, or makes a new one."},
        {"dangling.csv", "It is a symbolic link to \"nowhere/out.csv\", which leads to no file. Nothing is made where "
                         "it points: give the name of the file itself."},
        {"loop-a.csv", "It is a symbolic link to \"loop-b.csv\" that leads round in a loop."},
    };
    for (const auto& c : cases) {
        backend().messageBoxes.clear();
        ClearRecordedFailure();
        saveFile(pathIn(c.name));
        EXPECT_EQ(oneBoxText("File Error"), "Cannot replace " + pathIn(c.name) + "\r" + c.reason) << c.name;
        EXPECT_EQ(RecordedFailure(), FailureKind::OutputUnwritable) << c.name;
    }
    // The same six names as before: no temporary file, and nothing made at the end of a link.
    EXPECT_EQ(FilesIn(dir()),
              (std::vector<std::string>{"dangling.csv", "loop-a.csv", "loop-b.csv", "null.csv", "pipe.csv", "to-pipe.csv"}));
    // This looks at the link itself without following it, so a link replaced by a regular file
    // would be noticed.
    for (const char* link : {"null.csv", "to-pipe.csv", "dangling.csv", "loop-a.csv"}) {
        EXPECT_TRUE(std::filesystem::is_symlink(pathIn(link))) << link;
    }
    EXPECT_TRUE(std::filesystem::is_fifo(pathIn("pipe.csv")));

    // A link to a regular file is followed: the file is replaced, the link stays.
    writeFile("real.csv", "earlier");
    std::filesystem::create_symlink("real.csv", pathIn("to-real.csv"));
    backend().messageBoxes.clear();
    saveFile(pathIn("to-real.csv"));
    EXPECT_TRUE(backend().messageBoxes.empty());
    EXPECT_TRUE(std::filesystem::is_symlink(pathIn("to-real.csv")));
    EXPECT_NE(readFile(pathIn("real.csv")).find("\"Mill\""), std::string::npos);
}

TEST_F(ProgramTest, ASignalDuringASaveLeavesNoTemporaryFile) {
    // Every signal that ends a program, those that leave a core file among them.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                             SIGXCPU, SIGXFSZ, SIGIO, SIGPWR, SIGSTKFLT, SIGSYS, SIGTRAP, SIGABRT, SIGSEGV, SIGBUS,
                             SIGFPE, SIGILL, SIGRTMIN, SIGRTMIN + 3, SIGRTMAX}) {
        SCOPED_TRACE(signal);
        const std::string target = pathIn("out.csv");
        // Each signal gets its own child process, as the signal must really end the program while
        // the test runner lives on to look at the folder.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // A zero limit keeps signals such as SIGQUIT and SIGSEGV from writing a core file.
            const rlimit noCoreFile{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCoreFile);
            std::signal(signal, SIG_DFL);  // as a program starts, even under nohup
            // The handlers must be installed after the default action is set, or that call would
            // remove them again.
            InstallSaveSignalHandlers();
            SilentReporter reporter;
            OutputFile out(target, reporter);
            // _exit skips destructors and exit handlers, so the child never returns into the test
            // runner. Status 2 means the open failed and 3 that the signal did not end the child;
            // the parent prints it.
            if (!out.open()) ::_exit(2);
            // The output is neither finished nor destroyed before the signal arrives, so the
            // removal cannot come from the object's destructor.
            out.write("part of a save");
            ::raise(signal);
            ::_exit(3);  // not reached: the signal ends the program
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        // The parent must see the original signal as the cause of death, so cleaning up may not
        // turn it into an ordinary exit.
        EXPECT_EQ(WTERMSIG(status), signal);
        // Neither the target nor a temporary file may exist. The first name is read only when the
        // check fails, and then the list has one.
        EXPECT_TRUE(FilesIn(dir()).empty()) << FilesIn(dir()).front();
    }
}

}  // namespace
}  // namespace wms
