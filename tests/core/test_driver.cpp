// Open, Append and Save: dialogs, log lines, dispatch and failures.
#include <filesystem>

#include "core/failure.hpp"
#include "core/file_io.hpp"
#include "core/message_log.hpp"
#include "core/paths.hpp"
#include "core/trace.hpp"
#include "formats/data_error_report.hpp"
#include "formats/format_table.hpp"
#include "tests/test_support.hpp"

namespace wms {
namespace {

using test::ProgramTest;

void AddNamed(const char* name, float lon, float lat) {
    PoiEntry* e = AddEntry();
    e->name = name;
    e->longitude = lon;
    e->latitude = lat;
}

TEST_F(ProgramTest, SaveWithNothingHeldIsRefused) {
    backend().fileAnswers.push_back(pathIn("out.csv"));
    test::CurrentDesktop().SaveCommand();
    ASSERT_EQ(backend().messageBoxes.size(), 1u);
    EXPECT_EQ(backend().messageBoxes[0].title, "Nothing to save");
    EXPECT_EQ(backend().messageBoxes[0].text, "No entries are held.\rOpen or append a file first.");
    EXPECT_EQ(backend().messageBoxes[0].icon, kIconInformation);
    EXPECT_TRUE(backend().fileDialogs.empty());
    EXPECT_FALSE(std::filesystem::exists(pathIn("out.csv")));
}

TEST_F(ProgramTest, OpenShowsTheReadersAndLogsTheShortenedPath) {
    const std::string pubs = writeFile("pubs.asc", "-0.1, 51.5, \"Lamb\"\r\n");
    SetInputFileName("/previous/pubs.asc");
    AddNamed("held before", 1, 2);
    AppendToMessageLog("old line");
    openCommand(pubs);
    ASSERT_EQ(backend().fileDialogs.size(), 1u);
    const auto& dialog = backend().fileDialogs[0];
    EXPECT_EQ(dialog.title, "Open File");
    EXPECT_EQ(dialog.mode, FileDialogMode::Open);
    EXPECT_EQ(dialog.startPath, "/previous/pubs.asc");
    EXPECT_EQ(InputFileName().str(), pubs);
    // A chosen file replaces what was held, and the log starts again.
    EXPECT_EQ(LogLines(),
              (std::vector<std::string>{"Reading from ... " + ShortenPath(pubs, 50).str(), "1 POI entry read"}));
    ASSERT_EQ(PoiCount(), 1);
    EXPECT_EQ(Poi(1).name.str(), "Lamb");
    EXPECT_TRUE(backend().messageBoxes.empty());
}

TEST_F(ProgramTest, OpenListsAllReadableFilesFirstThenEachKind) {
    backend().fileAnswers.push_back(std::nullopt);
    test::CurrentDesktop().AppendCommand();
    ASSERT_EQ(backend().fileDialogs.size(), 1u);
    const std::string& filter = backend().fileDialogs[0].filter;
    // "All POI files (P)|P|" comes first, so the dialog opens on it; P holds
    // every readable extension. The kinds one by one follow, in their order.
    const std::string head = "All POI files (";
    ASSERT_EQ(filter.substr(0, head.size()), head);
    const std::size_t close = filter.find(")|");
    ASSERT_NE(close, std::string::npos);
    const std::string patterns = filter.substr(head.size(), close - head.size());
    EXPECT_EQ(patterns.substr(0, 35), "*.asc;*.ov2;*.mxf;*.wpt;*.psp;*.txt");
    for (const ReaderFormat& format : ReaderFormats()) {
        EXPECT_NE(patterns.find("*." + std::string(format.extension)), std::string::npos) << format.extension;
    }
    const std::string rest = filter.substr(close + 2);
    ASSERT_EQ(rest.substr(0, patterns.size() + 1), patterns + "|");
    const std::string kinds =
        "TomTom Text (*.asc)|*.asc|TomTom Overlays (*.ov2)|*.ov2|Maptech Marks (*.mxf)|*.mxf|"
        "Garmin Waypoints (*.wpt)|*.wpt|Pocket Streets Pushpins (*.psp)|*.psp|MapSource Text (*.txt)|*.txt|";
    EXPECT_EQ(rest.substr(patterns.size() + 1, kinds.size()), kinds);
}

TEST_F(ProgramTest, CancelledOpenKeepsTheTableTheLogAndTheNames) {
    SetInputFileName(pathIn("in.asc"));
    AddNamed("kept", 1, 2);
    AddNamed("kept too", 3, 4);
    AppendToMessageLog("Reading from ... in.asc");
    backend().fileAnswers.push_back(std::nullopt);
    test::CurrentDesktop().OpenCommand();
    EXPECT_EQ(PoiCount(), 2);
    EXPECT_EQ(LogLines(), std::vector<std::string>{"Reading from ... in.asc"});
    EXPECT_EQ(backend().clearCount, 0);
    EXPECT_EQ(InputFileName().str(), pathIn("in.asc"));  // a cancelled dialog changes no name

    // A later save still writes what was loaded.
    saveFile(pathIn("out.csv"));
    EXPECT_EQ(LogLines().back(), "2 POI entries written");
    EXPECT_EQ(readFile(pathIn("out.csv")),
              "Longitude, Latitude, Name, Information\r\n"
              "   1.00000,   2.00000, \"kept\", \"\"\r\n"
              "   3.00000,   4.00000, \"kept too\", \"\"\r\n");
}

TEST_F(ProgramTest, OpenOrAppendOfAFileNoReaderTakesIsRefusedAndChangesNothing) {
    struct Case {
        const char* name;
        void (Desktop::*command)();
        const char* reason;
    };
    std::filesystem::create_directories(dir() / "maps.v2");
    const Case cases[] = {
        {"x.doc", &Desktop::OpenCommand, "No file type has the extension \"doc\"."},
        {"x.doc", &Desktop::AppendCommand, "No file type has the extension \"doc\"."},
        {"PUBS.ASCII", &Desktop::OpenCommand, nullptr},  // the first three letters count: read as .asc
        {"notes", &Desktop::OpenCommand, "The file name has no extension."},
        {"notes.", &Desktop::OpenCommand, "The file name has no extension."},
        {"maps.v2/notes", &Desktop::AppendCommand, "The file name has no extension."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::StartFreshRun();
        backend().messageBoxes.clear();
        SetInputFileName(pathIn("in.ov2"));
        AddNamed("kept", 1, 2);
        AppendToMessageLog("Reading from ... in.ov2");
        const std::string path = writeFile(c.name, "-0.1, 51.5, \"Lamb\"\r\n");
        backend().fileAnswers.push_back(path);

        (test::CurrentDesktop().*c.command)();

        if (c.reason == nullptr) {
            EXPECT_TRUE(backend().messageBoxes.empty());
            EXPECT_EQ(RecordedFailure(), FailureKind::None);
            EXPECT_EQ(PoiCount(), 1);
            EXPECT_EQ(Poi(1).name.str(), "Lamb");
            continue;
        }
        ASSERT_EQ(backend().messageBoxes.size(), 1u);
        const auto& box = backend().messageBoxes[0];
        EXPECT_EQ(box.title, "Unsupported file type");
        EXPECT_EQ(box.icon, kIconExclamation);
        EXPECT_EQ(RecordedFailure(), FailureKind::UnsupportedType);
        EXPECT_FALSE(QuitRequested());
        EXPECT_EQ(box.text.substr(0, box.text.find("\rChoose one of: asc, ov2, mxf, wpt, psp, txt")),
                  "Cannot read " + path + "\r" + c.reason);
        EXPECT_EQ(LogLines(), std::vector<std::string>{"Reading from ... in.ov2"});
        EXPECT_EQ(PoiCount(), 1);
        EXPECT_EQ(Poi(1).name.str(), "kept");
        EXPECT_EQ(InputFileName().str(), pathIn("in.ov2"));
    }
}

TEST_F(ProgramTest, AppendKeepsTableAndSaveStartsInTheLastInputFolder) {
    AddNamed("first", 1, 2);
    std::filesystem::create_directories(dir() / "second");
    const std::string second = writeFile("second/more.asc", "");
    appendCommand(second);
    EXPECT_EQ(PoiCount(), 1);
    EXPECT_EQ(InputFileName().str(), second);

    saveCommand(pathIn("out.csv"));
    ASSERT_EQ(backend().fileDialogs.size(), 2u);
    const auto& dialog = backend().fileDialogs[1];
    EXPECT_EQ(dialog.title, "Save File");
    EXPECT_EQ(dialog.mode, FileDialogMode::Save);
    EXPECT_EQ(dialog.startPath, (dir() / "second").string() + "/");
    EXPECT_EQ(dialog.filter,
              "TomTom Overlay (*.ov2)|*.ov2|Maptech Marks (*.mxf)|*.mxf|Garmin Waypoints (*.wpt)|*.wpt|"
              "TomTom ASCII (*.asc)|*.asc|AutoRoute (*.csv)|*.csv|AutoRoute Continental (*.tab)|*.tab|"
              "GPX (*.gpx)|*.gpx|KML (*.kml)|*.kml|KMZ (*.kmz)|*.kmz|"
              "GeoJSON (*.geojson;*.json)|*.geojson;*.json|Garmin custom POIs (*.gpi)|*.gpi|");
}

TEST_F(ProgramTest, SaveLogsOutputAndCountLines) {
    SetInputFileName(pathIn("in.ov2"));
    AddNamed("A", 1, 2);
    AddNamed("B", 3, 4);
    AddNamed("C", 5, 6);
    saveFile(pathIn("out.csv"));
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"Output to ... " + ShortenPath(pathIn("out.csv"), 50).str(),
                                                    "3 POI entries written"}));
    EXPECT_EQ(OutputFileName().str(), pathIn("out.csv"));
    EXPECT_TRUE(std::filesystem::exists(pathIn("out.csv")));
}

