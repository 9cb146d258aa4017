// Start-up, the event loop and the command dispatch of the desktop program, run
// under the scripted backend.

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "core/clock.hpp"
#include "toolkit/dialogs/dialogs.hpp"
#include "core/message_log.hpp"
#include "core/state.hpp"
#include "resources/resource_ids.hpp"
#include "toolkit/resources.hpp"
#include "tests/ui/ui_test.hpp"
#include "ui/commands.hpp"
#include "ui/program.hpp"

namespace wms::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The Garmin status line for the start values. Each number sits in a field of fixed width, five
// places for the altitude, seven for the proximity and three for the symbol, so the blanks in this
// text count: the 2 needs two in front of it.
constexpr std::string_view kInitialGarminLine = " Garmin Prefix: WPT, Alt:-9999, Proximity:    0.0, Symbol:  2";

// Each test scripts the backend first, then lets RunProgram go through start-up, event loop and
// closing in one call, and examines what the backend recorded once it has returned.
class ProgramStart : public UiTest {};

// The one full record of a start that succeeds. It fixes the order of the toolkit calls, so a step
// added to start-up or moved within it has to be entered here too.
TEST_F(ProgramStart, OpensTheWindowInOrderAndShowsTheInitialStatus) {
    // The clock has to be fixed before the run, because the Garmin date and time checked at the
    // end are taken from it. A leap day just before midnight gives each part of both texts a value
    // that is easy to recognise.
    SetClockForTesting(Moment(2024, 2, 29, 23, 59, 58));

    // RunProgram returns only after the window has closed, so everything below looks at a finished
    // run.
    EXPECT_EQ(RunProgram(test::CurrentDesktop()), 0);

    // The scripted event queue is empty, so the first event is a close request.
    std::vector<std::string> expected = {"StartToolkit", "OpenMainWindow", "SetStatusBarParts", "SetStatusText",
                                         "SetStatusText", "LoadToolbar", "SetMenuCheck", "SetMenuCheck"};
    // Options > Text encoding: a check mark for each code page, then the status text.
    expected.insert(expected.end(), ids::kCodePageChoices.size(), "SetMenuCheck");
    // The SetStatusText here is the third one and belongs to the code page. NextEvent appears once
    // because the close request ends the loop at the first event taken.
    for (const char* call : {"SetStatusText", "SetWindowTitle", "SetCommandEnabled", "SetMenuList", "NextEvent",
                             "CloseMainWindow"}) {
        expected.emplace_back(call);
    }
    // Comparing the whole list catches an extra or missing call as well as a swapped pair.
    EXPECT_EQ(backend().calls, expected);
    const MainWindowSpec& window = backend().windowSpec;
    EXPECT_EQ(window.title, "POI conversion utility");
    EXPECT_EQ(window.width, 512);
    EXPECT_EQ(window.height, 256);
    EXPECT_EQ(window.x, -1);
    EXPECT_EQ(window.y, -1);
    EXPECT_EQ(window.menuId, ids::kMainMenu);
    // A window the user may resize (no fixed border).
    EXPECT_EQ(window.style, kStyleSysMenu | kStyleMinButton | kStyleMaxButton);
    // Three edges make three parts, and the status texts checked below are numbered from 1 to 3 to
    // match.
    EXPECT_THAT(backend().statusParts, ElementsAre(3333, 8000, -1));
    EXPECT_EQ(backend().statusTexts[3], " WINDOWS-1252");
    EXPECT_EQ(backend().statusTexts[1], " ASC file output coords: Long/Lat");
    EXPECT_EQ(backend().statusTexts[2], kInitialGarminLine);
    EXPECT_EQ(backend().toolbarId, ids::kMainToolbar);
    // Long/Lat and OSGB exclude each other, so start-up sets both marks, one on and one off. These
    // are the two SetMenuCheck calls that follow LoadToolbar.
    EXPECT_TRUE(backend().menuChecks[ids::kCommandLongLat]);
    EXPECT_FALSE(backend().menuChecks[ids::kCommandOsgb]);
    EXPECT_EQ(GarminOptions().date.str(), "29-FEB-24");
    EXPECT_EQ(GarminOptions().time.str(), "23:59:58");
    // The flag is false because the run has closed its window again; that it was opened is shown
    // by the call list.
    EXPECT_FALSE(backend().windowOpen);
    EXPECT_THAT(backend().messageBoxes, IsEmpty());
}

