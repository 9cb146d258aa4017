// Files reach the desktop the ways a desktop user expects: named on the command
// line, dropped on the window, picked from File > Recent files; and the window
// remembers the folder and the files between runs (never the option values).

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/paths.hpp"
#include "core/text_encoding.hpp"
#include "formats/format_table.hpp"
#include "resources/resource_ids.hpp"
#include "tests/ui/ui_test.hpp"
#include "toolkit/dialogs/dialogs.hpp"
#include "toolkit/toolkit.hpp"
#include "ui/commands.hpp"
#include "ui/desktop.hpp"
#include "ui/program.hpp"

namespace wms::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class FilesAndSettings : public UiTest {
protected:
    void TearDown() override {
        SetCommandArguments(0, nullptr);
        UiTest::TearDown();
    }

    Desktop& desktop() { return CurrentDesktop(); }

    static std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (int i = 1; i <= PoiCount(); ++i) names.push_back(Poi(i).name.str());
        return names;
    }
    // A TomTom text file of the named entries.
    std::string ascFile(const std::string& file, const std::vector<std::string>& names) {
        std::string text;
        for (const std::string& name : names) text += "-0.1, 51.5, \"" + name + "\"\r\n";
        return writeFile(file, text);
    }
    // Runs the program with these file arguments (after the program's own name).
    void runWithArguments(std::vector<std::string> files) {
        arguments_ = {"waymarkshift"};
        for (std::string& file : files) arguments_.push_back(std::move(file));
        std::vector<char*> argv;
        for (std::string& argument : arguments_) argv.push_back(argument.data());
        SetCommandArguments(static_cast<int>(argv.size()), argv.data());
        RunProgram(desktop());
    }

private:
    std::vector<std::string> arguments_;
};

TEST_F(FilesAndSettings, FileArgumentsOpenTheFirstAndAppendTheRest) {
    const std::string pubs = ascFile("pubs.asc", {"Lamb", "Crown"});
    const std::string inns = ascFile("inns.asc", {"Bell"});
    const std::string more = ascFile("more.asc", {"Swan"});
    backend().unsavedAnswers.push_back(UnsavedAnswer::Discard);  // the close at the end

    runWithArguments({pubs, inns, more});

    EXPECT_THAT(Names(), ElementsAre("Lamb", "Crown", "Bell", "Swan"));
    const std::vector<std::string> log = LogLines();
    ASSERT_EQ(log.size(), 6u);
    EXPECT_THAT(log[0], ::testing::EndsWith("/pubs.asc"));
    EXPECT_THAT(log[2], ::testing::EndsWith("/inns.asc"));
    EXPECT_THAT(log[4], ::testing::EndsWith("/more.asc"));
    EXPECT_THAT((std::vector<std::string>{log[1], log[3], log[5]}),
                ElementsAre("2 POI entries read", "1 POI entry read", "1 POI entry read"));
    EXPECT_THAT(backend().messageBoxes, IsEmpty());
    // The first file names the window; what was appended is not saved yet.
    EXPECT_EQ(backend().windowTitle, "pubs.asc* - POI conversion utility");
    EXPECT_EQ(backend().unsavedQuestions.size(), 1u);
}

// A file argument that cannot be read says why, as the Open command would, and
// the run goes on with nothing appended on its behalf.
TEST_F(FilesAndSettings, AFileArgumentThatCannotBeReadStopsTheRestAndTheRunGoesOn) {
    const std::string inns = ascFile("inns.asc", {"Bell"});
    backend().events.emplace_back(kEventCommand, ids::kCommandMaptech);  // the window still takes commands

    runWithArguments({pathIn("missing.asc"), inns});

    EXPECT_EQ(backend().messageTitles(), std::vector<std::string>{"File Error"});
    EXPECT_EQ(PoiCount(), 0);
    EXPECT_TRUE(backend().calls.end() != std::find(backend().calls.begin(), backend().calls.end(), "LoadDialog"));
    EXPECT_EQ(backend().windowTitle, "POI conversion utility");
}

TEST_F(FilesAndSettings, NoFileArgumentsOpenNothing) {
    runWithArguments({});
    EXPECT_EQ(PoiCount(), 0);
    EXPECT_THAT(LogLines(), IsEmpty());
}