TEST_F(ProgramTest, OsgbModeChangesOnlyTheAscOutputLine) {
    SetInputFileName(pathIn("in.ov2"));
    AscCoordMode() = true;
    AddNamed("A", 1, 2);
    saveFile(pathIn("out.csv"));
    EXPECT_EQ(LogLines().at(0), "Output to ... " + ShortenPath(pathIn("out.csv"), 50).str());
    // The grid line for .asc output is checked with the ASCII writer's tests.
}

TEST_F(ProgramTest, SaveToAnUnknownExtensionWritesAndLogsNothing) {
    SetInputFileName(pathIn("in.ov2"));
    AddNamed("A", 1, 2);
    saveFile(pathIn("out.xyz"));
    EXPECT_NE(oneBoxText("Unsupported file type").find("\"xyz\""), std::string::npos);
    EXPECT_TRUE(LogLines().empty());
    EXPECT_FALSE(std::filesystem::exists(pathIn("out.xyz")));
}

TEST_F(ProgramTest, CancelledSaveWritesNothing) {
    SetInputFileName(pathIn("in.ov2"));
    backend().fileAnswers.push_back(std::nullopt);
    test::CurrentDesktop().SaveCommand();
    EXPECT_TRUE(LogLines().empty());
    EXPECT_TRUE(OutputFileName().isBlank());
}