// RuntimeFolder ends in a slash, as its use in front of a file name further down shows, so
// ProgramFolder must keep the slash too. Other code appends file names to it directly.
TEST_F(ProgramStart, ProgramFolderIsTheFolderOfTheProgramFile) {
    RunProgram(test::CurrentDesktop());
    EXPECT_EQ(ProgramFolder.str(), RuntimeFolder());
}

// The symbol file is looked for before the toolkit starts. If it is missing, the message box is
// the whole run.
TEST_F(ProgramStart, WithoutTheSymbolFileShowsFileMissingAndOpensNoWindow) {
    SetProgramFileForTesting(pathIn("waymarkshift"));  // a folder without default_symbol.bmp

    // The result is 0 here as well, so a caller cannot tell this ending from an ordinary one by
    // the return value.
    EXPECT_EQ(RunProgram(test::CurrentDesktop()), 0);

    // An ASSERT, because the next line takes element 0 and must not be reached with an empty list.
    ASSERT_EQ(backend().messageBoxes.size(), 1u);
    const auto& box = backend().messageBoxes[0];
    EXPECT_EQ(box.title, "File missing");
    EXPECT_EQ(box.text,
              "Copy the TomTom Navigator default symbol file\r"
              "default_symbol.bmp into the same folder as the\r"
              "program Waymarkshift and restart.");
    // The three lines come to 46 + 47 + 33 characters. The first two counts include one \r each,
    // as the breaks are single characters and not \r\n pairs.
    EXPECT_EQ(box.text.size(), 126u);
    EXPECT_EQ(box.icon, kIconInformation);
    EXPECT_EQ(box.buttons, kButtonsOk);
    // Neither StartToolkit nor OpenMainWindow may appear, so the box has to work without either of
    // them.
    EXPECT_THAT(backend().calls, ElementsAre("ShowMessageBox"));
}

TEST_F(ProgramStart, AFolderNamedLikeTheSymbolFileDoesNotCount) {
    // With a folder of this name in place, a check that merely asks whether the path exists would
    // pass. Start-up has to ask for a file.
    std::filesystem::create_directory(dir() / "default_symbol.bmp");
    SetProgramFileForTesting(pathIn("waymarkshift"));
    RunProgram(test::CurrentDesktop());
    EXPECT_EQ(backend().messageTitles(), std::vector<std::string>{"File missing"});
}

TEST_F(ProgramStart, TraceFollowsTheRunFromStartToEnd) {
    // The trace is switched on before start-up, as a debugging build would.
    std::filesystem::copy_file(RuntimeFolder() + "default_symbol.bmp", dir() / "default_symbol.bmp");
    // The symbol file is copied before the run because this call moves the program folder to the
    // test's own. Without the copy the run would stop at the "File missing" box and never reach
    // the window.
    SetProgramFileForTesting(pathIn("waymarkshift"));
    TraceFlags = 1;
    // Long/Lat has no trace line of its own, so only the pair that brackets every command shows up
    // between the start and end lines.
    backend().events = {{kEventCommand, ids::kCommandLongLat}, {kEventCloseRequest, 0}};

    RunProgram(test::CurrentDesktop());

    // Each trace line starts with a blank and ends in \r\n, and the first one is the program
    // folder. The close request adds no "Process menu" pair, since it does not go through the
    // command dispatch.
    EXPECT_EQ(readFile(pathIn("debug.txt")), " " + dir().string() + "/\r\n"
                                             " Window initialised\r\n"
                                             " Window opened\r\n"
                                             " Toolbar set up\r\n"
                                             " Process menu\r\n"
                                             " Exit Process menu\r\n"
                                             " Window closed\r\n");
}

// ---------------------------------------------------------------- event loop

class EventLoop : public UiTest {};

// There are two ways to end the run, and only the Exit command touches the help window. Both leave
// later events in the queue.
TEST_F(EventLoop, CloseRequestEndsLikeExitButWithoutTheHelpCall) {
    // The Garmin command is there to be left over: if the loop went on after the close request,
    // the queue would be empty at the end.
    backend().events = {{kEventCloseRequest, 0}, {kEventCommand, ids::kCommandGarmin}};
    RunProgram(test::CurrentDesktop());
    EXPECT_TRUE(QuitRequested());
    EXPECT_THAT(backend().helpCalls, IsEmpty());
    EXPECT_EQ(backend().calls.back(), "CloseMainWindow");
    EXPECT_EQ(backend().events.size(), 1u);  // nothing is taken after the close request

    // The first run leaves QuitRequested set, so the second needs a fresh state. The recorded
    // calls are emptied as well, or the CloseMainWindow of the first run could satisfy the check
    // on the last call.
    test::StartFreshRun();
    backend().calls.clear();
    backend().events = {{kEventCommand, ids::kCommandExit}, {kEventCommand, ids::kCommandGarmin}};
    RunProgram(test::CurrentDesktop());
    EXPECT_THAT(backend().helpCalls, ElementsAre(""));
    EXPECT_EQ(backend().calls.back(), "CloseMainWindow");
    EXPECT_EQ(backend().events.size(), 1u);
}

