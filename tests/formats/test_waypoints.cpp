// Garmin PCX5 waypoint files: the writer byte for byte, the reader's fixed
// fields and reports, and the round trip.
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "core/message_log.hpp"
#include "formats/waypoints.hpp"
#include "tests/test_support.hpp"

namespace wms {
namespace {

using namespace std::string_view_literals;

using test::AddAt;
using test::ProgramTest;

const std::string kHeader =
    "H SOFTWARE NAME & VERSION\r\n"
    "I PCX5 2.00\r\n"
    "H R DATUM               IDX  DA            DF            DX            DY            DZ\r\n"
    "M E WGS 84              100 +0.000000e+00 +0.000000e+00 +0.000000e+00 +0.000000e+00 +0.000000e+00\r\n"
    "H COORDINATE SYSTEM\r\n"
    "U LAT LON DM\r\n"
    "\r\n"
    "H IDNT   LATITUDE   LONGITUDE   DATE      TIME      ALT  DESCRIPTION         PROXIMITY SYMBOL\r\n";

class WaypointsTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        GarminOptions().date = "14-JUN-03";
        GarminOptions().time = "16:06:00";
    }

    // Writes the table and returns the file's bytes.
    std::string write() const { return bytesWrittenBy(WriteWaypoints, "out.wpt"); }

    // The "W" records of the written file, without their line ends.
    std::vector<std::string> writeRecords() {
        const std::string bytes = write();
        EXPECT_EQ(bytes.substr(0, kHeader.size()), kHeader);
        std::vector<std::string> records;
        for (std::size_t at = kHeader.size(); at < bytes.size();) {
            const std::size_t end = bytes.find("\r\n", at);
            records.push_back(bytes.substr(at, end - at));
            at = end + 2;
        }
        return records;
    }

    // Reads a file made of the given bytes.
    void read(const std::string& bytes) {
        SetInputFileName(writeFile("in.wpt", bytes));
        RunReader(ReadWaypoints);
    }
};

// ---------------------------------------------------------------- writer

TEST_F(WaypointsTest, WritesTheExampleRecordByteForByte) {
    PoiEntry& entry = AddAt(51.5f, -0.125f, "Home");
    entry.date = "14-JUN-03";
    entry.time = "16:06:00";
    entry.proximity = 0.0f;
    entry.symbol = 4;
    EXPECT_EQ(write(), kHeader +
                           "W WPT1       N5130.0000 W00007.5000 14-JUN-03 16:06:00 -9999 Home"
                           "                                    0.00000E+00  4\r\n");
    EXPECT_TRUE(Poi(1).ident.isBlank());  // generated for the file, not kept in the table
}

TEST_F(WaypointsTest, EmptyTableGivesTheHeaderLinesOnly) { EXPECT_EQ(write(), kHeader); }

TEST_F(WaypointsTest, GeneratedIdentsUseThePrefixAndThePosition) {
    struct Case {
        const char* prefix;
        int position;
        const char* ident;
    } cases[] = {{"WPT", 12, "WPT12"}, {"ABCDEFGH", 123, "ABCDEFGH12"}, {"", 12, "12"}, {"WPT", 1, "WPT1"}};
    for (const auto& c : cases) {
        test::StartFreshRun();
        GarminOptions().prefix = c.prefix;
        for (int i = 0; i < c.position; ++i) AddAt(0.0f, 0.0f);
        Poi(2).ident = "KEEP";
        const auto records = writeRecords();
        ASSERT_EQ(records.size(), static_cast<std::size_t>(c.position));
        EXPECT_EQ(records.back().substr(2, 10), FixedText<10>(c.ident).view()) << c.prefix;
        EXPECT_TRUE(Poi(c.position).ident.isBlank());
        if (c.position > 2) {
            EXPECT_EQ(records[1].substr(2, 10), "KEEP      ");
        }
    }
}

