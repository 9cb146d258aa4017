// TomTom ASCII (.asc): every kind of line the reader meets, the reports of
// malformed lines, the storage limit, both writer forms byte for byte, and the
// round trips through each form.
#include <cmath>
#include <ctime>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.hpp"
#include "core/message_log.hpp"
#include "core/paths.hpp"
#include "formats/tomtom_ascii.hpp"
#include "tests/test_support.hpp"

namespace wms {
namespace {

using namespace std::string_view_literals;

// Box texts part their lines with a bare CR, so this tail starts with one. It ends the reports of
// a missing comma or name; the reports of bad values carry a hint of their own, written out case
// by case.
constexpr const char* kFormatLine = "\rCorrect format is: Longitude, Latitude, \"Name\"";

class TomTomAsciiTest : public test::ProgramTest {
protected:
    void openAsc(std::string_view bytes) { openFile(writeFile("in.asc", bytes)); }

    // Saves the table in the given form on 23 June 2003 and returns the bytes.
    std::string saveAsc(bool grid) {
        // A tm counts years from 1900 and months from 0, so 103 and 5 mean June 2003. The clock is
        // pinned because the header line holds the date, 23-JUN-03, and the writer tests compare
        // whole files.
        std::tm moment{};
        moment.tm_year = 103;
        moment.tm_mon = 5;
        moment.tm_mday = 23;
        SetClockForTesting(moment);
        // The mode is program state, not an argument of the save, so it has to be set before
        // saveFile runs.
        AscCoordMode() = grid;
        SetInputFileName(pathIn("in.asc"));
        const std::string path = pathIn("out.asc");
        saveFile(path);
        return readFile(path);
    }
};

// Longitude comes first, as in the lines of the file, while MetresApart and the grid functions
// take latitude first. All are plain numbers, so a swapped pair still compiles. Fields not named
// here stay as AddEntry made them, and the reference leads to the entry in the table itself.
PoiEntry& Add(float longitude, float latitude, const char* name, const char* comment = "") {
    PoiEntry& entry = *AddEntry();
    entry.longitude = longitude;
    entry.latitude = latitude;
    entry.name = name;
    entry.comment = comment;
    return entry;
}

// Distance between two nearby WGS84 positions, metres.
double MetresApart(double lat1, double lon1, double lat2, double lon2) {
    // A flat-earth measure, good enough for the few metres tested here: one degree of latitude is
    // taken as 111320 m everywhere.
    constexpr double kMetresPerDegree = 111320.0;
    const double north = (lat2 - lat1) * kMetresPerDegree;
    // A degree of longitude shrinks with the cosine of the latitude. At 51.5 degrees the factor is
    // about 0.62, so 0.00001 degree is some 0.69 m eastward against 1.11 m northward.
    const double east = (lon2 - lon1) * kMetresPerDegree * std::cos(lat1 * std::numbers::pi / 180.0);
    return std::hypot(north, east);
}

// ------------------------------------------------------------------ reading

struct GoodLine {
    // The text of one record without its line end, which the test adds. An empty name or comment
    // means that the entry must hold none, not that the check is left out.
    const char* line;
    float longitude;
    float latitude;
    const char* name;
    const char* comment;
};

TEST_F(TomTomAsciiTest, ReadsPositionRecordsInEveryForm) {
    // An unquoted name runs to the end of the line, commas and quotes included. After a quoted
    // name only a comma brings in a comment, so "Name" "Note" loses the second text. A missing
    // closing quote is accepted, leading blanks inside quotes stay and trailing ones go. Angles
    // add up as 1'30" = 1 + 30/60 = 1.5 and -33'52 = -(33 + 52/60) = -33.866667. In -0:30 the sign
    // must survive a degree part of zero, giving -0.5.
    const GoodLine cases[] = {
        {R"(-1.5, 51.5, "Name")", -1.5f, 51.5f, "Name", ""},
        {R"(-1.5,51.5,"Name","Note")", -1.5f, 51.5f, "Name", "Note"},
        {R"(-1.5, 51.5, Name, "Note")", -1.5f, 51.5f, R"(Name, "Note")", ""},
        {R"(-1.5, 51.5, "Name" "Note")", -1.5f, 51.5f, "Name", ""},
        {R"(-1.5, 51.5, "Name", Note here)", -1.5f, 51.5f, "Name", "Note here"},
        {R"(-1.5, 51.5, "Name)", -1.5f, 51.5f, "Name", ""},
        {R"(-1.5, 51.5, "Name", "Note)", -1.5f, 51.5f, "Name", "Note"},
        {R"(-1.5, 51.5, "Name", "")", -1.5f, 51.5f, "Name", ""},
        {R"(-1.5, 51.5, "Name",)", -1.5f, 51.5f, "Name", ""},
        {R"(-1.5, 51.5, "", "Note")", -1.5f, 51.5f, "", "Note"},
        {R"(-1.5, 51.5, ")", -1.5f, 51.5f, "", ""},
        {R"(-1.5, 51.5, " Spaced ",  " Out ")", -1.5f, 51.5f, " Spaced", " Out"},
        {R"(   -1.5 ,   51.5 ,   Unquoted, text  )", -1.5f, 51.5f, "Unquoted, text", ""},
        {R"(1'30", 51'30", "X")", 1.5f, 51.5f, "X", ""},
        {R"(-1:30, 51:30:00, "X")", -1.5f, 51.5f, "X", ""},
        {R"(-0:30, -33'52, "X")", -0.5f, -33.866667f, "X", ""},
        {R"(-15e-1, 0.515D2, "X")", -1.5f, 51.5f, "X", ""},
        {R"(180, -90, "Corner")", 180.0f, -90.0f, "Corner", ""},
    };
    for (const GoodLine& c : cases) {
        SCOPED_TRACE(c.line);
        test::StartFreshRun();
        openAsc(std::string(c.line) + "\r\n");
        ASSERT_TRUE(readWholeWithoutBox(1));
        EXPECT_FLOAT_EQ(Poi(1).longitude, c.longitude);
        EXPECT_FLOAT_EQ(Poi(1).latitude, c.latitude);
        EXPECT_EQ(Poi(1).name.str(), c.name);
        EXPECT_EQ(Poi(1).comment.str(), c.comment);
    }
}

TEST_F(TomTomAsciiTest, GridRecordsAreConvertedToWgs84) {
    openAsc(
        "TQ 30268 79643,\"Big Ben\"\r\n"
        "su 12345 67890, \"Mill\"\r\n"
        "SU 12345 67890,Mill\r\n"
        "TQ3079, \"Corner\", \"comment\"\r\n"
        "TQ 30000 79000, \"Corner\"\r\n");
    ASSERT_TRUE(readWholeWithoutBox(5));
    // The reference is the 1-m square that holds the position it was made from.
    EXPECT_LT(MetresApart(51.50073, -0.12462, Poi(1).latitude, Poi(1).longitude), 2.0);
    EXPECT_EQ(Poi(1).name.str(), "Big Ben");
    // Letter case and blanks do not matter; digits fill up to the metre.
    EXPECT_EQ(Poi(2).latitude, Poi(3).latitude);
    EXPECT_EQ(Poi(2).longitude, Poi(3).longitude);
    EXPECT_EQ(Poi(2).name.str(), "Mill");
    EXPECT_EQ(Poi(3).name.str(), "Mill");
    // TQ3079 has two digits each way, 30 and 79, which stand for 30000 and 79000. Both records
    // thus go through the same arithmetic, and exact equality can be asked for.
    EXPECT_EQ(Poi(4).latitude, Poi(5).latitude);
    EXPECT_EQ(Poi(4).longitude, Poi(5).longitude);
    EXPECT_EQ(Poi(4).comment.str(), "comment");
    // SU 12345 67890 lies near Hungerford.
    EXPECT_NEAR(Poi(2).latitude, 51.40, 0.01);
    EXPECT_NEAR(Poi(2).longitude, -1.82, 0.01);
}

TEST_F(TomTomAsciiTest, SkipsCommentsAndEmptyLinesWithEitherLineEnd) {
    // Mixes CR LF and bare LF in one file. The indented comment holds commas, so it must be known
    // as a comment before the line is split into fields.
    openAsc(
        ";* header\r\n"
        "\r\n"
        "   ; indented comment, with commas\n"
        "\n"
        "-1.5, 51.5, First\n"
        "SU 12345 67890, Second\r\n"
        "-1.5, 51.5, \"Third\", Note\r\n"
        "-1.5, 51.5, Last\r");  // a CR without its LF at the very end
    // Four entries from eight lines: comments and empty lines leave no blank entry behind. A line
    // made of blanks alone is another matter and is reported, as the table of malformed lines
    // shows.
    ASSERT_TRUE(readWholeWithoutBox(4));
    EXPECT_EQ(Poi(1).name.str(), "First");
    EXPECT_EQ(Poi(2).name.str(), "Second");
    EXPECT_EQ(Poi(3).comment.str(), "Note");
    EXPECT_EQ(Poi(4).name.str(), "Last");
}

TEST_F(TomTomAsciiTest, NewEntriesHoldOnlyWhatTheLineGives) {
    // An earlier entry with every field set: a field the reader left alone would show it.
    *AddEntry() = {.ident = "WPT001"sv, .longitude = 5, .latitude = 6, .date = "14-JUN-03"sv, .time = "16:06:00"sv,
                   .altitude = 120, .name = "old"sv, .comment = "old comment"sv, .proximity = 50.0f, .symbol = 7,
                   .category = {}, .symbolName = {}};
    openAsc("-1.5, 51.5, \"Name\"\r\n");
    // Opening replaces the table, so the earlier entry is gone; only appending keeps it.
    ASSERT_EQ(PoiCount(), 1);
    const PoiEntry& entry = Poi(1);
    EXPECT_TRUE(entry.ident.isBlank());
    EXPECT_TRUE(entry.date.isBlank());
    EXPECT_TRUE(entry.time.isBlank());
    EXPECT_TRUE(entry.comment.isBlank());
    // The unset marks matter beyond this format: the waypoint writer puts its own options in
    // wherever it finds them, so a stale value would end up in a file.
    EXPECT_EQ(entry.altitude, kUnsetAltitude);
    EXPECT_EQ(entry.proximity, kUnsetProximity);
    EXPECT_EQ(entry.symbol, kUnsetSymbol);
}

TEST_F(TomTomAsciiTest, AppendAddsAfterTheEntriesHeld) {
    Add(1, 2, "kept");
    SetInputFileName(pathIn("earlier.asc"));
    appendFile(writeFile("more.asc", "-1.5, 51.5, A\r\n-2.5, 52.5, B\r\n"));
    ASSERT_EQ(PoiCount(), 3);
    EXPECT_EQ(Poi(1).name.str(), "kept");
    EXPECT_EQ(Poi(3).name.str(), "B");
}

// The first record takes the quoted path and the second the path of an unquoted comment; both must
// end at the same field length and still yield an entry.
TEST_F(TomTomAsciiTest, NamesAndCommentsAreCutAt128Characters) {
    const std::string longName(200, 'n');
    const std::string longComment(140, 'c');
    openAsc("-1.5, 51.5, \"" + longName + "\"\r\n-1.5, 51.5, \"N\", " + longComment + "\r\n");
    ASSERT_EQ(PoiCount(), 2);
    EXPECT_EQ(Poi(1).name.str(), std::string(128, 'n'));
    EXPECT_EQ(Poi(2).comment.str(), std::string(128, 'c'));
}

struct BadLine {
    const char* line;
    const char* title;
    // The whole text of the box, compared character for character, with the record as the reader
    // echoes it.
    std::string text;
    bool goesOn;  // whether the next line is still read
};

TEST_F(TomTomAsciiTest, ReportsEachMalformedLineAndStopsOrGoesOn) {
    const std::string rangeRecord = R"(200, 51.5, "X")";
    // The echo keeps leading blanks and drops trailing ones, so a line of four blanks is echoed as
    // nothing. "TQ 3079," needs only one comma because a grid reference is a single field, whereas
    // "-1.5, 51.5" lacks its second. Reading goes on after a missing name or degrees out of range;
    // it stops at missing commas, unreadable numbers, minutes or seconds out of range, and invalid
    // references.
    const BadLine cases[] = {
        {R"(  -1.5 51.5 "Name")", "Data Error",
         std::string("No comma separators\r\rIn record:   -1.5 51.5 \"Name\"") + kFormatLine, false},
        {"    ", "Data Error", std::string("No comma separators\r\rIn record: ") + kFormatLine, false},
        {"-1.5, 51.5", "Data Error", std::string("Comma missing\r\rIn record: -1.5, 51.5") + kFormatLine, false},
        {"-1.5, 51.5,   ", "Data Error", std::string("Name missing\r\rIn record: -1.5, 51.5,") + kFormatLine, true},
        {"TQ 3079,", "Data Error", std::string("Name missing\r\rIn record: TQ 3079,") + kFormatLine, true},
        {R"(200, 51.5, "X")", "Data Error",
         "Longitude value out of range\r\rIn record: 200, 51.5, \"X\"\rValid range is -180 to 180 degrees", true},
        {R"(-1.5, -90.5, "X")", "Data Error",
         "Latitude value out of range\r\rIn record: -1.5, -90.5, \"X\"\rValid range is -90 to 90 degrees", true},
        {R"(12abc, 51.5, "X")", "Data Error",
         "Error reading Longitude\r\rIn record: 12abc, 51.5, \"X\"\r"
         "Reading: Decimal degree or Deg'Min\"Sec or Deg:Min:Sec",
         false},
        {R"(-1.5, 51'x, "X")", "Data Error",
         "Error reading Latitude\r\rIn record: -1.5, 51'x, \"X\"\rReading: Minutes from Deg'Min", false},
        {R"(-1.5, 51'60.5, "X")", "Data Error",
         "Latitude Minutes out of range\r\rIn record: -1.5, 51'60.5, \"X\"\rValid range is 0 to 60", false},
        {R"(1'30"-1, 51.5, "X")", "Data Error",
         "Longitude Seconds out of range\r\rIn record: 1'30\"-1, 51.5, \"X\"\rValid range is 0 to 60", false},
        {R"(si 123 456 , "Mill")", "Error",
         "SI 123 456\rInvalid OS reference -\rneeds 2 letters and an even number of digits", false},
    };
    for (const BadLine& c : cases) {
        SCOPED_TRACE(c.line);
        test::StartFreshRun();
        // Each case leaves a box behind, and the check below wants exactly one, so the list is
        // emptied first.
        backend().messageBoxes.clear();
        // The good second line is the probe: whether it turns up as an entry tells going on from
        // stopping.
        openAsc(std::string(c.line) + "\r\n-2, 52, \"After\"\r\n");
        EXPECT_TRUE(test::ShowedOneBox(backend(), c.title, c.text, kIconExclamation));
        // The request to quit is made in both kinds of case, even where the rest of the file is
        // still read.
        EXPECT_TRUE(QuitRequested());
        // The malformed line's entry is counted either way.
        ASSERT_EQ(PoiCount(), c.goesOn ? 2 : 1);
        if (c.goesOn) {
            EXPECT_EQ(Poi(2).name.str(), "After");
        }
    }
}

TEST_F(TomTomAsciiTest, OutOfRangeValueIsNotStoredButTheRestOfTheRecordIs) {
    // Four records give five boxes, since the last has both values out of range. 1e39 fits a
    // double but not a 32-bit float, while 1e999 fits neither.
    openAsc("200, 51.5, \"X\", \"Note\"\r\n-1.5, 95, \"Y\"\r\n0, 1e999, \"Z\"\r\n-1e999, 1e39, \"W\"\r\n");
    // A number beyond every floating-point range is out of range like any other.
    ASSERT_EQ(backend().messageBoxes.size(), 5u);
    for (const auto& box : backend().messageBoxes) EXPECT_EQ(box.title, "Data Error");
    // The third box belongs to the third record, because the first two records give one box each.
    EXPECT_NE(backend().messageBoxes[2].text.find("Latitude value out of range"), std::string::npos)
        << backend().messageBoxes[2].text;
    ASSERT_EQ(PoiCount(), 4);
    EXPECT_EQ(Poi(3).name.str(), "Z");
    EXPECT_EQ(Poi(4).name.str(), "W");
    // A refused value leaves the coordinate at the 0 of a new entry, and the other coordinate and
    // the texts are still taken.
    EXPECT_EQ(Poi(1).longitude, 0.0f);
    EXPECT_EQ(Poi(1).latitude, 51.5f);
    EXPECT_EQ(Poi(1).name.str(), "X");
    EXPECT_EQ(Poi(1).comment.str(), "Note");
    EXPECT_EQ(Poi(2).longitude, -1.5f);
    EXPECT_EQ(Poi(2).latitude, 0.0f);
    EXPECT_EQ(Poi(2).name.str(), "Y");
}

std::string Records(int count) {
    std::string bytes;
    // The positions are all alike, so the numbered name is what shows which record an entry came
    // from.
    for (int i = 1; i <= count; ++i) bytes += "-1.5, 51.5, \"P" + std::to_string(i) + "\"\r\n";
    return bytes;
}

TEST_F(TomTomAsciiTest, StorageLimit) {
    // A full table followed by comment lines (a written file's trailer) reads without complaint.
    openAsc(Records(kDefaultPoiCapacity) + ";*   10000 POI records written.\r\n\r\n");
    EXPECT_EQ(PoiCount(), kDefaultPoiCapacity);
    // The limit must be noticed when a further record turns up, not merely a further line, or a
    // full file written by the program itself would be refused for its trailer.
    EXPECT_TRUE(backend().messageBoxes.empty());
    EXPECT_FALSE(QuitRequested());

    // One record too many, opened over the full table without a fresh run. The table has to be
    // emptied first, or the limit would strike at record 1.
    openAsc(Records(kDefaultPoiCapacity + 1));
    EXPECT_EQ(PoiCount(), kDefaultPoiCapacity);
    // The surplus record is the one dropped: the last entry held is still number 10000.
    EXPECT_EQ(Poi(kDefaultPoiCapacity).name.str(), "P10000");
    EXPECT_TRUE(test::ShowedOneBox(backend(), "Storage limit", "Too many POI entries in file.\rMaximum is 10000",
                                   kIconInformation));
    EXPECT_TRUE(QuitRequested());
}

// ------------------------------------------------------------------ writing

void AddSmallTable() {
    // The entries cover the writers' choices: with and without a comment, a leading blank to keep,
    // and two positions that the grid form cannot express.
    Add(-0.12462f, 51.50073f, "Big Ben", "Westminster");
    Add(-3.1911f, 55.9486f, " Lead blank");
    Add(100.0f, 10.0f, "Far", "Comment");
    // The projection's series put this one inside square ZA, thousands of
    // kilometres from where it is.
    Add(-170.0f, 64.0f, "Bering");
}

TEST_F(TomTomAsciiTest, WritesLongitudeLatitudeForm) {
    AddSmallTable();
    // Each coordinate is right-aligned in ten columns with five decimals; -170.00000 fills them
    // exactly. An entry without a comment ends after its name, with no comma left over.
    EXPECT_EQ(saveAsc(false),
              ";* Created by Waymarkshift version 1.00 on 23-JUN-03\r\n"
              ";* Longitude, Latitude, \"Name\" [, \"Comment\"]\r\n"
              "  -0.12462,  51.50073, \"Big Ben\", \"Westminster\"\r\n"
              "  -3.19110,  55.94860, \" Lead blank\"\r\n"
              " 100.00000,  10.00000, \"Far\", \"Comment\"\r\n"
              "-170.00000,  64.00000, \"Bering\"\r\n"
              ";*     4 POI records written.\r\n");
}

TEST_F(TomTomAsciiTest, WritesGridFormFallingBackToLongitudeLatitudeFarFromBritain) {
    AddSmallTable();
    // Comments are left out in this form, even on the rows that fall back: "Far" loses its own.
    // Grid rows have no blank after the comma, while the fallback rows keep the layout of the
    // other form.
    EXPECT_EQ(saveAsc(true),
              ";* Created by Waymarkshift version 1.00 on 23-JUN-03\r\n"
              ";* WGS84 to OSGB36 transformation\r\n"
              ";* OSGB36 reference, \"Name\"\r\n"
              "TQ 30268 79643,\"Big Ben\"\r\n"
              "NT 25713 73480,\" Lead blank\"\r\n"
              " 100.00000,  10.00000, \"Far\"\r\n"
              "-170.00000,  64.00000, \"Bering\"\r\n"
              ";*     4 POI records written.\r\n");
}

TEST_F(TomTomAsciiTest, EmptyTableWritesHeaderAndTrailerOnly) {
    EXPECT_EQ(saveAsc(false),
              ";* Created by Waymarkshift version 1.00 on 23-JUN-03\r\n"
              ";* Longitude, Latitude, \"Name\" [, \"Comment\"]\r\n"
              ";*     0 POI records written.\r\n");
    // Both saves go to the same out.asc, so the second must also replace the first file's bytes
    // completely.
    EXPECT_EQ(saveAsc(true),
              ";* Created by Waymarkshift version 1.00 on 23-JUN-03\r\n"
              ";* WGS84 to OSGB36 transformation\r\n"
              ";* OSGB36 reference, \"Name\"\r\n"
              ";*     0 POI records written.\r\n");
}

TEST_F(TomTomAsciiTest, TrailerCountWidensPastFiveDigits) {
    // A table raised past the window's 10000 (--max-entries) writes its count
    // whole, not as asterisks.
    SetCapacity(100000);
    // The entries stay blank, as only their number counts here. The capacity has to be raised
    // before this loop, since the default ends at 10000.
    for (int i = 0; i < 100000; ++i) AddEntry();
    const std::string bytes = saveAsc(false);
    // The leading line end in the pattern proves that the trailer starts its own line. A failure
    // prints just the last 40 bytes of a very large file.
    EXPECT_TRUE(bytes.ends_with("\r\n;* 100000 POI records written.\r\n")) << bytes.substr(bytes.size() - 40);
}

TEST_F(TomTomAsciiTest, SaveInGridModeLogsOsgbOutput) {
    Add(-0.12462f, 51.50073f, "Big Ben");
    saveAsc(true);
    ASSERT_EQ(MessageLog().count, 2);
    // The expected path is shortened by the same call, because the length of the test directory's
    // path differs between machines.
    EXPECT_EQ(MessageLog().lines[0].str(), "OSGB output to ... " + ShortenPath(pathIn("out.asc"), 50).str());
    EXPECT_EQ(MessageLog().lines[1].str(), "1 POI entry written");
}

// ------------------------------------------------------------------ round trips

TEST_F(TomTomAsciiTest, LongitudeLatitudeFormReadsBackWithNamesAndComments) {
    // The texts hold what could break the quoting or trimming: commas inside quotes and leading
    // blanks. The positions include the ends of both ranges and values next to zero.
    Add(-0.12462f, 51.50073f, "Big Ben", "Westminster, London");
    Add(179.99999f, -89.99999f, "Far corner");
    Add(-180.0f, 90.0f, "Other corner", "x");
    Add(151.20930f, -33.86882f, "Sydney, NSW", "Opera House");
    Add(0.00001f, -0.00001f, " Leading blank", "  two blanks");
    Add(-1.234567f, 12.345678f, "Rounded", "to 5 decimals");
    // A copy, taken while the table still holds the entries; the fresh run below empties it.
    std::vector<PoiEntry> written = test::TableEntries();
    saveAsc(false);
    test::StartFreshRun();
    openAsc(readFile(pathIn("out.asc")));
    ASSERT_TRUE(readWholeWithoutBox(written.size()));
    for (int i = 1; i <= PoiCount(); ++i) {
        const PoiEntry& before = written[static_cast<std::size_t>(i - 1)];
        SCOPED_TRACE(before.name.str());
        // Half a unit of the fifth decimal, plus the 32-bit float's own step.
        const auto tolerance = [](float v) { return 0.5e-5 + (std::nextafter(std::abs(v), 1000.0f) - std::abs(v)); };
        // At 151.2093 a float moves in steps of about 1.5e-5, so some 2.0e-5 is allowed. At
        // -1.234567 the step hardly counts: the file holds -1.23457, which is 0.3e-5 away and
        // within the 0.5e-5 of rounding.
        EXPECT_NEAR(Poi(i).longitude, before.longitude, tolerance(before.longitude));
        EXPECT_NEAR(Poi(i).latitude, before.latitude, tolerance(before.latitude));
        EXPECT_EQ(Poi(i).name, before.name);
        EXPECT_EQ(Poi(i).comment, before.comment);
    }
}

TEST_F(TomTomAsciiTest, GridFormReadsBackWithinTwoMetresWithNames) {
    // A lattice over Great Britain and its islands.
    int n = 0;
    // 16 latitudes by 11 longitudes, 176 entries. The names count up in table order, so a record
    // lost or moved shows as a wrong name.
    for (float latitude = 49.9f; latitude < 60.8f; latitude += 0.7f) {
        for (float longitude = -7.9f; longitude < 1.8f; longitude += 0.9f) {
            // The comment is a marker text, searched for in the written bytes below to show that
            // the grid form leaves comments out.
            Add(longitude, latitude, ("P" + std::to_string(++n)).c_str(), "not written");
        }
    }
    std::vector<PoiEntry> written = test::TableEntries();
    const std::string bytes = saveAsc(true);
    EXPECT_EQ(bytes.find("not written"), std::string::npos);
    test::StartFreshRun();
    openAsc(bytes);
    ASSERT_TRUE(readWholeWithoutBox(n));
    for (int i = 1; i <= PoiCount(); ++i) {
        const PoiEntry& before = written[static_cast<std::size_t>(i - 1)];
        SCOPED_TRACE(before.name.str());
        // Two points of a 1-m square are at most 1.41 m apart. The rest of the 2 m is room for the
        // conversion there and back and for 32-bit positions, whose latitude step is about 0.4 m
        // here.
        EXPECT_LE(MetresApart(before.latitude, before.longitude, Poi(i).latitude, Poi(i).longitude), 2.0);
        EXPECT_EQ(Poi(i).name, before.name);
        EXPECT_TRUE(Poi(i).comment.isBlank());
    }
}

}  // namespace
}  // namespace wms