// The log keeps the lines and the screen is only their drawing, so either event must be able to
// rebuild the screen from the log alone.
TEST_F(EventLoop, RepaintAndResizeRedrawEveryHeldLine) {
    for (int event : {kEventRepaint, kEventResize}) {
        AppendToMessageLog("Reading from ... /maps/pubs.asc");
        AppendToMessageLog("Output to ... /maps/pubs.ov2");
        backend().screen.clear();  // as if the window had lost its drawing
        backend().events = {{event, 0}, {kEventCloseRequest, 0}};
        // The count runs on through both rounds, so the check is made against its value just
        // before the loop starts.
        const int clears = backend().clearCount;

        // The loop is run without start-up, so what appears on the screen comes from the one event
        // under test.
        RunEventLoop(test::CurrentDesktop());

        EXPECT_EQ(backend().clearCount, clears + 1);
        ASSERT_EQ(backend().screen.size(), 2u);
        EXPECT_EQ(backend().screen[0].text, "Reading from ... /maps/pubs.asc");
        // Redrawing lays the lines out from the top again: the second line stands at 2000 in both
        // rounds and does not move further down.
        EXPECT_EQ(backend().screen[1].y, 2000);
        // The close request has set QuitRequested and the log still holds two lines. Both are put
        // back so that the resize round starts like the repaint round; otherwise it would find
        // four lines where two are expected.
        test::CurrentDesktop().QuitRequested = false;
        RunReporter().emptyLog();
    }
}

TEST_F(EventLoop, OtherEventTypesAreIgnored) {
    // The first event carries a number in the field where a command event has its id. The type
    // alone must decide whether an event is dispatched, whatever that second field holds.
    backend().events = {{3, 40002}, {kEventNone, 0}, {kEventCloseRequest, 0}};
    RunEventLoop(test::CurrentDesktop());
    // No dialog means that nothing was dispatched as a command, and no clearing means that nothing
    // was taken for a repaint.
    EXPECT_THAT(backend().fileDialogs, IsEmpty());
    EXPECT_EQ(backend().clearCount, 0);
}

// ---------------------------------------------------------------- commands

class Commands : public UiTest {};

// The dispatch writes the first and last line itself, for an id it does not know as well. What
// stands between them comes from the command, and Long/Lat and OSGB add nothing.
TEST_F(Commands, EachCommandWritesItsTraceLines) {
    struct Case {
        int id;
        std::vector<std::string> trace;
    };
    const std::vector<Case> cases = {
        // No file is chosen, so Open clears nothing.
        {ids::kCommandOpen, {"Process menu", "File open", "Subroutine Open", "Exit Process menu"}},
        {ids::kCommandAppend, {"Process menu", "File Append", "Subroutine Open", "Exit Process menu"}},
        {ids::kCommandSave, {"Process menu", "File save", "Subroutine Save", "Exit Process menu"}},
        {ids::kCommandExit, {"Process menu", "File exit", "Exit Process menu"}},
        {ids::kCommandExitButton, {"Process menu", "File exit", "Exit Process menu"}},
        {ids::kCommandMaptech,
         {"Process menu", "Maptech Options", "Subroutine Maptech_options", "Exit Subroutine Maptech_options",
          "Exit Process menu"}},
        {ids::kCommandGarmin,
         {"Process menu", "Garmin Options", "Subroutine Options", "Exit Subroutine Options", "Exit Process menu"}},
        {ids::kCommandLongLat, {"Process menu", "Exit Process menu"}},
        {ids::kCommandOsgb, {"Process menu", "Exit Process menu"}},
        {ids::kCommandHelp, {"Process menu", "Help", "Exit Process menu"}},
        {ids::kCommandAbout, {"Process menu", "Help about", "Exit Process menu"}},
        {12345, {"Process menu", "Exit Process menu"}},
    };
    // One desktop serves all rows. The Exit rows leave QuitRequested set, which does not disturb
    // the rows after them, because only the event loop acts on it and DispatchCommand is called
    // directly.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(TraceOf([&] { DispatchCommand(test::CurrentDesktop(), c.id); }), c.trace);
    }
}