// Files dropped on the window: the first opened (asking first about entries not
// saved), the rest appended; with Shift held, all of them appended.
TEST_F(FilesAndSettings, DroppedFilesAreOpenedAndWithShiftAppended) {
    const std::string pubs = ascFile("pubs.asc", {"Lamb", "Crown"});
    const std::string inns = ascFile("inns.asc", {"Bell"});
    const std::string more = ascFile("more.asc", {"Swan"});

    backend().dropFiles({pubs});
    backend().dropFiles({inns, more}, /*shift=*/true);
    backend().dropFiles({more, inns});  // would replace unsaved entries: asks first, Cancel keeps them
    std::vector<std::string> afterCancel;
    backend().events.emplace_back(kEventCommand, ids::kCommandAbout);
    backend().dialogActions.push_back([&](ScriptedBackend&) { afterCancel = Names(); });
    backend().dropFiles({more, inns});  // Discard: replaced
    backend().unsavedAnswers = {UnsavedAnswer::Cancel, UnsavedAnswer::Discard, UnsavedAnswer::Discard};
    RunEventLoop(desktop());

    EXPECT_THAT(afterCancel, ElementsAre("Lamb", "Crown", "Bell", "Swan"));
    EXPECT_THAT(Names(), ElementsAre("Swan", "Bell"));
    EXPECT_EQ(backend().unsavedQuestions.size(), 3u);  // Cancel, Discard, then the close
    EXPECT_EQ(backend().windowTitle, "more.asc* - POI conversion utility");
    EXPECT_THAT(backend().messageBoxes, IsEmpty());
}

TEST_F(FilesAndSettings, DroppedFilesAfterOneAndTheShiftedFirstAreAppendedInOrder) {
    const std::string pubs = ascFile("pubs.asc", {"Lamb"});
    const std::string inns = ascFile("inns.asc", {"Bell"});
    backend().dropFiles({pubs});
    backend().dropFiles({inns, pubs}, /*shift=*/true);
    RunEventLoop(desktop());
    EXPECT_THAT(Names(), ElementsAre("Lamb", "Bell", "Lamb"));
}

// Recent files: newest first, each once, at most eight, kept between runs;
// a saved file joins them too; choosing one opens it.
TEST_F(FilesAndSettings, RecentFilesListTheFilesReadAndSavedNewestFirst) {
    std::vector<std::string> files;
    for (int i = 1; i <= 10; ++i) files.push_back(ascFile("f" + std::to_string(i) + ".asc", {"P" + std::to_string(i)}));
    for (const std::string& file : files) ASSERT_TRUE(desktop().OpenPath(file, false));
    ASSERT_TRUE(desktop().OpenPath(files[4], false));  // f5 again: moves to the top, not listed twice

    const std::vector<std::string> listed = backend().menuLists[ids::kRecentFilesList];
    ASSERT_EQ(listed.size(), kRecentFilesKept);
    EXPECT_EQ(listed[0], files[4]);
    EXPECT_EQ(listed[1], files[9]);
    EXPECT_EQ(listed[6], files[3]);  // f5 taken out from between f6 and f4
    EXPECT_EQ(listed[7], files[2]);
    EXPECT_EQ(desktop().RecentFiles(), listed);

    backend().fileAnswers.push_back(pathIn("saved.ov2"));
    desktop().SaveCommand();
    EXPECT_EQ(backend().menuLists[ids::kRecentFilesList].front(), pathIn("saved.ov2"));

    // The next run shows the stored list at start and opens its entries.
    const auto stored = backend().settings;
    StartFreshRun();
    backend() = ScriptedBackend();
    backend().settings = stored;
    backend().events.emplace_back(kEventCommand, ids::kRecentFilesList + 2);  // f5
    RunProgram(desktop());
    EXPECT_EQ(backend().menuLists[ids::kRecentFilesList].front(), files[4]);
    EXPECT_THAT(Names(), ElementsAre("P5"));
    EXPECT_THAT(backend().messageBoxes, IsEmpty());
}