// The writer fills unset fields on its own copy of each record: the table keeps
// them unset, so each save takes the options in force then, and a later save in
// another format does not find values the entries never had.
TEST_F(WaypointsTest, FilledValuesComeFromTheOptionsInForceAtEachSave) {
    AddAt(1.0f, 1.0f);
    *AddEntry() = {.ident = "MINE"sv, .longitude = 2.0f, .latitude = 2.0f, .date = "01-JAN-99"sv, .time = "00:00:01"sv,
                   .altitude = 120, .name = ""sv, .comment = ""sv, .proximity = 25.0f, .symbol = 7,
                   .category = {}, .symbolName = {}};
    GarminOptions().altitude = 40;
    GarminOptions().proximity = 10.0f;
    GarminOptions().symbol = 3;
    const auto first = writeRecords();

    AddAt(3.0f, 3.0f);
    GarminOptions() = {.prefix = "NEW"sv, .date = "02-FEB-04"sv, .time = "12:00:00"sv, .altitude = 99, .proximity = 0.5f,
                     .symbol = 9};
    const auto second = writeRecords();

    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(first[0].substr(0, 12), "W WPT1      ");
    EXPECT_EQ(first[0].substr(36), "14-JUN-03 16:06:00    40 " + std::string(39, ' ') + " 0.10000E+02  3");
    // An entry with values of its own is written alike by both saves.
    EXPECT_EQ(second[1], first[1]);
    EXPECT_EQ(second[1].substr(0, 12), "W MINE      ");
    EXPECT_EQ(second[1].substr(36), "01-JAN-99 00:00:01   120 " + std::string(39, ' ') + " 0.25000E+02  7");
    // Entries without take the values in force at the second save.
    for (const std::size_t k : {0u, 2u}) {
        EXPECT_EQ(second[k].substr(0, 12), "W NEW" + std::to_string(k + 1) + "      ");
        EXPECT_EQ(second[k].substr(36), "02-FEB-04 12:00:00    99 " + std::string(39, ' ') + " 0.50000E+00  9");
    }
    for (const int position : {1, 3}) {
        EXPECT_TRUE(Poi(position).ident.isBlank());
        EXPECT_TRUE(Poi(position).date.isBlank());
        EXPECT_TRUE(Poi(position).time.isBlank());
        EXPECT_EQ(Poi(position).altitude, kUnsetAltitude);
        EXPECT_EQ(Poi(position).proximity, kUnsetProximity);
        EXPECT_EQ(Poi(position).symbol, kUnsetSymbol);
    }
}

TEST_F(WaypointsTest, CoordinateForms) {
    struct Case {
        float latitude, longitude;
        const char* latitudeText;
        const char* longitudeText;
    } cases[] = {
        {0.0f, 0.0f, "N0000.0000", "E00000.0000"},
        {-0.5f, -0.125f, "S0030.0000", "W00007.5000"},
        // Minutes are taken from the single-precision value: 179.99f is 179.990005...
        {51.5f, 179.99f, "N5130.0000", "E17959.4003"},
        {-33.86785f, 151.20732f, "S3352.0711", "E15112.4393"},
        // Minutes that round to 60 are not carried into the degrees.
        {0.99999994f, -0.99999994f, "N0060.0000", "W00060.0000"},
        {90.0f, -180.0f, "N9000.0000", "W18000.0000"},
    };
    for (const auto& c : cases) AddAt(c.latitude, c.longitude);
    const auto records = writeRecords();
    ASSERT_EQ(records.size(), std::size(cases));
    for (std::size_t i = 0; i < records.size(); ++i) {
        ASSERT_EQ(records[i].size(), 115u);
        EXPECT_EQ(records[i].substr(13, 10), cases[i].latitudeText);
        EXPECT_EQ(records[i].substr(24, 11), cases[i].longitudeText);
    }
}

TEST_F(WaypointsTest, FormatDegMinPadsWithZerosAndFillsOverflowWithAsterisks) {
    EXPECT_EQ(FormatDegMin('N', 5, 5.5f, 2), "N0505.5000");
    EXPECT_EQ(FormatDegMin('W', 7, 0.0f, 3), "W00700.0000");
    EXPECT_EQ(FormatDegMin('N', 51, 59.99996f, 2), "N5160.0000");
    EXPECT_EQ(FormatDegMin('E', 1000, 12.5f, 3), "E***12.5000");
    EXPECT_EQ(FormatDegMin('E', 1, 123456.0f, 3), "E001*******");
}