// Open and Append with their file dialog cancelled.
class CancelledFileDialog : public Commands, public ::testing::WithParamInterface<int> {};

// Cancelling must cost nothing: Open may empty the table and clear the window only once a file has
// been chosen.
TEST_P(CancelledFileDialog, KeepsTableAndWindow) {
    // Only the count is set, without filling in entries. That is enough to show whether the table
    // was emptied.
    RunTable().setPoiCount(3);
    AppendToMessageLog("an earlier line");
    // An answer without a value stands for Cancel. It must be queued before the dispatch, which
    // runs the dialog to its end.
    backend().fileAnswers.push_back(std::nullopt);

    DispatchCommand(test::CurrentDesktop(), GetParam());

    EXPECT_EQ(PoiCount(), 3);
    EXPECT_EQ(MessageLog().count, 1);
    EXPECT_EQ(backend().clearCount, 0);
    ASSERT_EQ(backend().screen.size(), 1u);
    EXPECT_EQ(backend().screen[0].text, "an earlier line");
    ASSERT_EQ(backend().fileDialogs.size(), 1u);
    // Append uses the same title and mode as Open, so the dialog does not tell the two commands
    // apart.
    EXPECT_EQ(backend().fileDialogs[0].title, "Open File");
    EXPECT_EQ(backend().fileDialogs[0].mode, FileDialogMode::Open);
}

INSTANTIATE_TEST_SUITE_P(Commands, CancelledFileDialog, ::testing::Values(ids::kCommandOpen, ids::kCommandAppend),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // GoogleTest appends this text to the test's name, so it must be
                             // unique within the suite and made of letters, digits or underscores.
                             return info.param == ids::kCommandOpen ? "Open" : "Append";
                         });

TEST_F(Commands, OpenOfAChosenFileClearsTheWindowBeforeItsLine) {
    RunTable().setPoiCount(3);
    AppendToMessageLog("an earlier line");
    // A file with no records is still a chosen file, so the old table goes and the new count is 0.
    backend().fileAnswers.push_back(writeFile("empty.asc", ""));

    EXPECT_EQ(TraceOf([] { DispatchCommand(test::CurrentDesktop(), ids::kCommandOpen); }),
              (std::vector<std::string>{"Process menu", "File open", "Subroutine Open", "Window clear",
                                        "Exit Process menu"}));

    EXPECT_EQ(PoiCount(), 0);
    // Only the two lines of this read are left, so the clearing came before the first of them was
    // written.
    ASSERT_EQ(backend().screen.size(), 2u);
    // Only the fixed first 16 characters are compared, as the path after them lies in the test's
    // own folder.
    EXPECT_EQ(backend().screen[0].text.substr(0, 16), "Reading from ...");
    EXPECT_EQ(backend().screen[1].text, "0 POI entries read");
}

TEST_F(Commands, SaveRunsTheSaveDriver) {
    // With an empty table Save stops at a message box. It asks for no file name either, which the
    // count of one file dialog after the second Save confirms.
    DispatchCommand(test::CurrentDesktop(), ids::kCommandSave);
    EXPECT_EQ(backend().messageTitles(), std::vector<std::string>{"Nothing to save"});

    SetInputFileName(pathIn("pubs.asc"));
    AddAt(51.5f, -0.1f, "Lamb");
    backend().fileAnswers.push_back(pathIn("out.csv"));
    DispatchCommand(test::CurrentDesktop(), ids::kCommandSave);
    ASSERT_EQ(backend().fileDialogs.size(), 1u);
    EXPECT_EQ(backend().fileDialogs[0].title, "Save File");
    EXPECT_EQ(MessageLog().lines[1].str(), "1 POI entry written");
}