namespace wms {
namespace {

// The writer skips the read-back check inside the box around the British Isles:
// every position there must read back, or the shortcut would write wrong
// references. The sweep runs well beyond the box on every side, so a box drawn
// wider than the reach of the grid fails here.
TEST(TomTomAsciiGridReach, EveryPositionInsideTheBoxReadsBack) {
    // The two counts keep the sweep honest: without them, a box that held no position at all would
    // pass.
    int inside = 0;
    int outsideReadingBack = 0;
    for (float latitude = 36.0f; latitude <= 80.0f; latitude += 0.1f) {
        for (float longitude = -25.0f; longitude <= 20.0f; longitude += 0.1f) {
            const bool readsBack = GridReferenceReadsBack(latitude, longitude);
            if (InsideGridReach(latitude, longitude)) {
                // Stops at the first position that does not read back, as a box drawn too wide
                // could otherwise report thousands.
                ASSERT_TRUE(readsBack) << latitude << ", " << longitude;
                ++inside;
            } else if (readsBack) {
                ++outsideReadingBack;  // the writer checks these one by one
            }
        }
    }
    // With steps of 0.1 degree, a position stands for 0.01 square degree, so the box must span
    // about 280 square degrees. A box shrunk by mistake would write the same files but lose the
    // shortcut, and only this line would show it.
    EXPECT_GT(inside, 28000);
    // Positions beyond the box that still read back show that its edges lie within the grid's true
    // reach.
    EXPECT_GT(outsideReadingBack, 0);
    // The Bering position of the small table: its reference has valid letters but leads elsewhere,
    // so the box and the check must both turn it down.
    EXPECT_FALSE(InsideGridReach(64.0f, -170.0f));
    EXPECT_FALSE(GridReferenceReadsBack(64.0f, -170.0f));
}

}  // namespace
}  // namespace wms