TEST_F(WaypointsTest, FieldsTooWideAndNames) {
    // The columns that are not read back (proximity and symbol) still fill with
    // asterisks; an altitude too wide for its column is not written at all (see
    // the tests of values a file cannot hold).
    PoiEntry& wide = AddAt(0.0f, 0.0f, "A name that is longer than thirty-nine characters");
    wide.altitude = 99999;
    wide.symbol = 1000;
    wide.proximity = -2.0f;
    PoiEntry& indented = AddAt(0.0f, 0.0f, "  Indented");
    indented.altitude = -9998;
    indented.symbol = 0;
    indented.proximity = 1.0e30f;
    const auto records = writeRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].substr(54), " 99999 A name that is longer than thirty-nine -0.20000E+01***");
    EXPECT_EQ(records[1].substr(54), " -9998   Indented" + std::string(29, ' ') + " 0.10000E+31  0");
}

TEST_F(WaypointsTest, TraceLinesWhenTracingIsOn) {
    EXPECT_EQ(traceWrittenBy([this] { write(); }),
              " " + dir().string() + "/\r\n Output file opened " + pathIn("out.wpt") + "\r\n Process data\r\n UNIT 2 closed\r\n");
}

// ---------------------------------------------------------------- NextWord

TEST_F(WaypointsTest, NextWordTakesBlankDelimitedWords) {
    struct Case {
        const char* line;
        int start;
        const char* word;
        int next;
    } cases[] = {
        {"W WPT1  N5130", 1, "W", 3},
        {"W WPT1  N5130", 3, "WPT1", 9},
        {"W WPT1  N5130", 9, "N5130", 14},
        {"  abc", 1, "", 3},               // starting on blanks only skips them
        {"abc   ", 1, "abc", 4},           // trailing blanks do not count
        {"a\tb c", 1, "a\tb", 5},          // a tab is an ordinary character
        {"abc", 7, "", 7},                 // past the end: nothing changes
        {"", 1, "", 1},
    };
    for (const auto& c : cases) {
        int position = c.start;
        WordText word("old");
        NextWord(c.line, position, word);
        EXPECT_EQ(word.str(), c.word) << c.line << " @" << c.start;
        EXPECT_EQ(position, c.next) << c.line << " @" << c.start;
    }
    // Characters after the 39th are skipped, not kept for the next word.
    const std::string line = std::string(45, 'x') + " next";
    int position = 1;
    WordText word;
    NextWord(line, position, word);
    EXPECT_EQ(word.str(), std::string(39, 'x'));
    NextWord(line, position, word);
    EXPECT_EQ(word.str(), "next");
}

// ---------------------------------------------------------------- reader

std::string Record(const std::string& latitude, const std::string& longitude, const std::string& altitude = "-9999") {
    return "W WPT1       " + latitude + " " + longitude + " 14-JUN-03 16:06:00 " + altitude +
           " Home                                    0.00000E+00  2\r\n";
}

TEST_F(WaypointsTest, ReadsTheFixedFields) {
    struct Case {
        const char* latitudeWord;
        const char* longitudeWord;
        float latitude, longitude;
    } cases[] = {
        {"N5130.0000", "W00007.5000", 51.5f, -0.125f},
        {"S0030.0000", "E00000.0000", -0.5f, 0.0f},
        {"X5130.0000", "Z00007.5000", 51.5f, 0.125f},   // any other letter is north / east
        {"N5130", "W0007500", 51.00005f, -0.0125f},       // no point: the last four digits are decimals
        {"N51", "W001", 51.0f, -1.0f},                    // blank minutes read as 0
        {"N5130.0000junk", "W00007.5000junk", 51.5f, -0.125f},  // after the minutes: ignored
        {"N513.0E+01", "W0003.0D-1", 51.5f, -0.005f},     // exponent forms
        {"N5160.0000", "E00090.0000", 52.0f, 1.5f},       // no range checks on the minutes
        {"N+5-30.000", "W00007.5000", 4.5f, -0.125f},     // signs in the fields
    };
    std::string file = kHeader;
    for (const auto& c : cases) file += Record(c.latitudeWord, c.longitudeWord);
    read(file);
    ASSERT_TRUE(readWholeWithoutBox(std::size(cases)));
    for (int i = 1; i <= PoiCount(); ++i) {
        const auto& c = cases[i - 1];
        EXPECT_FLOAT_EQ(Poi(i).latitude, c.latitude) << c.latitudeWord;
        EXPECT_FLOAT_EQ(Poi(i).longitude, c.longitude) << c.longitudeWord;
    }
}