TEST_F(Commands, ShortcutKeysRunTheirMenuCommands) {
    const std::string first = writeFile("first.asc", "-0.1, 51.5, \"Lamb\"\r\n");
    const std::string second = writeFile("second.asc", "-0.2, 51.6, \"Flag\"\r\n");
    // The answers are used up in order, one for each dialog. If Ctrl+A opened a dialog, it would
    // take out.csv and the number of dialogs would be wrong.
    backend().fileAnswers = {first, second, pathIn("out.csv")};
    for (const char* keys : {"Ctrl+O", "Ctrl+Shift+O", "Ctrl+A", "Ctrl+S", "F1", "Ctrl+Q"}) backend().pressKeys(keys);
    // Queued after Ctrl+Q, this command must still be in the queue when the run ends.
    backend().events.emplace_back(kEventCommand, ids::kCommandGarmin);

    RunProgram(test::CurrentDesktop());

    // Open, then Append (Ctrl+A is not a shortcut), then Save of both entries.
    ASSERT_EQ(backend().fileDialogs.size(), 3u);
    EXPECT_EQ(backend().fileDialogs[1].title, "Open File");
    EXPECT_EQ(backend().fileDialogs[2].title, "Save File");
    EXPECT_EQ(PoiCount(), 2);
    // Each read logs its count, singular or plural as it falls.
    EXPECT_EQ(MessageLog().lines[1].str(), "1 POI entry read");
    // Open, Append and Save log two lines each, the file and then the count, so the counts stand
    // at 1, 3 and 5.
    EXPECT_EQ(MessageLog().lines[5].str(), "2 POI entries written");
    // F1 opens the help; Ctrl+Q ends the run like Exit, closing the help first.
    EXPECT_THAT(backend().helpCalls, ElementsAre(RuntimeFolder() + "Waymarkshift.hlp", ""));
    EXPECT_TRUE(QuitRequested());
    EXPECT_EQ(backend().events.size(), 1u);
    EXPECT_THAT(backend().messageBoxes, IsEmpty());
}

TEST_F(Commands, MenuShowsEachShortcutBesideItsItemWithTheTextsUnchanged) {
    const MenuDescription* menu = FindMenu(ids::kMainMenu);
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> items;
    // The lambda calls itself for submenus, so it needs a named type that it can capture by
    // reference; a variable declared with auto could not be used in its own initialiser.
    const std::function<void(const std::vector<MenuItemDescription>&)> collect = [&](const auto& list) {
        for (const MenuItemDescription& item : list) {
            items.push_back(std::string(item.text) + (item.shortcut.empty() ? "" : "\t" + std::string(item.shortcut)));
            // Going down right after adding the item puts each menu's title in front of its
            // entries. "Recent &files" has nothing beneath it because its list is empty in the
            // description.
            collect(item.items);
        }
    };
    collect(menu->menus);
    // Every item has an access key; items that open a dialog end in "...".
    EXPECT_THAT(items, ElementsAre("&File", "&Open...\tCtrl+O", "&Append...\tCtrl+Shift+O", "&Save...\tCtrl+S",
                                   "Recent &files", "E&xit\tCtrl+Q", "O&ptions", "&Maptech...", "&Garmin...",
                                   "TomTom &ASCII", "&Long/Lat", "&OSGB", "Text &encoding", "WINDOWS-1250",
                                   "WINDOWS-1251", "WINDOWS-1252", "WINDOWS-1253", "WINDOWS-1254", "WINDOWS-1255",
                                   "WINDOWS-1256", "WINDOWS-1257", "WINDOWS-1258", "ISO-8859-1", "ISO-8859-2",
                                   "ISO-8859-15", "UTF-8", "&Help", "&Waymarkshift\tF1", "&About..."));
}

TEST_F(Commands, ExitFromMenuAndToolbarClosesTheHelpWindowAndQuits) {
    for (int id : {ids::kCommandExit, ids::kCommandExitButton}) {
        // Without this reset the check on the second id would pass on the flag left by the first.
        test::CurrentDesktop().QuitRequested = false;
        backend().helpCalls.clear();
        DispatchCommand(test::CurrentDesktop(), id);
        EXPECT_TRUE(QuitRequested());
        EXPECT_THAT(backend().helpCalls, ElementsAre(""));
    }
}

TEST_F(Commands, HelpOpensTheHelpFileFromTheProgramFolder) {
    // The folder need not exist, since the backend only records the path it is asked to open.
    ProgramFolder = "/opt/waymarkshift/";
    DispatchCommand(test::CurrentDesktop(), ids::kCommandHelp);
    EXPECT_THAT(backend().helpCalls, ElementsAre("/opt/waymarkshift/Waymarkshift.hlp"));
    EXPECT_FALSE(QuitRequested());
}

