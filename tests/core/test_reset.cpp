// ResetProgramState() brings every piece of global state back to the value a
// fresh process starts with.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.hpp"
#include "core/file_io.hpp"
#include "core/message_log.hpp"
#include "core/state.hpp"
#include "core/text_encoding.hpp"
#include "core/trace.hpp"
#include "formats/write_rules.hpp"
#include "tests/program_state_text.hpp"
#include "tests/test_support.hpp"

namespace wms {
namespace {

using namespace std::string_view_literals;

using test::ProgramTest;

// The state as a fresh process of the same libraries prints it.
std::vector<std::string> FreshProcessState() {
    std::vector<std::string> lines;
    std::FILE* program = ::popen(WMS_FRESH_STATE_PROGRAM, "r");
    // A null result means that no pipe or process could be made. If the shell starts but cannot
    // run the program, the output is simply empty, so the caller tests for an empty list to catch
    // both.
    if (program == nullptr) return lines;
    std::string line;
    // The variable is an int so that EOF stays distinct from a byte of value 255.
    for (int c = std::fgetc(program); c != EOF; c = std::fgetc(program)) {
        if (c == '\n') {
            // A line is stored when its newline arrives, so text after the last newline is not
            // returned.
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(static_cast<char>(c));
        }
    }
    ::pclose(program);
    return lines;
}

// Gives every global a value no fresh process has.
void DirtyEveryGlobal(const std::string& folder) {
    for (int i = 0; i < 3; ++i) AddEntry()->name = "entry";
    Poi(12).name = "built beyond the count";
    GarminOptions = {.prefix = "ABC"sv, .date = "01-JAN-99"sv, .time = "01:02:03"sv, .altitude = 5, .proximity = 7.5f,
                     .symbol = 9};
    MaptechOptions = {.symbolIndex = 3, .prefix = "MAP"sv};
    AscCoordMode = true;
    OverlayIndex = true;
    PoiTable.setCapacity(12345);
    TextCodePage = "WINDOWS-1251";
    ChangedTextEntries = 4;
    WriterChanges = {.replacedEntries = 1, .cutEntries = 2, .cutField = "a name", .cutLength = 39};
    NoteCoordinateAsRead(Coordinate::Latitude, 95.0f, "95.00000");

    QuitRequested = true;
    DataAltered = true;
    ProgramFolder = folder;
    TraceFlags = 1;
    OpenTraceLog();
    {
        // Both opens are meant to fail, as neither the file nor the folder exists; the block ends
        // both objects before the names below are set.
        InputFile in;
        in.open(folder + "missing.asc");
        OutputFile out;
        out.open(folder + "no/such/folder/out.ov2");
    }
    InputFileName = folder + "in.asc";
    OutputFileName = folder + "out.ov2";
    ExtensionCode = "ov2";

    // The log holds nine lines, so the tenth also makes it scroll.
    for (int k = 1; k <= 10; ++k) AppendToMessageLog("line " + std::to_string(k));
    SetMessageLogListener([](std::string_view) {});
    std::tm moment{};
    // Years count from 1900, so 103 is 2003.
    moment.tm_year = 103;
    moment.tm_mday = 1;
    SetClockForTesting(moment);
}

TEST_F(ProgramTest, ResetGivesEveryGlobalTheValueOfAFreshProcess) {
    const std::vector<std::string> fresh = FreshProcessState();
    ASSERT_FALSE(fresh.empty()) << "cannot run " << WMS_FRESH_STATE_PROGRAM;

    // The folder needs its closing slash because file names are appended to it directly.
    DirtyEveryGlobal(dir().string() + "/");
    const std::vector<std::string> dirty = test::ProgramStateText();
    // The loop below indexes both lists by the same position, so the lengths must match first.
    ASSERT_EQ(dirty.size(), fresh.size());
    // Each line must differ before the reset; otherwise the final comparison would prove nothing
    // about a global that was left untouched.
    for (std::size_t i = 0; i < fresh.size(); ++i) EXPECT_NE(dirty[i], fresh[i]) << "the test leaves it as it is";

    ResetProgramState();
    EXPECT_EQ(test::ProgramStateText(), fresh);
}

}  // namespace
}  // namespace wms
