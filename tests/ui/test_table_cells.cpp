// The window's table of entries without a window: the values a cell takes and
// refuses, the text it shows, the order of a sorted column, the filter box, and
// the desktop's news of a table that an Open or Append replaces.

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/filters.hpp"
#include "tests/ui/ui_test.hpp"
#include "ui/desktop.hpp"
#include "ui/table_cells.hpp"

namespace wms::test {
namespace {

// It matters for entries whose text is not yet UTF-8: their bytes are read through this code page
// when a cell is shown, edited or filtered.
const std::string kCodePage = "CP1252";

// Most tests here build a PoiTable of their own and pass it in, so they share no entries. The last
// one works on the desktop's table through the Open and Append commands.
class TableCells : public UiTest {};

// Marks the text as UTF-8, since the literals in these tests are. Fields not set here keep the
// defaults of PoiEntry, so a test sets whatever else it needs after this call.
PoiEntry NamedEntry(std::string_view name, double latitude = 51.5, double longitude = -0.125) {
    PoiEntry entry;
    entry.name = name;
    entry.latitude = latitude;
    entry.longitude = longitude;
    entry.textIsUtf8 = true;
    return entry;
}

// A value is either taken, and then shown in its normal form, or refused with a message and a
// hint, and then the entry stays exactly as it was.
TEST_F(TableCells, ACellTakesOnlyWhatTheReadersTakeAndSaysWhyInTheirWords) {
    struct Case {
        PoiColumn column;
        std::string text;
        const char* message;  // nullptr: taken
        const char* hint;
        std::string shown;    // the cell's text afterwards, when taken
    };
    // These two lie on either side of the limit: 128 bytes are taken and 129 refused.
    const std::string longest(128, 'n');
    const std::string tooLong(129, 'n');
    std::string accented;  // 64 two-byte characters: 128 bytes
    // The limit counts bytes and not characters. These 64 letters fill it, and one plain "e" more
    // makes 129 bytes although the text has only 65 characters.
    for (int i = 0; i < 64; ++i) accented += "\xC3\xA9";
    // An empty text unsets an altitude but is refused for a position, which an entry cannot lack.
    // 1e999 is too large for a double and counts as out of range, while "nan" counts as
    // unreadable. An altitude is rounded to whole metres, 12.6 to 13, but a symbol of 1.5 is
    // refused. 29-FEB-03 fails because 2003 is no leap year. A category loses blanks, tabs and
    // line breaks at its ends, while a tab inside it is refused.
    const std::vector<Case> cases = {
        {PoiColumn::Latitude, "90", nullptr, nullptr, "90"},
        {PoiColumn::Latitude, " -45.25 ", nullptr, nullptr, "-45.25"},
        {PoiColumn::Latitude, "90.000001", "Latitude value out of range", "Valid range is -90 to 90", ""},
        {PoiColumn::Latitude, "1e999", "Latitude value out of range", "Valid range is -90 to 90", ""},
        {PoiColumn::Latitude, "north", "Cannot read the latitude", "Reading: degrees, e.g. 51.5", ""},
        {PoiColumn::Latitude, "", "Cannot read the latitude", "Reading: degrees, e.g. 51.5", ""},
        {PoiColumn::Longitude, "-180", nullptr, nullptr, "-180"},
        {PoiColumn::Longitude, "180.5", "Longitude value out of range", "Valid range is -180 to 180", ""},
        {PoiColumn::Longitude, "nan", "Cannot read the longitude", "Reading: degrees, e.g. 51.5", ""},
        {PoiColumn::Altitude, "12.6", nullptr, nullptr, "13"},
        {PoiColumn::Altitude, "", nullptr, nullptr, ""},
        {PoiColumn::Altitude, "3e9", "Elevation out of range", "Valid range is -2147483647 to 2147483647", ""},
        {PoiColumn::Altitude, "high", "Cannot read the altitude", "Reading: metres, e.g. 12", ""},
        {PoiColumn::Name, longest, nullptr, nullptr, longest},
        {PoiColumn::Name, tooLong, "Name longer than 128 bytes", "Valid length is 0 to 128 bytes", ""},
        {PoiColumn::Name, accented, nullptr, nullptr, accented},
        {PoiColumn::Name, accented + "e", "Name longer than 128 bytes", "Valid length is 0 to 128 bytes", ""},
        {PoiColumn::Name, "two\nlines", "Line break or tab in a text", "Correct format is: one line of text", ""},
        {PoiColumn::Comment, tooLong, "Comment longer than 128 bytes", "Valid length is 0 to 128 bytes", ""},
        {PoiColumn::Comment, "bad \xFF byte", "Text is not UTF-8", "Reading: characters of the desktop's text", ""},
        {PoiColumn::Date, "14-jun-03", nullptr, nullptr, "14-JUN-03"},
        {PoiColumn::Date, "29-FEB-03", "Cannot read the date", "Correct format is: DD-MMM-YY, e.g. 14-JUN-03", ""},
        {PoiColumn::Time, "23:59:59", nullptr, nullptr, "23:59:59"},
        {PoiColumn::Time, "24:00:00", "Cannot read the time", "Correct format is: HH:MM:SS, e.g. 09:05:00", ""},
        {PoiColumn::Ident, "WPT0001", nullptr, nullptr, "WPT0001"},
        {PoiColumn::Ident, "ABCDEFGHIJK", "Ident longer than 10 bytes", "Valid length is 0 to 10 bytes", ""},
        {PoiColumn::Proximity, "25.5", nullptr, nullptr, "25.5"},
        {PoiColumn::Proximity, "-1", "Proximity out of range", "Valid range is 0 to 3.40282e+38", ""},
        {PoiColumn::Symbol, "7", nullptr, nullptr, "7"},
        {PoiColumn::Symbol, "-2", "Symbol out of range", "Valid range is 0 to 2147483647", ""},
        {PoiColumn::Symbol, "1.5", "Symbol out of range", "Valid range is 0 to 2147483647", ""},
        {PoiColumn::Category, "Fuel", nullptr, nullptr, "Fuel"},
        {PoiColumn::Category, "\t Caf\xC3\xA9s \r\n", nullptr, nullptr, "Caf\xC3\xA9s"},
        {PoiColumn::Category, "   ", nullptr, nullptr, ""},
        {PoiColumn::Category, longest, nullptr, nullptr, longest},
        {PoiColumn::Category, accented, nullptr, nullptr, accented},
        {PoiColumn::Category, tooLong, "Category longer than 128 bytes", "Valid length is 0 to 128 bytes", ""},
        {PoiColumn::Category, "Food\tDrink", "Line break or tab in a text", "Correct format is: one line of text", ""},
        {PoiColumn::Category, "bad \xE9 byte", "Text is not UTF-8", "Reading: characters of the desktop's text", ""},
        {PoiColumn::SymbolName, "Flag, Blue", nullptr, nullptr, "Flag, Blue"},
        {PoiColumn::SymbolName, "", nullptr, nullptr, ""},
        {PoiColumn::SymbolName, accented + "e", "Symbol name longer than 128 bytes", "Valid length is 0 to 128 bytes",
         ""},
        {PoiColumn::SymbolName, "two\nlines", "Line break or tab in a text", "Correct format is: one line of text", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(ColumnTitle(c.column)) + " <" + c.text + ">");
        // A new table and entry for each row, so that one case cannot hide the effect of another.
        PoiTable table;
        PoiEntry entry = NamedEntry("Before");
        // These fields start out filled so that a refused value which clears a field is noticed.
        // The shared texts come from the same table that SetCell is given.
        entry.altitude = 40;
        entry.category = table.share("Before");
        entry.symbolName = table.share("Before");
        const PoiEntry before = entry;
        const auto refusal = SetCell(table, entry, c.column, c.text, kCodePage);
        if (c.message == nullptr) {
            // The text is streamed only when the check fails, which is when a refusal exists to be
            // read.
            ASSERT_FALSE(refusal.has_value()) << refusal->text();
            // What is shown can differ from what was typed: " -45.25 " comes back as "-45.25", and
            // "14-jun-03" in capitals.
            EXPECT_EQ(CellText(table, entry, c.column, kCodePage), c.shown);
        } else {
            ASSERT_TRUE(refusal.has_value());
            EXPECT_EQ(refusal->message, c.message);
            EXPECT_EQ(refusal->hint, c.hint);
            // The whole entry is compared, so a refusal must leave the other fields alone as well
            // as the one being edited.
            EXPECT_TRUE(SameEntry(entry, before)) << "a refused value changed the entry";
        }
    }
}

// Every cell shown can be typed back and gives the entry it was shown from:
// positions as floats (most readers) and as doubles, numbers set and unset,
// categories and symbol names set and unset, typed into the same table.
TEST_F(TableCells, EveryCellShownReadsBackToTheSameEntry) {
    // The fixed seed makes a failure repeatable, and the entry number in the message leads back to
    // it.
    std::mt19937 random(26);
    PoiTable table;
    const std::string accented = "Caf\xC3\xA9s";
    const std::string longest(128, 'c');
    // The empty text stands for a category that is not set, the longest one fills the 128 bytes,
    // and the last contains a comma that must come through as plain text.
    const std::string categories[] = {"", "Fuel", accented, longest, "Flag, Blue"};
    std::uniform_real_distribution<double> latitude(-90.0, 90.0);
    std::uniform_real_distribution<double> longitude(-180.0, 180.0);
    for (int i = 0; i < 2000; ++i) {
        PoiEntry entry = NamedEntry("Entry " + std::to_string(i), latitude(random), longitude(random));
        // Even entries get positions rounded to float and odd ones keep the full double. As every
        // third entry also has its numbers set, each combination of the two turns up within six
        // entries.
        if (i % 2 == 0) {
            entry.latitude = static_cast<float>(entry.latitude);
            entry.longitude = static_cast<float>(entry.longitude);
        }
        if (i % 3 == 0) {
            // The cast comes before the subtraction because the generator's numbers are unsigned;
            // without it a small remainder less 400 would wrap round. The result runs from -400 to
            // 8599.
            entry.altitude = static_cast<std::int32_t>(random() % 9000) - 400;
            // Eighths are exact in binary, and the largest value, 12499.875, fits a float without
            // rounding, so the comparison tests the cell's text and not the arithmetic.
            entry.proximity = static_cast<float>(random() % 100000) / 8.0f;
            entry.symbol = static_cast<std::int32_t>(random() % 300);
            entry.date = "07-MAR-24";
            entry.time = "13:04:59";
        }
        entry.category = table.share(categories[random() % std::size(categories)]);
        entry.symbolName = table.share(categories[random() % std::size(categories)]);
        // Typed into another entry, and typed back into the same one.
        PoiEntry typed = NamedEntry("");
        // This copy starts out equal to the entry and has each cell typed over itself, as when a
        // user opens a cell and confirms it unchanged.
        PoiEntry again = entry;
        // The cast from a plain number relies on the columns being numbered from 0 without gaps,
        // and it takes in a new column once the count includes it.
        for (int column = 0; column < kPoiColumnCount; ++column) {
            const auto c = static_cast<PoiColumn>(column);
            const std::string shown = CellText(table, entry, c, kCodePage);
            const auto refusal = SetCell(table, typed, c, shown, kCodePage);
            ASSERT_FALSE(refusal.has_value()) << ColumnTitle(c) << ": " << refusal->text();
            ASSERT_FALSE(SetCell(table, again, c, shown, kCodePage).has_value());
        }
        // Confirming a cell unchanged has to keep the position to the last bit, for the float
        // entries too, although their short text alone would not give the same double back.
        ASSERT_TRUE(SameEntry(again, entry)) << "entry " << i;
        // A float's shortest text reads back as the double nearest it, which a
        // position read as a double keeps exactly.
        if (i % 2 == 0) {
            // The float nearest 0.1, for example, is about 0.1000000015 as a double. It is shown
            // as 0.1 and read into another entry as the double 0.1. The two differ as doubles but
            // are equal once cast to float.
            ASSERT_EQ(static_cast<float>(typed.latitude), static_cast<float>(entry.latitude));
            // With the position set equal, SameEntry can compare all the remaining fields exactly.
            typed.latitude = entry.latitude;
            typed.longitude = entry.longitude;
        }
        ASSERT_TRUE(SameEntry(typed, entry))
            << "entry " << i << ": " << CellText(table, entry, PoiColumn::Latitude, kCodePage);
    }
}

// An entry held in the code page is shown in UTF-8; editing its name moves its
// comment to UTF-8 too, so both stay readable.
TEST_F(TableCells, AnEntryInTheCodePageIsShownAndEditedInUtf8) {
    PoiTable table;
    PoiEntry entry;
    entry.name = "Caf\xE9";  // é in CP1252
    entry.comment = "Cr\xE8me";
    entry.textIsUtf8 = false;
    EXPECT_EQ(CellText(table, entry, PoiColumn::Name, kCodePage), "Caf\xC3\xA9");
    // The new name arrives in UTF-8 while the comment still holds code page bytes. One flag covers
    // both texts, so the comment has to be converted in the same step.
    ASSERT_FALSE(SetCell(table, entry, PoiColumn::Name, "Caf\xC3\xA9 Bleu", kCodePage).has_value());
    EXPECT_TRUE(entry.textIsUtf8);
    EXPECT_EQ(entry.name.str(), "Caf\xC3\xA9 Bleu");
    EXPECT_EQ(entry.comment.str(), "Cr\xC3\xA8me");
    // A comment that would not fit once in UTF-8 refuses the edit of the name.
    PoiEntry full;
    // In the code page this comment is within the limit with its 100 bytes; only the conversion
    // takes it past 128.
    full.comment = std::string(100, '\xE9');  // 200 bytes in UTF-8
    full.textIsUtf8 = false;
    const auto refusal = SetCell(table, full, PoiColumn::Name, "x", kCodePage);
    ASSERT_TRUE(refusal.has_value());
    // The refusal names the comment although the name was edited, because "x" would fit and the
    // comment is what stands in the way.
    EXPECT_EQ(refusal->message, "Comment longer than 128 bytes");
    // The flag must not change before both texts are known to fit, or the old bytes would be read
    // as UTF-8.
    EXPECT_FALSE(full.textIsUtf8);
}

// Turns a sorted list of positions back into names, so that an expected order can be written out
// in a test.
std::vector<std::string> NamesInOrder(const PoiTable& table, const std::vector<std::int32_t>& positions) {
    std::vector<std::string> names;
    for (const std::int32_t p : positions) names.push_back(table.Poi(p).name.str());
    return names;
}

// Positions count from 1, as Poi takes them, so three entries give 1, 2, 3. An empty table gives
// an empty list.
std::vector<std::int32_t> AllPositions(const PoiTable& table) {
    std::vector<std::int32_t> positions(static_cast<std::size_t>(table.PoiCount()));
    for (std::size_t i = 0; i < positions.size(); ++i) positions[i] = static_cast<std::int32_t>(i + 1);
    return positions;
}

// The view's order by name, latitude or longitude is the order the converter's
// --sort gives the table itself, over random tables across the table's blocks.
TEST_F(TableCells, ASortedColumnShowsTheConvertersOrder) {
    std::mt19937 random(7);
    // Blanks at either end, mixed case, an empty name and one outside ASCII are the places where
    // two ways of comparing names could disagree.
    const char* names[] = {"  alpha", "Alpha", "beta ", "BETA", "", "gamma", "Ålborg", "zulu", "a"};
    // The sizes cover an empty table, a single entry, both sides of 256, and one large enough to
    // span many blocks.
    for (const int size : {0, 1, 255, 256, 257, 7000}) {
        for (const auto& [column, key] : {std::pair{PoiColumn::Name, SortKey::kName},
                                          std::pair{PoiColumn::Latitude, SortKey::kLatitude},
                                          std::pair{PoiColumn::Longitude, SortKey::kLongitude}}) {
            PoiTable shown;
            PoiTable sorted;
            // Room is made first, because at() below writes to places beyond the current count.
            // The count is set once the entries are in.
            shown.setCapacity(kMaxPoiCapacity);
            sorted.setCapacity(kMaxPoiCapacity);
            for (int i = 0; i < size; ++i) {
                // There are only seven latitudes, from -30 to 30, and five longitudes, from -40 to
                // 40, so equal keys are frequent and the order among them is tested as well.
                PoiEntry entry = NamedEntry(names[random() % std::size(names)], (random() % 7) * 10.0 - 30.0,
                                            (random() % 5) * 20.0 - 40.0);
                // A NaN compares false with every number, which upsets a sort that relies on a
                // plain less-than. Both sorts must give such entries the same place.
                if (random() % 50 == 0) entry.latitude = std::nan("");
                entry.ident = std::to_string(i);  // tells equal entries apart
                // at() counts from 0 while Poi() counts from 1, hence the i + 1 in the comparison
                // below.
                shown.at(static_cast<std::size_t>(i)) = entry;
                sorted.at(static_cast<std::size_t>(i)) = entry;
            }
            shown.setPoiCount(size);
            sorted.setPoiCount(size);
            std::vector<std::int32_t> positions = AllPositions(shown);
            // This reorders only the list of positions and leaves the table as it is, whereas
            // SortEntries moves the entries themselves. The idents must then agree row by row.
            SortPositions(shown, positions, column, false);
            SortEntries(sorted, key);
            for (int i = 0; i < size; ++i) {
                ASSERT_EQ(shown.Poi(positions[static_cast<std::size_t>(i)]).ident, sorted.Poi(i + 1).ident)
                    << "size " << size << ", column " << ColumnTitle(column) << ", row " << i;
            }
        }
    }
}

TEST_F(TableCells, ADescendingColumnKeepsUnsetValuesLastAndEqualOnesInTableOrder) {
    PoiTable table;
    const struct {
        const char* name;
        std::int32_t altitude;
    } rows[] = {{"a", 10}, {"b", kUnsetAltitude}, {"c", 30}, {"d", 10}, {"e", kUnsetAltitude}, {"f", -5}};
    for (const auto& row : rows) {
        PoiEntry& entry = *AddEntry(table, RunReporter());
        // The whole entry is assigned first; doing it after the altitude was set would wipe the
        // altitude out again.
        entry = NamedEntry(row.name);
        entry.altitude = row.altitude;
    }
    std::vector<std::int32_t> positions = AllPositions(table);
    SortPositions(table, positions, PoiColumn::Altitude, true);
    // Descending is not ascending read backwards: that would give e, b, c, d, a, f. Here the unset
    // b and e stay last, and a comes before d because both are 10 and a is first in the table.
    EXPECT_THAT(NamesInOrder(table, positions), ::testing::ElementsAre("c", "a", "d", "f", "b", "e"));
    SortPositions(table, positions, PoiColumn::Altitude, false);
    EXPECT_THAT(NamesInOrder(table, positions), ::testing::ElementsAre("f", "a", "d", "c", "b", "e"));
}

// A category or symbol name sorts by its text, letter case ignored, with the
// entries that have none last in either direction and equal ones in table order.
TEST_F(TableCells, ASortedCategoryOrSymbolNameKeepsUnsetOnesLast) {
    PoiTable table;
    const struct {
        const char* name;
        const char* category;
    } rows[] = {{"a", "fuel"}, {"b", ""}, {"c", "Camping"}, {"d", "Fuel"}, {"e", ""}, {"f", "\xC3\x89glise"}};
    for (const auto& row : rows) {
        PoiEntry& entry = *AddEntry(table, RunReporter());
        entry = NamedEntry(row.name);
        // Both fields get the same text, so one expected order serves for both columns.
        entry.category = table.share(row.category);
        entry.symbolName = table.share(row.category);
    }
    for (const PoiColumn column : {PoiColumn::Category, PoiColumn::SymbolName}) {
        SCOPED_TRACE(ColumnTitle(column));
        std::vector<std::int32_t> positions = AllPositions(table);
        SortPositions(table, positions, column, false);
        // "fuel" and "Fuel" count as equal and keep table order, a before d. The accented capital
        // of the last row sorts after the plain letters.
        EXPECT_THAT(NamesInOrder(table, positions), ::testing::ElementsAre("c", "a", "d", "f", "b", "e"));
        SortPositions(table, positions, column, true);
        // The texts turn round, but a still precedes d, and the two entries without a text stay at
        // the end.
        EXPECT_THAT(NamesInOrder(table, positions), ::testing::ElementsAre("f", "a", "d", "c", "b", "e"));
    }
}

// The needle is UTF-8, as typed into the filter box, yet it has to find entries held in either
// encoding, in the name or in the comment.
TEST_F(TableCells, TheFilterMatchesNamesAndCommentsWhateverTheirCase) {
    PoiEntry utf8 = NamedEntry("The Red Lion");
    utf8.comment = "Caf\xC3\xA9 and beer garden";
    PoiEntry codePage;
    // The same letter is one byte here and two bytes in the other entry, so one needle can only
    // find both if the encodings are reconciled.
    codePage.name = "Caf\xE9 Rouge";
    codePage.comment = "";
    codePage.textIsUtf8 = false;
    struct Case {
        const char* needle;
        bool utf8Matches;
        bool codePageMatches;
    };
    // An empty needle lets every entry through. The accented needle finds the first entry by its
    // comment and the second by its name. The last but one cannot be written in CP1252 at all and
    // must simply match nothing, and "lions" shows that the whole needle has to be present, not
    // just its beginning.
    for (const Case& c : std::vector<Case>{{"", true, true},
                                           {"red LION", true, false},
                                           {"GARDEN", true, false},
                                           {"caf\xC3\xA9", true, true},
                                           {"ROUGE", false, true},
                                           {"\xE2\x82\xAC", false, false},  // € is in CP1252 but in neither
                                           {"\xE4\xB8\xAD", false, false},  // a character CP1252 lacks
                                           {"lions", false, false}}) {
        // The filter is built once for a needle and then asked about each entry, whichever
        // encoding that entry uses.
        const EntryFilter filter(c.needle, kCodePage);
        EXPECT_EQ(filter.matches(utf8), c.utf8Matches) << c.needle;
        EXPECT_EQ(filter.matches(codePage), c.codePageMatches) << c.needle;
    }
}


// A view of the table hears of every Open and Append, taken back or not, and
// an edit in the window marks the table unsaved in the title.
TEST_F(TableCells, TheDesktopToldOfEveryReadAndMarkedUnsavedByAnEdit) {
    Desktop& desktop = CurrentDesktop();
    std::vector<std::string> heard;
    // Recording the count shows when each call comes: "changing" still sees the old table, and
    // "changed" sees the new one.
    desktop.onTableChanging = [&] { heard.push_back("changing " + std::to_string(PoiCount())); };
    desktop.onTableChanged = [&] { heard.push_back("changed " + std::to_string(PoiCount())); };
    openCommand(writeFile("pubs.asc", "-0.1, 51.5, \"Pub\"\r\n-0.2, 51.6, \"Inn\"\r\n"));
    // The first record is good and the second is not, so the whole Append is taken back. The count
    // reported afterwards is 2 and not 3, but the view is told all the same, since it may have let
    // go of its rows at "changing".
    appendCommand(writeFile("bad.asc", "-0.1, 51.5, \"Good\"\r\nnot a record\r\n"));
    EXPECT_THAT(heard, ::testing::ElementsAre("changing 0", "changed 2", "changing 2", "changed 2"));
    // An Append that was taken back leaves the table as it was read, so there is nothing to save.
    EXPECT_FALSE(desktop.Modified());
    // The title shows the file's name without its folder. The star for unsaved changes goes
    // directly after that name.
    EXPECT_EQ(desktop.WindowTitle(), "pubs.asc - POI conversion utility");
    desktop.MarkModified();
    EXPECT_TRUE(desktop.Modified());
    EXPECT_EQ(desktop.WindowTitle(), "pubs.asc* - POI conversion utility");
}

}  // namespace
}  // namespace wms::test