TEST_F(WaypointsTest, ReadsTheOtherFieldsAndLeavesProximityAndSymbolUnset) {
    read("W ABCDEFGHIJKL N5130.0000 W00007.5000 14-JUN-2003 16:06:00.5 120 The  description, with blanks" +
         std::string(30, '.') + "\r\n");
    ASSERT_EQ(PoiCount(), 1);
    const PoiEntry& e = Poi(1);
    EXPECT_EQ(e.ident.str(), "ABCDEFGHIJ");
    EXPECT_EQ(e.date.str(), "14-JUN-20");
    EXPECT_EQ(e.time.str(), "16:06:00");
    EXPECT_EQ(e.altitude, 120);
    EXPECT_EQ(e.name.str(), "The  description, with blanks..........");
    EXPECT_TRUE(e.comment.isBlank());
    EXPECT_EQ(e.proximity, -1.0f);
    EXPECT_EQ(e.symbol, -1);
    // The identifier, the date and the time were cut to their fields: said, once each kind.
    EXPECT_EQ(MessageLog().lines[MessageLog().count - 2].str(), "1 entries with an identifier cut to 10 characters");
    EXPECT_EQ(MessageLog().lines[MessageLog().count - 1].str(), "1 entries with a date or time cut to its field");
    EXPECT_TRUE(DataAltered());
}

// In a record laid out in columns, as the writer writes it, the description has
// a column of its own: a blank one reads blank (not as the proximity after it)
// and leading blanks stay. Out of columns it starts at the first non-blank.
TEST_F(WaypointsTest, ADescriptionInItsColumnReadsAsWritten) {
    const std::string start = "W WPT1       N5130.0000 W00007.5000 14-JUN-03 16:06:00 -9999 ";
    const struct {
        std::string record;
        const char* name;
    } cases[] = {
        {start + std::string(39, ' ') + " 0.00000E+00  4", ""},
        {start + "  Inn" + std::string(34, ' ') + " 0.00000E+00  4", "  Inn"},
        {start + std::string(39, 'D') + "-0.10000E+01  4", "DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD"},
        {"W WPT1 N5130.0000 W00007.5000 14-JUN-03 16:06:00 -9999    Inn", "Inn"},
    };
    for (const auto& c : cases) {
        test::StartFreshRun();
        read(c.record + "\r\n");
        ASSERT_EQ(PoiCount(), 1) << c.record;
        EXPECT_EQ(Poi(1).name.str(), c.name) << c.record;
    }
}

TEST_F(WaypointsTest, IgnoresOtherLinesAndAcceptsOnlyDegreesAndMinutes) {
    read("H header\nI PCX5\n\nw WPT9 N0100.0000 E00100.0000 a b 1 lower case\n  W indented\n" +
         Record("N0100.0000", "E00100.0000") + "UXLAT LON DM\r\nM E anything\n");
    EXPECT_EQ(PoiCount(), 1);
    EXPECT_TRUE(backend().messageBoxes.empty());
    EXPECT_FALSE(QuitRequested());
}

TEST_F(WaypointsTest, RejectsOtherCoordinateSystems) {
    for (const std::string u : {"U  LAT LON DM", "U UTM", "U LAT LON DMS", "U lat lon dm", "U"}) {
        test::StartFreshRun();
        backend().messageBoxes.clear();
        read(Record("N0100.0000", "E00100.0000") + u + "\r\n" + Record("N0200.0000", "E00200.0000"));
        EXPECT_EQ(PoiCount(), 1) << u;  // reading stops at the "U" line
        EXPECT_TRUE(QuitRequested());
        ASSERT_EQ(backend().messageBoxes.size(), 1u) << u;
        EXPECT_EQ(backend().messageBoxes[0].title, "Data Error");
        EXPECT_EQ(backend().messageBoxes[0].text, "Unsupported Coordinate system\r\rIn record: " + u +
                                                      "\rCorrect format is: U LAT LON DM");
    }
}

