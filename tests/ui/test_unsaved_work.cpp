// The desktop never loses what it holds: a failed Open or Append is taken back,
// unsaved entries are asked about before they would go, and the title and the
// log say where the work stands.

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/paths.hpp"
#include "resources/resource_ids.hpp"
#include "tests/ui/ui_test.hpp"
#include "toolkit/dialogs/dialogs.hpp"
#include "ui/commands.hpp"
#include "ui/desktop.hpp"
#include "ui/program.hpp"

namespace wms::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class UnsavedWork : public UiTest {
protected:
    Desktop& desktop() { return CurrentDesktop(); }

    static std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (int i = 1; i <= PoiCount(); ++i) names.push_back(Poi(i).name.str());
        return names;
    }
    // n records of a TomTom text file, named prefix1 ... prefixN.
    static std::string AscRecords(int n, const std::string& prefix) {
        std::string text;
        for (int i = 1; i <= n; ++i) text += "-0.1, 51.5, \"" + prefix + std::to_string(i) + "\"\r\n";
        return text;
    }
    // After a command taken back: the table, the log (and the screen that
    // shows it), the input's name and the title are as they were, and the run goes on.
    void expectAsBefore(const std::vector<std::string>& names, const std::vector<std::string>& log,
                        const std::string& input, const std::string& title) {
        EXPECT_EQ(Names(), names);
        EXPECT_EQ(LogLines(), log);
        EXPECT_EQ(InputFileName().str(), input);
        EXPECT_EQ(desktop().WindowTitle(), title);
        EXPECT_FALSE(desktop().QuitRequested);
        EXPECT_FALSE(desktop().Modified());
        ASSERT_EQ(backend().screen.size(), log.size());
        EXPECT_EQ(backend().screen.back().text, log.back());
    }
    // Opens pubs.asc with two pubs and appends inns.asc with one inn: a table
    // that changed since it was opened.
    void holdUnsavedEntries() {
        openCommand(writeFile("pubs.asc", AscRecords(2, "Pub")));
        appendCommand(writeFile("inns.asc", AscRecords(1, "Inn")));
        ASSERT_EQ(PoiCount(), 3);
        backend().messageBoxes.clear();
    }
};