TEST_F(FilesAndSettings, ARecentFileThatIsGoneSaysSoAndKeepsTheTable) {
    const std::string pubs = ascFile("pubs.asc", {"Lamb"});
    const std::string gone = ascFile("gone.asc", {"Old"});
    ASSERT_TRUE(desktop().OpenPath(gone, false));
    ASSERT_TRUE(desktop().OpenPath(pubs, false));
    std::filesystem::remove(gone);
    DispatchCommand(desktop(), ids::kRecentFilesList + 2);
    EXPECT_EQ(backend().messageTitles(), std::vector<std::string>{"File Error"});
    EXPECT_THAT(Names(), ElementsAre("Lamb"));
}

// The Open dialog starts in the folder a file was last chosen in, also in the
// next run; the option values still start from their initial values.
TEST_F(FilesAndSettings, OpenStartsInTheLastFolderButOptionsStartFresh) {
    const std::string pubs = ascFile("pubs.asc", {"Lamb"});
    backend().fileAnswers.push_back(pubs);
    desktop().OpenCommand();
    EXPECT_EQ(backend().settings[std::string(kLastFolderSetting)], FolderOfPath(pubs).str());
    GarminOptions().symbol = 9;

    const auto stored = backend().settings;
    StartFreshRun();
    backend() = ScriptedBackend();
    backend().settings = stored;
    backend().events.emplace_back(kEventCommand, ids::kCommandOpen);
    RunProgram(desktop());
    ASSERT_EQ(backend().fileDialogs.size(), 1u);
    EXPECT_EQ(backend().fileDialogs[0].startPath, FolderOfPath(pubs).str());
    EXPECT_EQ(GarminOptions().symbol, 2);
    EXPECT_EQ(backend().statusTexts[2], " Garmin Prefix: WPT, Alt:-9999, Proximity:    0.0, Symbol:  2");
}

// Options > Text encoding: the code page the 8-bit formats are read and written
// in, shown checked in the menu and in the status bar, the converter's default
// at every start.
TEST_F(FilesAndSettings, TextEncodingIsUsedByOpenAndSaveAndShownInTheStatusBar) {
    RunProgram(desktop());
    EXPECT_EQ(backend().statusTexts[3], " WINDOWS-1252");
    EXPECT_TRUE(backend().menuChecks[ids::kCommandCodePage + 2]);
    EXPECT_EQ(Settings().TextCodePage, "WINDOWS-1252");

    const std::string asc = writeFile("cafe.asc", "-0.1, 51.5, \"Caf\xe9\"\r\n");
    struct Case {
        std::size_t choice;
        std::string_view nameInGpx;  // the byte 0xE9 read in that code page, as UTF-8
    };
    for (const Case c : {Case{2, "Caf\xc3\xa9"}, Case{1, "Caf\xd0\xb9"}}) {
        SCOPED_TRACE(ids::kCodePageChoices[c.choice]);
        DispatchCommand(desktop(), ids::kCommandCodePage + static_cast<int>(c.choice));
        EXPECT_EQ(Settings().TextCodePage, ids::kCodePageChoices[c.choice]);
        EXPECT_EQ(backend().statusTexts[3], " " + std::string(ids::kCodePageChoices[c.choice]));
        for (std::size_t i = 0; i < ids::kCodePageChoices.size(); ++i) {
            EXPECT_EQ(backend().menuChecks[ids::kCommandCodePage + static_cast<int>(i)], i == c.choice);
        }
        ASSERT_TRUE(desktop().OpenPath(asc, false));
        const std::string gpx = pathIn("cafe" + std::to_string(c.choice) + ".gpx");
        backend().fileAnswers.push_back(gpx);
        desktop().SaveCommand();
        EXPECT_NE(readFile(gpx).find(std::string(c.nameInGpx)), std::string::npos);
        // ... and the .asc written back holds the same byte it was read from.
        const std::string back = pathIn("back" + std::to_string(c.choice) + ".asc");
        ASSERT_TRUE(desktop().OpenPath(gpx, false));
        backend().fileAnswers.push_back(back);
        desktop().SaveCommand();
        EXPECT_NE(readFile(back).find("Caf\xe9"), std::string::npos);
    }
    EXPECT_THAT(backend().messageBoxes, IsEmpty());

    // Every choice is a code page the converter's --codepage takes.
    for (const std::string_view name : ids::kCodePageChoices) EXPECT_TRUE(IsKnownCodePage(name)) << name;
}