// A line is read up to its 512th character, and the "U" line's columns count as
// blank past its end: the coordinate system may stop at "DM" or go on after a
// blank, and blanks after a record's last field change nothing.
TEST_F(WaypointsTest, LinesReadAsThoughBlanksFollowedThemUpToTheirLengthLimit) {
    const std::string fields = "W WPT1 N0100.0000 E00100.0000 14-JUN-03 16:06:00 12";
    const std::string cutRecord = fields + std::string(512 - fields.size(), ' ');  // 512 characters
    const struct {
        std::string line;
        int altitude;  // of the second entry
        const char* name;
    } cases[] = {
        {"U LAT LON DM\r\n", -9999, "Home"},
        {"U LAT LON DM\n", -9999, "Home"},
        {"U LAT LON DM ANYTHING\r\n", -9999, "Home"},
        {"U LAT LON DM" + std::string(600, ' ') + "\r\n", -9999, "Home"},
        {"W WPT1 N0100.0000 E00100.0000 14-JUN-03 16:06:00 12 Inn" + std::string(600, ' ') + "\r\n", 12, "Inn"},
        {"W WPT1 N0100.0000 E00100.0000 14-JUN-03 16:06:00 12" + std::string(600, ' ') + "Inn\r\n", 12, ""},
        // A description that starts at the 513th character is past what is
        // read; one that starts at the 512th keeps its first character.
        {cutRecord + "Inn\r\n", 12, ""},
        {cutRecord.substr(0, cutRecord.size() - 1) + "Inn\r\n", 12, "I"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.substr(0, 60));
        test::StartFreshRun();
        backend().messageBoxes.clear();
        read(Record("N0100.0000", "E00100.0000") + c.line + Record("N0200.0000", "E00200.0000"));
        ASSERT_TRUE(backend().messageBoxes.empty()) << backend().messageBoxes[0].text;
        const bool record = c.line[0] == 'W';
        ASSERT_EQ(PoiCount(), record ? 3 : 2);
        EXPECT_EQ(Poi(2).altitude, record ? c.altitude : -9999);
        EXPECT_EQ(Poi(2).name.str(), record ? std::string(c.name) : "Home");
        EXPECT_EQ(Poi(PoiCount()).latitude, 2.0f);
    }
}

TEST_F(WaypointsTest, MalformedRecordsAreReportedAndKeepWhatWasRead) {
    struct Case {
        std::string line;
        const char* hint;
        bool latitudeRead;
    } cases[] = {
        {Record("N5x30.0000", "W00007.5000"), "Latitude value Hddmm.mmmm", false},
        {Record("N5130.00.0", "W00007.5000"), "Latitude value Hddmm.mmmm", false},
        {Record("N519.9E99", "W00007.5000"), "Latitude value Hddmm.mmmm", false},  // beyond any float
        {"W MY HOME  N5130.0000 W00007.5000 14-JUN-03 16:06:00 -9999 Home\r\n", "Latitude value Hddmm.mmmm", false},
        {Record("N5130.0000", "W0000-7.500"), "Longitude value Hdddmm.mmmm", true},
        {Record("N5130.0000", "W00007.5000", "12.5"), "Altitude as integer value", true},
        {Record("N5130.0000", "W00007.5000", "high"), "Altitude as integer value", true},
        {"W WPT1 N5130.0000 W00007.5000 14-JUN-03 16:06:00\r\n", "Altitude as integer value", true},
    };
    for (const auto& c : cases) {
        test::StartFreshRun();
        backend().messageBoxes.clear();
        read(Record("N0100.0000", "E00100.0000") + c.line + Record("N0200.0000", "E00200.0000"));
        // The entry being read stays, as far as it was filled; nothing after it is read.
        ASSERT_EQ(PoiCount(), 2) << c.line;
        EXPECT_TRUE(QuitRequested());
        EXPECT_FALSE(Poi(2).ident.isBlank());
        EXPECT_EQ(Poi(2).latitude == 51.5f, c.latitudeRead) << c.line;
        EXPECT_EQ(Poi(2).altitude, kUnsetAltitude);
        ASSERT_EQ(backend().messageBoxes.size(), 1u) << c.line;
        const std::string record = c.line.substr(0, c.line.size() - 2);
        EXPECT_EQ(backend().messageBoxes[0].text,
                  "Data format error\r\rIn record: " + record + "\rCorrect format is: " + c.hint);
    }
}