// Each command that meets a failure leaves the table, the log and the file
// names as they were before it, and the program goes on.
TEST_F(UnsavedWork, AFailedOpenOrAppendIsTakenBackWhole) {
    struct Case {
        const char* what;
        bool append;
        std::string file;  // name and bytes below
        std::string bytes;
        int capacity;
        const char* title;  // the box shown, as it always was ("" for none)
    } cases[] = {
        {"open with a bad record", false, "bad.asc", AscRecords(3, "New") + "-0.1, 99.5, \"Bad\"\r\n", 10000,
         "Data Error"},
        {"append with a bad record", true, "bad.asc", AscRecords(3, "New") + "-0.1, 99.5, \"Bad\"\r\n", 10000,
         "Data Error"},
        {"append past the storage limit", true, "many.asc", AscRecords(10, "New"), 11, "Storage limit"},
        {"open past the storage limit", false, "many.asc", AscRecords(12, "New"), 11, "Storage limit"},
        {"open of a missing file", false, "", "", 10000, "File Error"},
        {"append of a missing file", true, "", "", 10000, "File Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartFreshRun();
        backend().messageBoxes.clear();
        SetCapacity(c.capacity);
        openCommand(writeFile("held.asc", AscRecords(9, "Held")));
        const std::vector<std::string> names = Names();
        const std::vector<std::string> log = LogLines();
        const std::string input = InputFileName().str();
        const std::string title = desktop().WindowTitle();
        ASSERT_EQ(names.size(), 9u);

        const std::string path = c.file.empty() ? pathIn("no such file.asc") : writeFile(c.file, c.bytes);
        if (c.append) {
            appendCommand(path);
        } else {
            openCommand(path);
        }

        ASSERT_EQ(backend().messageBoxes.size(), 1u);
        EXPECT_EQ(backend().messageBoxes[0].title.rfind(c.title, 0), 0u) << backend().messageBoxes[0].title;
        expectAsBefore(names, log, input, title);

        // What is held is still the user's: a later save writes every entry.
        saveCommand(pathIn("kept.csv"));
        EXPECT_EQ(backend().messageBoxes.size(), 1u);
        ASSERT_TRUE(std::filesystem::exists(pathIn("kept.csv")));
        const std::string kept = readFile(pathIn("kept.csv"));
        EXPECT_NE(kept.find("Held9"), std::string::npos);
        EXPECT_EQ(kept.find("New"), std::string::npos);
    }
}

// A read cancelled anywhere (a Cancel while a worker reads a long file) is
// taken back like a failed one, with no box: the table, the log, the file
// names and the title are as before, and a later save writes only those.
TEST_F(UnsavedWork, ACancelledReadIsTakenBackWhereverItIsCut) {
    const std::string big = writeFile("big.asc", AscRecords(30000, "New"));
    const auto size = static_cast<std::uint64_t>(std::filesystem::file_size(big));
    ASSERT_GT(size, 8u * 65536u);
    std::mt19937 random(4);
    for (int k = 0; k < 24; ++k) {
        const bool append = k % 2 == 1;
        const std::uint64_t at = k < 2 ? size : std::uniform_int_distribution<std::uint64_t>(1, size)(random);
        SCOPED_TRACE((append ? "append cut at " : "open cut at ") + std::to_string(at));
        StartFreshRun();
        SetCapacity(40000);
        backend().messageBoxes.clear();
        openCommand(writeFile("held.asc", AscRecords(9, "Held")));
        const std::vector<std::string> names = Names();
        const std::vector<std::string> log = LogLines();
        const std::string input = InputFileName().str();
        const std::string title = desktop().WindowTitle();

        Reporter& reporter = desktop().reporter;
        reporter.onProgress = [&reporter, at](std::uint64_t bytes) {
            if (bytes >= at) reporter.requestCancel();
        };
        if (append) {
            appendCommand(big);
        } else {
            openCommand(big);
        }
        reporter.onProgress = nullptr;

        EXPECT_THAT(backend().messageBoxes, IsEmpty());
        expectAsBefore(names, log, input, title);
    }
    // The next read, with no cancel, is whole.
    openCommand(big);
    EXPECT_EQ(PoiCount(), 30000);
    EXPECT_THAT(backend().messageBoxes, IsEmpty());
}

// A save cancelled anywhere writes nothing: the earlier file stays, the log
// says so, and the entries stay unsaved.
TEST_F(UnsavedWork, ACancelledSaveWritesNothing) {
    SetCapacity(40000);
    openCommand(writeFile("big.asc", AscRecords(30000, "New")));
    appendCommand(writeFile("inns.asc", AscRecords(1, "Inn")));
    const std::string out = writeFile("out.csv", "earlier");
    std::mt19937 random(5);
    for (int k = 0; k < 6; ++k) {
        const std::uint64_t at = std::uniform_int_distribution<std::uint64_t>(1, 1'000'000)(random);
        SCOPED_TRACE("cut at " + std::to_string(at));
        Reporter& reporter = desktop().reporter;
        reporter.onProgress = [&reporter, at](std::uint64_t bytes) {
            if (bytes >= at) reporter.requestCancel();
        };
        saveCommand(out);
        reporter.onProgress = nullptr;
        EXPECT_THAT(backend().messageBoxes, IsEmpty());
        EXPECT_EQ(readFile(out), "earlier");
        EXPECT_EQ(LogLines().back(), "Save cancelled: nothing was written");
        EXPECT_TRUE(desktop().Modified());
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir()), std::filesystem::directory_iterator()), 3);
    }
    saveCommand(out);
    EXPECT_FALSE(desktop().Modified());
    EXPECT_NE(readFile(out).find("Inn1"), std::string::npos);
}