// The help file's format table: one row for each extension a reader or a
// writer takes, saying truly whether it is read and whether it is written.
TEST(HelpFile, FormatTableListsEveryFormatReadOrWritten) {
    std::ifstream help(RuntimeFolder() + "Waymarkshift.hlp");
    ASSERT_TRUE(help.good());
    std::map<std::string, std::pair<std::string, std::string>> rows;  // extension: read, written
    std::string line;
    while (std::getline(help, line)) {
        if (line.rfind("| .", 0) != 0) continue;
        std::vector<std::string> cells;
        std::stringstream cellsOf(line.substr(1));
        for (std::string cell; std::getline(cellsOf, cell, '|');) {
            cell.erase(0, cell.find_first_not_of(' '));
            cell.erase(cell.find_last_not_of(' ') + 1);
            cells.push_back(cell);
        }
        ASSERT_EQ(cells.size(), 4u) << line;
        std::stringstream extensions(cells[0]);
        for (std::string extension; std::getline(extensions, extension, ',');) {
            extension.erase(0, extension.find_first_not_of(" ."));
            rows[extension] = {cells[2], cells[3]};
        }
    }
    std::map<std::string, std::pair<std::string, std::string>> expected;
    for (const ReaderFormat& format : ReaderFormats()) {
        for (const std::string_view extension : ExtensionsOf(format)) expected[std::string(extension)] = {"yes", "no"};
    }
    for (const WriterFormat& format : WriterFormats()) {
        for (const std::string_view extension : ExtensionsOf(format)) {
            auto& row = expected[std::string(extension)];
            if (row.first.empty()) row.first = "no";
            row.second = "yes";
        }
    }
    EXPECT_EQ(rows, expected);
}

// The desktop entry declares a MIME type for every extension a reader takes:
// the desktop's own types for the common formats, the package's MIME file
// (its globs) for the rest. The entry passes the files on (%F).
TEST(DesktopEntry, DeclaresATypeForEveryExtensionRead) {
    const std::filesystem::path source = std::filesystem::path(WMS_FIXTURES_FOLDER).parent_path().parent_path();
    const std::string entry = ReadWholeFile((source / "resources/waymarkshift.desktop.in").string());
    const std::string mime = ReadWholeFile((source / "packaging/waymarkshift-mime.xml").string());
    ASSERT_FALSE(entry.empty());
    ASSERT_FALSE(mime.empty());
    EXPECT_NE(entry.find("Exec=@WMS_DESKTOP_EXEC@ %F\n"), std::string::npos);
    const std::size_t line = entry.find("\nMimeType=");
    ASSERT_NE(line, std::string::npos);
    const std::string declared = entry.substr(line + 10, entry.find('\n', line + 1) - line - 10) ;
    std::map<std::string, std::string> typeOf = {
        {"gpx", "application/gpx+xml"}, {"kml", "application/vnd.google-earth.kml+xml"},
        {"kmz", "application/vnd.google-earth.kmz"}, {"csv", "text/csv"}, {"geojson", "application/geo+json"},
        {"json", "application/json"}, {"txt", "text/plain"},
    };
    // <mime-type type="T"> ... <glob pattern="*.ext"/> in the package's file.
    for (std::size_t at = mime.find("<mime-type type=\""); at != std::string::npos;
         at = mime.find("<mime-type type=\"", at + 1)) {
        const std::size_t start = at + 17;
        const std::string type = mime.substr(start, mime.find('"', start) - start);
        const std::size_t end = mime.find("</mime-type>", at);
        for (std::size_t glob = mime.find("pattern=\"*.", at); glob < end; glob = mime.find("pattern=\"*.", glob + 1)) {
            const std::size_t from = glob + 11;
            typeOf[mime.substr(from, mime.find('"', from) - from)] = type;
        }
    }
    for (const ReaderFormat& format : ReaderFormats()) {
        for (const std::string_view extension : ExtensionsOf(format)) {
            SCOPED_TRACE(std::string(extension));
            const auto type = typeOf.find(std::string(extension));
            ASSERT_NE(type, typeOf.end());
            EXPECT_NE((";" + declared).find(";" + type->second + ";"), std::string::npos) << declared;
        }
    }
}

}  // namespace
}  // namespace wms::test