TEST_F(WaypointsTest, WrittenFileReadsBackAndWritesTheSameBytes) {
    struct Case {
        const char* ident;
        float latitude, longitude;
        std::int32_t altitude;
        const char* name;
    } cases[] = {
        {"HOME", 51.5f, -0.125f, 35, "Home"},
        {"", -33.86785f, 151.20732f, -9999, "A name that is longer than thirty-nine characters"},
        {"X", 0.0f, 0.0f, 0, "Zero"},
        {"FAR", -89.99999f, -179.99999f, 8848, "Corner"},
    };
    for (const auto& c : cases) {
        PoiEntry& e = AddAt(c.latitude, c.longitude, c.name);
        e.ident = c.ident;
        e.altitude = c.altitude;
    }
    Poi(3).proximity = 25.0f;
    Poi(3).symbol = 7;
    const std::string written = write();
    const std::vector<PoiEntry> saved = test::TableEntries();

    RunTable().clear();
    read(written);
    ASSERT_TRUE(readWholeWithoutBox(saved.size()));
    for (int i = 1; i <= PoiCount(); ++i) {
        const PoiEntry& before = saved[static_cast<std::size_t>(i - 1)];
        const PoiEntry& after = Poi(i);
        // What the entry lacked, the file holds as the writer filled it in.
        const std::string ident = before.ident.isBlank() ? "WPT" + std::to_string(i) : before.ident.str();
        EXPECT_EQ(after.ident.str(), ident);
        EXPECT_EQ(after.date.view(), (before.date.isBlank() ? GarminOptions().date : before.date).view());
        EXPECT_EQ(after.time.view(), (before.time.isBlank() ? GarminOptions().time : before.time).view());
        EXPECT_EQ(after.altitude, before.altitude);
        EXPECT_EQ(after.name.view(), FixedText<128>(before.name.view().substr(0, 39)).view());
        // Positions come back to 0.0001 minute.
        EXPECT_NEAR(after.latitude, before.latitude, 0.00005 / 60 + 1e-5);
        EXPECT_NEAR(after.longitude, before.longitude, 0.00005 / 60 + 1e-5);
        EXPECT_EQ(after.proximity, kUnsetProximity);
        EXPECT_EQ(after.symbol, kUnsetSymbol);
    }
    // Written again, the file is the same except for the proximity and symbol of
    // the entry that had its own: they were not read, so the defaults fill them.
    std::string expected = written;
    const std::string ownValues = " 0.25000E+02  7\r\n";
    const auto at = expected.find(ownValues);
    ASSERT_NE(at, std::string::npos);
    expected.replace(at, ownValues.size(), " 0.00000E+00  2\r\n");
    EXPECT_EQ(write(), expected);
}

TEST_F(WaypointsTest, OpenAndSaveThroughTheDriver) {
    const std::string input = writeFile("in.wpt", kHeader + Record("N5130.0000", "W00007.5000"));
    openFile(input);
    appendFile(input);
    ASSERT_EQ(PoiCount(), 2);
    saveFile(pathIn("copy.wpt"));
    EXPECT_EQ(MessageLog().lines[MessageLog().count - 1].str(), "2 POI entries written");
    EXPECT_EQ(readFile(pathIn("copy.wpt")), kHeader + Record("N5130.0000", "W00007.5000") +
                                                Record("N5130.0000", "W00007.5000"));
}

}  // namespace
}  // namespace wms