TEST_F(ProgramTest, SaveIntoAMissingFolderIsReportedWithoutCountLine) {
    SetInputFileName(pathIn("in.ov2"));
    AddNamed("A", 1, 2);
    saveFile(pathIn("no/such/folder/out.csv"));
    const std::string text = oneBoxText("File Error");
    EXPECT_NE(text.find(pathIn("no/such/folder/out.csv")), std::string::npos) << text;
    EXPECT_NE(text.find("No such file or directory"), std::string::npos) << text;
    EXPECT_EQ(LogLines().size(), 1u);  // the output line only
    EXPECT_EQ(RecordedFailure(), FailureKind::OutputUnwritable);
}

TEST_F(ProgramTest, SaveNeverReplacesAFolderOrDevice) {
    SetInputFileName(pathIn("in.ov2"));
    std::filesystem::create_directories(dir() / "taken.csv");
    AddNamed("A", 1, 2);
    saveFile(pathIn("taken.csv"));
    EXPECT_EQ(backend().messageTitles(), std::vector<std::string>{"File Error"});
    EXPECT_TRUE(std::filesystem::is_directory(dir() / "taken.csv"));

    OutputFile device("/dev/null", RunReporter());
    EXPECT_FALSE(device.open());
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

// A save that fails part-way (a full disk) is tested for every writer in
// tests/formats/test_bad_input.cpp.

TEST_F(ProgramTest, ASaveKeepsTheModeOfTheFileItReplaces) {
    SetInputFileName(pathIn("in.ov2"));
    const std::string target = writeFile("out.csv", "x");
    std::filesystem::permissions(target, std::filesystem::perms(0640));
    AddNamed("A", 1, 2);
    saveFile(target);
    EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0640));
    EXPECT_EQ(readFile(target).rfind("Longitude, Latitude, Name, Information\r\n", 0), 0u);
}