// The program goes on after the box: the event loop takes the next command.
TEST_F(UnsavedWork, TheEventLoopGoesOnAfterADataError) {
    const std::string bad = writeFile("bad.asc", "-0.1, 99.5, \"Bad\"\r\n");
    const std::string good = writeFile("good.asc", AscRecords(2, "Good"));
    backend().fileAnswers = {bad, good};
    backend().events = {{kEventCommand, ids::kCommandOpen}, {kEventCommand, ids::kCommandOpen}};
    EXPECT_EQ(RunProgram(desktop()), 0);
    EXPECT_THAT(backend().messageTitles(), ElementsAre("Data Error"));
    EXPECT_EQ(backend().fileDialogs.size(), 2u);
    EXPECT_THAT(Names(), ElementsAre("Good1", "Good2"));
}

TEST_F(UnsavedWork, TheTitleNamesTheFileAndMarksEntriesNotSaved) {
    EXPECT_EQ(desktop().WindowTitle(), "POI conversion utility");
    openCommand(writeFile("pubs.asc", AscRecords(2, "Pub")));
    EXPECT_EQ(backend().windowTitle, "pubs.asc - POI conversion utility");
    EXPECT_FALSE(desktop().Modified());
    appendCommand(writeFile("inns.asc", AscRecords(1, "Inn")));
    EXPECT_EQ(backend().windowTitle, "pubs.asc* - POI conversion utility");
    // An append that adds nothing changes nothing.
    openCommand(pathIn("pubs.asc"));
    appendCommand(writeFile("empty.asc", ""));
    EXPECT_EQ(backend().windowTitle, "pubs.asc - POI conversion utility");
    appendCommand(pathIn("inns.asc"));
    saveCommand(pathIn("all.csv"));
    EXPECT_EQ(backend().windowTitle, "all.csv - POI conversion utility");
    EXPECT_FALSE(desktop().Modified());
}

// Exit, the toolbar's exit button and the window's close request all ask about
// entries not yet saved; each answer does what it says. (A close request comes
// through the event loop, whose empty queue then sends another close request,
// answered Discard: a request that did not end the program shows as a second
// question.)
TEST_F(UnsavedWork, QuittingWithUnsavedEntriesAsksSaveDiscardOrCancel) {
    for (const int command : {ids::kCommandExit, ids::kCommandExitButton, 0}) {
        SCOPED_TRACE(command);
        const bool closeRequest = command == 0;
        // Asks to quit; returns whether the program went on after the request.
        const auto quit = [&] {
            const std::size_t asked = backend().unsavedQuestions.size();
            desktop().QuitRequested = false;
            if (closeRequest) {
                backend().events = {{kEventCloseRequest, 0}};
                RunEventLoop(desktop());
                return backend().unsavedQuestions.size() == asked + 2;
            }
            DispatchCommand(desktop(), command);
            EXPECT_EQ(backend().unsavedQuestions.size(), asked + 1);
            return !desktop().QuitRequested;
        };
        StartFreshRun();
        std::filesystem::remove(pathIn("saved.csv"));
        backend().unsavedQuestions.clear();
        holdUnsavedEntries();

        // Cancel: the program goes on with everything held.
        backend().unsavedAnswers = {UnsavedAnswer::Cancel};
        EXPECT_TRUE(quit());
        ASSERT_FALSE(backend().unsavedQuestions.empty());
        EXPECT_EQ(backend().unsavedQuestions[0].text, "pubs.asc has entries that are not saved.\rSave them first?");
        EXPECT_EQ(backend().unsavedQuestions[0].title, "POI conversion utility");
        EXPECT_EQ(PoiCount(), 3);
        EXPECT_TRUE(desktop().Modified());

        // Save, but the save dialog is cancelled: nothing saved, the program goes on.
        backend().unsavedAnswers = {UnsavedAnswer::Save};
        backend().fileAnswers = {std::nullopt};
        EXPECT_TRUE(quit());
        EXPECT_FALSE(std::filesystem::exists(pathIn("saved.csv")));

        // Save to a file: saved, then the program ends.
        backend().unsavedAnswers = {UnsavedAnswer::Save};
        backend().fileAnswers = {pathIn("saved.csv")};
        EXPECT_FALSE(quit());
        EXPECT_TRUE(desktop().QuitRequested);
        EXPECT_TRUE(std::filesystem::exists(pathIn("saved.csv")));

        // Discard: ends without saving.
        appendCommand(pathIn("inns.asc"));
        backend().unsavedAnswers = {UnsavedAnswer::Discard};
        EXPECT_FALSE(quit());
        EXPECT_TRUE(desktop().QuitRequested);
    }
}

