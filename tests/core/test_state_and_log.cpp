// The POI table, its storage limit, the settings' initial values and the progress log.
#include <cstdint>
#include <string>

#include "core/message_log.hpp"
#include "core/state.hpp"
#include "tests/test_support.hpp"

namespace wms {
namespace {

using test::ProgramTest;

// Checks the run's shared state: the entry table, the option defaults and the message log. The
// fixture's backend records message boxes and drawn lines, so what the user would see can be
// compared as data. Adding an entry takes the next position until the capacity is reached; after
// that it returns null, shows a box and requests the end of the program. Appending to the log also
// draws it.
TEST_F(ProgramTest, InitialSettings) {
    EXPECT_EQ(PoiCount(), 0);
    EXPECT_EQ(GarminOptions().prefix.str(), "WPT");
    EXPECT_EQ(GarminOptions().altitude, -9999);
    EXPECT_EQ(GarminOptions().proximity, 0.0f);
    EXPECT_EQ(GarminOptions().symbol, 2);
    EXPECT_EQ(MaptechOptions().symbolIndex, 8);
    // The option holds an index, not the code itself: index 8 stands for code 23, as index 11 does
    // for 138.
    EXPECT_EQ(MaptechSymbolCode(MaptechOptions().symbolIndex), 23);
    EXPECT_EQ(MaptechSymbolCode(0), 0);
    EXPECT_EQ(MaptechSymbolCode(11), 138);
    EXPECT_EQ(MaptechOptions().prefix.str(), "WPT");
    EXPECT_FALSE(AscCoordMode());
    EXPECT_FALSE(QuitRequested());
    EXPECT_TRUE(InputFileName().isBlank());
}

TEST_F(ProgramTest, AddEntryUnsetsEveryFieldOfAReusedPosition) {
    PoiEntry* first = AddEntry();
    ASSERT_NE(first, nullptr);
    first->ident = "OLD";
    first->date = "14-JUN-03";
    first->time = "16:06:00";
    first->altitude = 12;
    first->proximity = 5.0f;
    first->symbol = 4;
    first->comment = "rich";
    RunTable().clear();  // as the Open command does

    const PoiEntry* again = AddEntry();
    // Clearing the table keeps its storage, so the same address comes back with the old values
    // still in reach; adding the entry has to unset them.
    ASSERT_EQ(again, first);
    EXPECT_TRUE(again->ident.isBlank());
    EXPECT_TRUE(again->date.isBlank());
    EXPECT_TRUE(again->time.isBlank());
    EXPECT_TRUE(again->comment.isBlank());
    // Unset numbers are marked by -9999 or -1 rather than 0, since 0 is a usable value, as the
    // default proximity shows.
    EXPECT_EQ(again->altitude, -9999);
    EXPECT_EQ(again->proximity, -1.0f);
    EXPECT_EQ(again->symbol, -1);
}

TEST_F(ProgramTest, StorageLimitAtTenThousand) {
    for (int i = 0; i < kDefaultPoiCapacity; ++i) ASSERT_NE(AddEntry(), nullptr);
    EXPECT_EQ(PoiCount(), 10000);
    EXPECT_TRUE(backend().messageBoxes.empty());
    EXPECT_FALSE(QuitRequested());

    // Entry 10001 is refused and the count stays at the limit.
    EXPECT_EQ(AddEntry(), nullptr);
    EXPECT_EQ(PoiCount(), 10000);
    EXPECT_TRUE(QuitRequested());
    EXPECT_TRUE(test::ShowedOneBox(backend(), "Storage limit", "Too many POI entries in file.\rMaximum is 10000",
                                   kIconInformation));
}

TEST_F(ProgramTest, StorageLimitNamesTheCapacityInForce) {
    // Right-aligned in six characters, widened (not starred) for larger limits.
    const struct {
        std::int32_t capacity;
        // The number takes six places directly after "is": five blanks before 5, one before 10000.
        // Longer numbers still keep one blank in front.
        const char* shown;
    } cases[] = {{5, "Maximum is     5"},
                 {kDefaultPoiCapacity, "Maximum is 10000"},
                 {123456, "Maximum is 123456"},
                 {kMaxPoiCapacity, "Maximum is 10000000"}};
    for (const auto& c : cases) {
        // A fresh run clears the program's state, but the recorded boxes belong to the backend and
        // are cleared separately.
        test::StartFreshRun();
        backend().messageBoxes.clear();
        SetCapacity(c.capacity);
        // Setting the count makes the table full at once, without adding up to ten million
        // entries.
        RunTable().setPoiCount(c.capacity);  // full, as after reading that many
        EXPECT_EQ(AddEntry(), nullptr);
        EXPECT_EQ(PoiCount(), c.capacity);
        ASSERT_EQ(backend().messageBoxes.size(), 1u);
        EXPECT_EQ(backend().messageBoxes[0].text, std::string("Too many POI entries in file.\r") + c.shown);
    }
}

TEST_F(ProgramTest, ARaisedCapacityTakesMoreEntriesAndTheResetRestoresTenThousand) {
    SetCapacity(kDefaultPoiCapacity + 5000);
    PoiEntry* first = AddEntry();
    first->name = "first";
    // Counting starts at 1 because the first entry is already in, which makes 15000 in all.
    for (int i = 1; i < kDefaultPoiCapacity + 5000; ++i) ASSERT_NE(AddEntry(), nullptr);
    EXPECT_EQ(AddEntry(), nullptr);
    EXPECT_EQ(PoiCount(), kDefaultPoiCapacity + 5000);
    // Entries stay where they were built while the table grows.
    EXPECT_EQ(&Poi(1), first);
    EXPECT_EQ(Poi(1).name.str(), "first");

    test::StartFreshRun();
    EXPECT_EQ(RunTable().capacity(), kDefaultPoiCapacity);
    EXPECT_FALSE(OverlayIndex());
    EXPECT_TRUE(Poi(1).name.isBlank());  // built afresh, nothing kept
}

TEST_F(ProgramTest, MessageLogDrawsNineLinesThenScrolls) {
    for (int k = 1; k <= 9; ++k) AppendToMessageLog("line " + std::to_string(k));
    ASSERT_EQ(backend().screen.size(), 9u);
    EXPECT_EQ(backend().clearCount, 0);
    EXPECT_EQ(backend().screen[8].x, 100);
    // Line k is drawn at height 1000 times k, so the ninth is at 9000.
    EXPECT_EQ(backend().screen[8].y, 9000);
    EXPECT_EQ(backend().screen[8].text, "line 9");

    AppendToMessageLog("line 10");
    EXPECT_EQ(MessageLog().count, 9);
    ASSERT_EQ(backend().screen.size(), 9u);
    EXPECT_EQ(backend().clearCount, 1);
    for (int k = 1; k <= 9; ++k) {
        EXPECT_EQ(backend().screen[k - 1].text, "line " + std::to_string(k + 1));
        EXPECT_EQ(backend().screen[k - 1].y, 1000 * k);
    }
}

TEST_F(ProgramTest, MessageLogCutsLongLinesAndDrawsThemTrimmed) {
    AppendToMessageLog(std::string(200, 'x'));
    AppendToMessageLog("padded   ");
    // Of the 200 characters, the first 128 are kept.
    EXPECT_EQ(backend().screen[0].text, std::string(128, 'x'));
    EXPECT_EQ(backend().screen[1].text, "padded");
    DrawMessageLog(MessageLog());
    // Still two lines, not four: drawing the log replaces what was on the screen.
    EXPECT_EQ(backend().screen.size(), 2u);
    // Emptying the log clears both the stored lines and the screen.
    RunReporter().emptyLog();
    EXPECT_TRUE(backend().screen.empty());
    EXPECT_EQ(MessageLog().count, 0);
}

}  // namespace
}  // namespace wms