TEST_F(ProgramTest, InputThatCannotBeOpenedIsReported) {
    InputFile in(pathIn("missing.ov2"), RunReporter());
    EXPECT_FALSE(in.open());
    EXPECT_EQ(RecordedFailure(), FailureKind::InputUnreadable);
    ASSERT_EQ(backend().messageBoxes.size(), 1u);
    EXPECT_EQ(backend().messageBoxes[0].text, "Cannot open " + pathIn("missing.ov2") + "\rNo such file or directory");

    InputFile folder(dir().string(), RunReporter());
    EXPECT_FALSE(folder.open());
    EXPECT_NE(backend().messageBoxes[1].text.find("Is a directory"), std::string::npos);
}

TEST_F(ProgramTest, LinesEndAtLfCrLfOrCrAndAreCutAtTheLineBuffer) {
    const std::string path = writeFile("lines.txt", "one\r\ntwo\n\r\n" + std::string(kLineBufferLength + 300, 'x') +
                                                        "\r\nlast\rcr\r\rno end");
    InputFile in(path, RunReporter());
    ASSERT_TRUE(in.open());
    std::string line;
    std::vector<std::string> lines;
    std::vector<bool> ended;
    while (in.readLine(line)) {
        lines.push_back(line);
        ended.push_back(in.lineEnded());
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "", std::string(kLineBufferLength, 'x'), "last", "cr",
                                               "", "no end"}));
    EXPECT_EQ(ended, (std::vector<bool>{true, true, true, true, true, true, true, false}));
}

TEST_F(ProgramTest, TraceWritesLinesWhenSwitchedOn) {
    EXPECT_EQ(traceWrittenBy([] { test::CurrentDesktop().SaveCommand(); }),
              " " + dir().string() + "/\r\n File save\r\n Subroutine Save\r\n");
}

TEST_F(ProgramTest, TraceIsOffByDefault) {
    ProgramFolder = dir().string() + "/";
    EXPECT_FALSE(OpenTraceLog());
    TraceLog("nothing");
    EXPECT_FALSE(std::filesystem::exists(pathIn("debug.txt")));
}

TEST_F(ProgramTest, DataErrorReportModes) {
    struct Case {
        DataErrorMode mode;
        const char* lastLine;
    } cases[] = {
        {DataErrorMode::Range, "Valid range is 0 to 60"},
        {DataErrorMode::Format, "Correct format is: Valid range is 0 to 60"},
        {DataErrorMode::Reading, "Reading: Valid range is 0 to 60"},
    };
    for (const auto& c : cases) {
        test::StartFreshRun();
        backend().messageBoxes.clear();
        DataErrorReport(RunReporter(), c.mode, "Latitude Minutes out of range   ", "Valid range is 0 to 60      ",
                        "  51'61, 0, \"X\"     ");
        const std::string text = std::string("Latitude Minutes out of range\r\rIn record:   51'61, 0, \"X\"\r") + c.lastLine;
        EXPECT_TRUE(test::ShowedOneBox(backend(), "Data Error", text, kIconExclamation));
        EXPECT_TRUE(QuitRequested());
        EXPECT_EQ(RecordedFailure(), FailureKind::DataError);
    }
}

TEST_F(ProgramTest, DataErrorReportWithBlankTexts) {
    DataErrorReport(RunReporter(), DataErrorMode::Format, "   ", "", "");
    EXPECT_EQ(backend().messageBoxes.at(0).text, "\r\rIn record: \rCorrect format is: ");
}

}  // namespace
}  // namespace wms

namespace wms {
namespace {

// A name too long to extend with the temporary file's hidden prefix and suffix
// is still saved (its temporary file takes a short name in the same folder),
// and a failed copy leaves nothing behind.
TEST_F(ProgramTest, SafeReplacementWorksForTheLongestNamesAndLeavesNoTemporaryFile) {
    SetInputFileName(pathIn("in.ov2"));
    const std::string longName = std::string(251, 'n') + ".csv";
    saveFile(pathIn(longName));
    EXPECT_TRUE(backend().messageBoxes.empty()) << backend().messageBoxes.at(0).text;
    EXPECT_EQ(readFile(pathIn(longName)), "Longitude, Latitude, Name, Information\r\n");

    std::string reason;
    EXPECT_FALSE(CopyToFile(pathIn("missing.bmp"), pathIn("copy.bmp"), &reason));
    EXPECT_TRUE(CopyToFile(test::RuntimeFolder() + "default_symbol.bmp", pathIn(longName.substr(0, 250) + ".bmp"), &reason))
        << reason;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir())) {
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
        ++files;
    }
    EXPECT_EQ(files, 2);
}

}  // namespace
}  // namespace wms