TEST_F(Commands, AboutShowsTheAboutText) {
    std::string shown;
    // The text is copied out from within the dialog's run, as the dialog has been unloaded by the
    // time DispatchCommand returns.
    onDialog([&](ScriptedBackend& b) { shown = b.fieldTexts[ids::kAboutText]; });

    DispatchCommand(test::CurrentDesktop(), ids::kCommandAbout);

    EXPECT_THAT(backend().calls, ElementsAre("LoadDialog", "ShowModalDialog", "UnloadDialog"));
    // The package's version, as the build names it.
    const std::string lines = "Waymarkshift\rVersion " WMS_PACKAGE_VERSION "\r-\rPOI conversion utility.\r-\r";
    EXPECT_EQ(shown.substr(0, lines.size()), lines);
    // The opening compared above already holds all five breaks, so whatever follows it must be a
    // single line with no break at its end.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\r'), 5);
    EXPECT_LE(shown.size(), 512u);
}

// Both formats share the second status part, and the options command used last decides what it
// shows.
TEST_F(Commands, OptionsCommandsShowTheirSettingsInThePartTwoStatus) {
    DispatchCommand(test::CurrentDesktop(), ids::kCommandMaptech);
    EXPECT_EQ(backend().statusTexts[2], " Maptech Waypoint symbol:  23, Short name prefix: WPT");
    DispatchCommand(test::CurrentDesktop(), ids::kCommandGarmin);
    EXPECT_EQ(backend().statusTexts[2], kInitialGarminLine);
}

TEST_F(Commands, ChoosingOsgbTwiceKeepsTheCheckAndTheStatus) {
    // The second pass shows that the command sets the mode and does not toggle it.
    for (int time = 0; time < 2; ++time) {
        DispatchCommand(test::CurrentDesktop(), ids::kCommandOsgb);
        EXPECT_TRUE(AscCoordMode());
        EXPECT_FALSE(backend().menuChecks[ids::kCommandLongLat]);
        EXPECT_TRUE(backend().menuChecks[ids::kCommandOsgb]);
        EXPECT_EQ(backend().statusTexts[1], " ASC file output coords: OSGB");
    }
    DispatchCommand(test::CurrentDesktop(), ids::kCommandLongLat);
    EXPECT_FALSE(AscCoordMode());
    EXPECT_TRUE(backend().menuChecks[ids::kCommandLongLat]);
    EXPECT_FALSE(backend().menuChecks[ids::kCommandOsgb]);
    EXPECT_EQ(backend().statusTexts[1], " ASC file output coords: Long/Lat");
}

TEST_F(Commands, UnknownIdDoesNothing) {
    DispatchCommand(test::CurrentDesktop(), 40001);
    // An unknown id still gets its pair of trace lines, but it must not reach the backend at all.
    EXPECT_THAT(backend().calls, IsEmpty());
    EXPECT_FALSE(QuitRequested());
}

// ---------------------------------------------------------------- status lines

TEST_F(Commands, StatusLinesShowAsterisksForValuesTooWide) {
    struct Case {
        std::int32_t altitude;
        float proximity;
        std::int32_t symbol;
        std::string_view line;
    };
    // A minus sign and the decimals take up places too: -999 fills four of the altitude's five but
    // is too wide for the symbol's three, and 1234567.0 needs nine where the proximity has seven.
    const Case cases[] = {
        {123456, 0.0f, 2, " Garmin Prefix: WPT, Alt:*****, Proximity:    0.0, Symbol:  2"},
        {-999, -999.0f, -999, " Garmin Prefix: WPT, Alt: -999, Proximity: -999.0, Symbol:***"},
        {0, 1234567.0f, 19, " Garmin Prefix: WPT, Alt:    0, Proximity:*******, Symbol: 19"},
    };
    for (const Case& c : cases) {
        GarminOptions().altitude = c.altitude;
        GarminOptions().proximity = c.proximity;
        GarminOptions().symbol = c.symbol;
        EXPECT_EQ(GarminStatusLine(GarminOptions()), c.line);
    }
    MaptechOptions().symbolIndex = 0;
    // With no prefix the line ends at the colon, without the blank that otherwise stands before
    // the prefix.
    MaptechOptions().prefix = "";
    EXPECT_EQ(MaptechStatusLine(MaptechOptions()), " Maptech Waypoint symbol:   0, Short name prefix:");
}

// The dialog takes no altitude past 99999, but a value too wide for its five
// places still shows as asterisks rather than pushing the line out of shape.
TEST_F(Commands, AnAltitudeTooWideForTheStatusShowsAsAsterisks) {
    // Setting the field directly goes round the dialog's limit; six digits are one more than the
    // field holds.
    GarminOptions().altitude = 123456;
    EXPECT_EQ(GarminStatusLine(GarminOptions()), " Garmin Prefix: WPT, Alt:*****, Proximity:    0.0, Symbol:  2");
}

}  // namespace
}  // namespace wms::test