TEST_F(UnsavedWork, NothingIsAskedWhenEverythingIsSaved) {
    openCommand(writeFile("pubs.asc", AscRecords(2, "Pub")));
    DispatchCommand(desktop(), ids::kCommandExit);
    EXPECT_TRUE(desktop().QuitRequested);

    StartFreshRun();
    holdUnsavedEntries();
    saveCommand(pathIn("out.csv"));
    backend().events = {{kEventCloseRequest, 0}};
    RunEventLoop(desktop());
    EXPECT_TRUE(desktop().QuitRequested);
    EXPECT_THAT(backend().unsavedQuestions, IsEmpty());
}

// Open in place of entries not yet saved asks first: Cancel keeps them and shows no file dialog.
TEST_F(UnsavedWork, OpenInPlaceOfUnsavedEntriesAsksFirst) {
    holdUnsavedEntries();
    backend().unsavedAnswers = {UnsavedAnswer::Cancel};
    backend().fileAnswers = {pathIn("inns.asc")};
    const std::size_t dialogs = backend().fileDialogs.size();
    DispatchCommand(desktop(), ids::kCommandOpen);
    EXPECT_EQ(backend().unsavedQuestions.size(), 1u);
    EXPECT_EQ(backend().fileDialogs.size(), dialogs);
    EXPECT_EQ(PoiCount(), 3);

    backend().unsavedAnswers = {UnsavedAnswer::Discard};
    DispatchCommand(desktop(), ids::kCommandOpen);
    EXPECT_THAT(Names(), ElementsAre("Inn1"));
    EXPECT_EQ(backend().windowTitle, "inns.asc - POI conversion utility");
}

TEST_F(UnsavedWork, SaveWithNothingHeldSaysSoAndIsDisabled) {
    RunProgram(desktop());
    EXPECT_FALSE(backend().commandEnabled.at(ids::kCommandSave));

    backend().fileAnswers = {pathIn("out.csv")};
    desktop().SaveCommand();
    EXPECT_TRUE(ShowedOneBox(backend(), "Nothing to save", "No entries are held.\rOpen or append a file first.",
                             kIconInformation));
    EXPECT_THAT(backend().fileDialogs, IsEmpty());
    EXPECT_FALSE(std::filesystem::exists(pathIn("out.csv")));

    backend().fileAnswers.clear();
    openCommand(writeFile("pubs.asc", AscRecords(1, "Pub")));
    EXPECT_TRUE(backend().commandEnabled.at(ids::kCommandSave));
    openCommand(writeFile("empty.asc", ""));
    EXPECT_FALSE(backend().commandEnabled.at(ids::kCommandSave));
}

// A save that fails says so in the log, after the output line, and the entries stay unsaved.
TEST_F(UnsavedWork, AFailedSaveSaysSoInTheLog) {
    holdUnsavedEntries();
    struct Case {
        const char* what;
        std::string path;
    } cases[] = {
        {"a folder that is not there", pathIn("no/such/folder/out.csv")},
        {"a type no writer has", pathIn("out.doc")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        backend().messageBoxes.clear();
        saveCommand(c.path);
        EXPECT_EQ(backend().messageBoxes.size(), 1u);
        EXPECT_EQ(LogLines().back(), "Save failed: nothing was written");
        EXPECT_TRUE(desktop().Modified());
        EXPECT_EQ(backend().windowTitle, "pubs.asc* - POI conversion utility");
        EXPECT_FALSE(desktop().QuitRequested);
    }
}

}  // namespace
}  // namespace wms::test
