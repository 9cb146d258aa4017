// MapSource text: tab-separated waypoint lines, the grid line and the reports.
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "formats/mapsource.hpp"
#include "tests/test_support.hpp"

namespace wms {
namespace {

using test::ProgramTest;

// A waypoint line from its fields, joined by single tabs.
std::string Line(const std::vector<std::string>& fields) {
    std::string line;
    for (const auto& field : fields) {
        // The tab goes in only once the line holds something, so an empty field keeps its place in
        // the middle or at the end, but an empty first field would lose its tab and shift every
        // later one. The callers all start with a record kind such as "Waypoint".
        if (!line.empty()) line += '\t';
        line += field;
    }
    // Tests that need the line as a message box quotes it take these two characters off again with
    // size() - 2.
    return line + "\r\n";
}

// Position is the fifth tab field, altitude the sixth and proximity the eighth; the empty seventh
// must stay for the proximity to be found. Other tests rely on the fixed ident "001", the name
// "Home" and the default altitude of 35.
std::string Waypoint(const std::string& position, const std::string& altitude = "35 m",
                     const std::string& proximity = "0 m") {
    return Line({"Waypoint", "001", "Home", "User Waypoint", position, altitude, "", proximity, "Symbol & Name"});
}

// Works on text held in the test itself: the bytes go to a file, the reader runs on it, and the
// tests look at the table, the quit flag and the recorded message boxes.
class MapSourceTest : public ProgramTest {
protected:
    // Calls the MapSource reader by name instead of going through openFile. It clears nothing
    // first, so a test that reads more than once uses readFresh.
    void read(const std::string& bytes) {
        SetInputFileName(writeFile("in.txt", bytes));
        RunReader(ReadMapSourceText);
    }
    // Reads the bytes into an empty table with no earlier message boxes.
    void readFresh(const std::string& bytes) {
        // Loops over cases need both resets, because they assert an exact number of entries and an
        // exact number of boxes; a box left from one case would fail the next.
        test::StartFreshRun();
        backend().messageBoxes.clear();
        read(bytes);
    }
};

// The fourth field is arbitrary text here, and the two fields after the proximity leave the symbol
// at -1. West comes out as a negative longitude.
TEST_F(MapSourceTest, ReadsTheExampleLine) {
    read(Line({"Waypoint", "001", "Home", "any text", "N51.50000 W0.12500", "35 m", "", "0 m", "more", "12"}));
    ASSERT_EQ(PoiCount(), 1);
    const PoiEntry& e = Poi(1);
    EXPECT_EQ(e.ident.str(), "001");
    EXPECT_EQ(e.name.str(), "Home");
    EXPECT_FLOAT_EQ(e.latitude, 51.5f);
    EXPECT_FLOAT_EQ(e.longitude, -0.125f);
    EXPECT_EQ(e.altitude, 35);
    EXPECT_EQ(e.proximity, 0.0f);
    EXPECT_EQ(e.symbol, -1);
    EXPECT_TRUE(e.date.isBlank());
    EXPECT_TRUE(e.time.isBlank());
    EXPECT_TRUE(e.comment.isBlank());
    EXPECT_TRUE(backend().messageBoxes.empty());
}

// The ident keeps the first ten characters, "A waypoint". The name is 2 blanks and 50 letters, of
// which 39 characters stay: the 2 blanks and 37 letters.
TEST_F(MapSourceTest, CutsTheIdentAndTheName) {
    read(Line({"Waypoint", "A waypoint name", "  " + std::string(50, 'd'), "", "N1 E1", "", "", ""}));
    ASSERT_EQ(PoiCount(), 1);
    EXPECT_EQ(Poi(1).ident.str(), "A waypoint");
    EXPECT_EQ(Poi(1).name.str(), "  " + std::string(37, 'd'));  // leading blanks are kept
}

// In the plain degrees grid the first character of each word is taken as the hemisphere letter
// whatever it is, so "51.50000 -0.12500" gives 1.5 and 0.125. A comma or slash ends a number
// ("-12,5" is -12), and D works as an exponent letter like E: 5.15D1 is 51.5.
TEST_F(MapSourceTest, PositionsAltitudesAndProximities) {
    struct Case {
        const char* position;
        const char* altitude;
        const char* proximity;
        float latitude, longitude;
        std::int32_t altitudeRead;
        float proximityRead;
    } cases[] = {
        {"N51.50000 W0.12500", "35 m", "0 m", 51.5f, -0.125f, 35, 0.0f},
        {"S33.5   E151.25", "115 ft", "25.5 m", -33.5f, 151.25f, 115, 25.5f},  // no unit conversion
        {"N51.5 W0.125", "", "", 51.5f, -0.125f, kUnsetAltitude, kUnsetProximity},  // blank: unset
        {"N51.5 W0.125", "   ", "  ", 51.5f, -0.125f, kUnsetAltitude, kUnsetProximity},
        {"51.50000 -0.12500", "-12,5", "1.5E1/x", 1.5f, 0.125f, -12, 15.0f},  // no letters: first digit lost
        {"N5.15D1 W1.25e-1,x", "+7", "2.5d0", 51.5f, -0.125f, 7, 2.5f},
    };
    // All cases go into one file, so a blank altitude or proximity that follows a line with values
    // also shows that nothing is carried over from the entry before.
    std::string file;
    for (const auto& c : cases) file += Waypoint(c.position, c.altitude, c.proximity);
    read(file);
    ASSERT_TRUE(readWholeWithoutBox(std::size(cases)));
    // The table counts from 1 and keeps file order, so entry i belongs to cases[i - 1].
    for (int i = 1; i <= PoiCount(); ++i) {
        const auto& c = cases[i - 1];
        EXPECT_FLOAT_EQ(Poi(i).latitude, c.latitude) << c.position;
        EXPECT_FLOAT_EQ(Poi(i).longitude, c.longitude) << c.position;
        EXPECT_EQ(Poi(i).altitude, c.altitudeRead) << c.altitude;
        // Exact comparison works because 25.5, 15 and 2.5 have exact binary forms and the unset
        // value is a constant.
        EXPECT_EQ(Poi(i).proximity, c.proximityRead) << c.proximity;
    }
}

// Fields are read in the order ident, name, latitude, longitude, altitude, proximity. The first
// one that cannot be read stops the run, and the hint in the box names that field's form.
TEST_F(MapSourceTest, MalformedNumbersAreReportedAndKeepWhatWasRead) {
    struct Case {
        std::string line;
        const char* hint;
        int fieldsRead;  // 0 ident and name, 1 latitude, 2 longitude, 3 altitude
    } cases[] = {
        {Waypoint("Nabc W0.125"), "Latitude value as Hddd.ddddd", 0},
        {Waypoint("N W0.125"), "Latitude value as Hddd.ddddd", 0},
        {Waypoint("N1e39 W0.125"), "Latitude value as Hddd.ddddd", 0},  // too large for the table
        // A lone latitude runs on to the next field (only a blank ends the word).
        {Waypoint("N51.5"), "Latitude value as Hddd.ddddd", 0},
        {Waypoint("N51.5 "), "Longitude value as Hddd.ddddd", 1},
        {Waypoint("N51.5 W0.1x25"), "Longitude value as Hddd.ddddd", 1},
        {Waypoint("N51.5 W,125"), "Longitude value as Hddd.ddddd", 1},
        {Waypoint("N51.5 W0.125", "35.5 m"), "Altitude as integer value", 2},
        {Waypoint("N51.5 W0.125", ",35"), "Altitude as integer value", 2},
        {Waypoint("N51.5 W0.125", "/35"), "Altitude as integer value", 2},
        {Waypoint("N51.5 W0.125", "35m"), "Altitude as integer value", 2},
        {Waypoint("N51.5 W0.125", "35 m", "far"), "Proximity as decimal value", 3},
        {Waypoint("N51.5 W0.125", "35 m", ",5 m"), "Proximity as decimal value", 3},
        {Waypoint("N51.5 W0.125", "35 m", "1e40"), "Proximity as decimal value", 3},
    };
    for (const auto& c : cases) {
        // The good line in front makes the broken one entry 2 and shows that entries already read
        // survive the error.
        readFresh(Waypoint("N1 E1") + c.line + Waypoint("N2 E2"));
        ASSERT_EQ(PoiCount(), 2) << c.line;  // the entry being read stays; nothing after it is read
        EXPECT_TRUE(QuitRequested());
        const PoiEntry& e = Poi(2);
        EXPECT_EQ(e.ident.str(), "001");
        EXPECT_EQ(e.name.str(), "Home");
        // Each comparison checks both directions: a field before the fault must hold its value,
        // and one from the fault on must not. For "N51.5 W0.1x25" fieldsRead is 1, so latitude
        // must be 51.5 while longitude must not be -0.125 and altitude must not be 35.
        EXPECT_EQ(e.latitude == 51.5f, c.fieldsRead >= 1) << c.line;
        EXPECT_EQ(e.longitude == -0.125f, c.fieldsRead >= 2) << c.line;
        EXPECT_EQ(e.altitude == 35, c.fieldsRead >= 3) << c.line;
        // Proximity is the last number read and every case fails there or earlier, so it is unset
        // throughout.
        EXPECT_EQ(e.proximity, kUnsetProximity);
        ASSERT_EQ(backend().messageBoxes.size(), 1u) << c.line;
        EXPECT_EQ(backend().messageBoxes[0].title, "Data Error");
        // The box quotes the record with its tabs but without its line end.
        const std::string record = c.line.substr(0, c.line.size() - 2);
        EXPECT_EQ(backend().messageBoxes[0].text,
                  "Data format error\r\rIn record: " + record + "\rCorrect format is: " + c.hint);
    }
}

// \xB0 is the degree sign as a single byte. A hex escape takes in every hex digit that follows it,
// so this works because the next letter is "m"; text starting with a to f or a digit would need a
// split literal.
const std::string kDegreesMinutesGrid = "Grid\tLat/Lon hddd\xB0mm.mmm'\r\n";
const std::string kDegreesMinutesSecondsGrid = "Grid\tLat/Lon hddd\xB0mm'ss.s\"\r\n";
const std::string kAcceptedGrids = "Grid Lat/Lon hddd.ddddd, hddd\xB0mm.mmm' or hddd\xB0mm'ss.s\"";

// Each position comes to 2, 2 in its own grid, so one pair of checks serves all the accepted
// cases. A refused grid line ends the reading with only the waypoint before it in the table.
TEST_F(MapSourceTest, GridLines) {
    struct Case {
        const char* grid;
        const char* position;  // a waypoint after the grid line, written in that grid
        bool accepted;
    } cases[] = {
        {"Grid\tLat/Lon hddd.ddddd", "N2 E2", true},
        {"Grid Lat/Lon hddd.ddddd and more", "N2 E2", true},  // column 5 and anything after the grid are not examined
        {"Grid\tLat/Lon hddd.ddddd\xB0", "N2 E2", true},
        {"Grid\tLat/Lon hddd\xB0mm.mmm'", "N2 00.000 E2 00.000", true},
        {"Grid\tLat/Lon hddd\xC2\xB0mm.mmm'", "N2 00.000 E2 00.000", true},  // saved again as UTF-8
        {"Grid\tLat/Lon hddd\xB0mm'ss.s\"", "N2 00 00.0 E2 00 00.0", true},
        {"Grid\thddd\xB0mm.mmm'", "N2 E2", false},
        {"Grid\tLat/Lon hddd\xB0mm.mmm", "N2 E2", false},
        {"Grid\tUTM", "N2 E2", false},
        {"Grid\tBritish Grid", "N2 E2", false},
        {"Grid", "N2 E2", false},
        {"grid\tUTM", "N2 E2", true},  // not a grid line: ignored
    };
    for (const auto& c : cases) {
        readFresh(Waypoint("N1 E1") + c.grid + "\r\n" + Waypoint(c.position));
        EXPECT_EQ(PoiCount(), c.accepted ? 2 : 1) << c.grid;
        EXPECT_EQ(QuitRequested(), !c.accepted) << c.grid;
        if (c.accepted) {
            EXPECT_TRUE(backend().messageBoxes.empty()) << c.grid;
            EXPECT_FLOAT_EQ(Poi(PoiCount()).latitude, 2.0f) << c.grid;
            EXPECT_FLOAT_EQ(Poi(PoiCount()).longitude, 2.0f) << c.grid;
        } else {
            ASSERT_EQ(backend().messageBoxes.size(), 1u);
            EXPECT_EQ(backend().messageBoxes[0].text, "Unsupported Coordinate system\r\rIn record: " + std::string(c.grid) +
                                                          "\rCorrect format is: " + kAcceptedGrids);
        }
    }
}

// A line is read up to its 512th character, and blanks after its last field
// count for nothing: a proximity that starts at the 512th character is read,
// one after it is not; a grid line or a waypoint line followed by blanks and
// tabs reads as without them.
TEST_F(MapSourceTest, LinesAreReadUpToTheirLengthLimitWhateverBlanksFollow) {
    // Puts the proximity right after `column` characters, so 511 makes it start at the 512th. The
    // fixed parts take 13 and 27 characters and the name fills the rest, 471 letters for 511. A
    // column below 40 would wrap the unsigned subtraction.
    const auto lineWithProximityAt = [](std::size_t column) {
        const std::string after = "\tUser Waypoint\tN1 E1\t35 m\t\t";
        const std::string name(column - std::string("Waypoint\t001\t").size() - after.size(), 'n');
        return "Waypoint\t001\t" + name + after + "7 m\tSymbol & Name\r\n";
    };
    const struct {
        std::string bytes;
        float proximity;  // of the last entry
        int entries;
    } cases[] = {
        {lineWithProximityAt(511), 7.0f, 1},
        {lineWithProximityAt(512), kUnsetProximity, 1},
        {Waypoint("N1 E1", "35 m", "7 m").substr(0, Waypoint("N1 E1", "35 m", "7 m").size() - 2) +
             std::string(600, ' ') + "\t \t\r\n",
         7.0f, 1},
        {"Grid\tLat/Lon hddd.ddddd" + std::string(40, ' ') + "\t\r\n" + Waypoint("N1 E1", "35 m", "7 m"), 7.0f, 1},
        {Waypoint("N1 E1", "35 m", "7 m") + std::string(700, ' ') + "\r\n" + Waypoint("N2 E2", "", "8 m"), 8.0f, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.substr(0, 40));
        readFresh(c.bytes);
        // The streamed text is evaluated only when the assertion fails, that is when there is a
        // first box to index.
        ASSERT_TRUE(backend().messageBoxes.empty()) << backend().messageBoxes[0].text;
        ASSERT_EQ(PoiCount(), c.entries);
        EXPECT_EQ(Poi(PoiCount()).proximity, c.proximity);
        // The entry count stands in for the expected altitude: only the two-entry case ends in a
        // waypoint with a blank altitude. Another two-entry case would have to do the same, or the
        // altitude would need its own column.
        EXPECT_EQ(Poi(PoiCount()).altitude, c.entries == 1 ? 35 : kUnsetAltitude);
    }
    // A grid line cut short of its grid's name is refused, with or without blanks after it.
    for (const std::string& grid : {std::string("Grid\tLat/Lon"), "Grid\tLat/Lon" + std::string(600, ' ')}) {
        // The expected record is the same for both grid lines, so the 600 blanks must not appear
        // in the box.
        readFresh(grid + "\r\n" + Waypoint("N1 E1"));
        EXPECT_EQ(PoiCount(), 0);
        ASSERT_EQ(backend().messageBoxes.size(), 1u);
        EXPECT_EQ(backend().messageBoxes[0].text,
                  "Unsupported Coordinate system\r\rIn record: Grid\tLat/Lon\rCorrect format is: " + kAcceptedGrids);
    }
}

// Files as MapSource writes them in the two grids of degrees and minutes: header
// lines, waypoints, then a route and a track, which are not read. Each position
// is the value written, rounded once to the table's single precision (its
// spacing is 3.8e-6 degree between 32 and 64).
TEST_F(MapSourceTest, ReadsFilesInDegreesAndMinutes) {
    struct Expected {
        const char* ident;
        const char* name;
        // Held as double so that the test rounds each value to single precision once. FERRY has
        // zero whole degrees (-0.01 is 0.6 minute), so its sign can only come from the hemisphere
        // letter.
        double latitude, longitude;
        std::int32_t altitude;
        float proximity;
    };
    struct File {
        const char* name;
        // One place can differ between the files, as each grid rounds it its own way: CASTLE in
        // the seconds file is 50 degrees 29 minutes 33.4 seconds, and 29/60 + 33.4/3600 gives
        // 0.492611.
        std::vector<Expected> waypoints;
    } files[] = {
        {"degrees_minutes.txt",
         {{"CASTLE", "Castle gate", 50.492603145533, 12.105430802333, 412, 25.0f},
          {"MARKET", "Market square", 50.496550000000, 12.116925000000, 398, kUnsetProximity},
          {"HARBOUR", "Harbour steps", -33.855760000000, 151.214850000000, kUnsetAltitude, kUnsetProximity},
          {"LIGHT", "Lighthouse", 40.689200000000, -74.044516666667, 12, 100.0f},
          {"FERRY", "Ferry pier", -0.01, -0.5, 3, 0.0f}}},
        {"degrees_minutes_seconds.txt",
         {{"CASTLE", "Castle gate", 50.492611111111, 12.105444444444, 412, 25.0f},
          {"HARBOUR", "Harbour steps", -33.855750000000, 151.214861111111, kUnsetAltitude, kUnsetProximity},
          {"LIGHT", "Lighthouse", 40.689194444444, -74.044527777778, 12, 100.0f}}},
    };
    for (const File& file : files) {
        SCOPED_TRACE(file.name);
        test::StartFreshRun();
        openFile(std::string(WMS_FIXTURES_FOLDER) + "/mapsource/" + file.name);
        EXPECT_TRUE(backend().messageBoxes.empty());
        EXPECT_FALSE(QuitRequested());
        // The exact count also proves that the route and the track added no entries.
        ASSERT_EQ(PoiCount(), static_cast<int>(file.waypoints.size()));
        for (int i = 1; i <= PoiCount(); ++i) {
            const Expected& w = file.waypoints[static_cast<std::size_t>(i - 1)];
            const PoiEntry& e = Poi(i);
            EXPECT_EQ(e.ident.str(), w.ident);
            EXPECT_EQ(e.name.str(), w.name);
            // Near 50 the tolerance is smaller than the gap between neighbouring floats, so only
            // the correctly rounded value passes; nearer zero, where floats lie closer together,
            // it is looser.
            EXPECT_NEAR(e.latitude, static_cast<float>(w.latitude), 1e-6) << w.ident;
            EXPECT_NEAR(e.longitude, static_cast<float>(w.longitude), 1e-6) << w.ident;
            EXPECT_EQ(e.altitude, w.altitude) << w.ident;
            EXPECT_EQ(e.proximity, w.proximity) << w.ident;
        }
    }
}

// The accepted forms all give 51 + 30/60 = 51.5 and -(7.5/60) = -0.125. Unlike the plain degrees
// grid, the letter must fit its axis and touch the digits, minutes and seconds must be unsigned
// and below 60, minutes must be whole when seconds follow, and extra words after the longitude
// count as a longitude error.
TEST_F(MapSourceTest, PositionsInDegreesAndMinutesAreReadStrictly) {
    struct Case {
        // A reference because the loop compares its address to tell the two grids apart. A case
        // must name one of the constants above; an equal string stored elsewhere would be taken
        // for the minutes grid.
        const std::string& grid;
        const char* position;
        const char* hint;  // nullptr: read as 51.5, -0.125
        bool latitudeRead = false;
    } cases[] = {
        {kDegreesMinutesGrid, "N51 30.000 W0 07.500", nullptr},
        {kDegreesMinutesGrid, "n051  30   w000 7.5", nullptr},  // either case, leading zeros, more blanks
        {kDegreesMinutesSecondsGrid, "N51 30 00.0 W0 07 30", nullptr},
        {kDegreesMinutesGrid, "", "Latitude value as Hddd mm.mmm"},
        {kDegreesMinutesGrid, "N51", "Latitude value as Hddd mm.mmm"},
        {kDegreesMinutesGrid, "N51.5 W0.125", "Latitude value as Hddd mm.mmm"},
        {kDegreesMinutesGrid, "N 51 30.000 W0 07.500", "Latitude value as Hddd mm.mmm"},
        {kDegreesMinutesGrid, "E51 30.000 W0 07.500", "Latitude value as Hddd mm.mmm"},
        {kDegreesMinutesGrid, "N51 60.000 W0 07.500", "Latitude value as Hddd mm.mmm"},
        {kDegreesMinutesGrid, "N51 -1.000 W0 07.500", "Latitude value as Hddd mm.mmm"},
        {kDegreesMinutesGrid, "N-51 30.000 W0 07.500", "Latitude value as Hddd mm.mmm"},
        {kDegreesMinutesGrid, "N51 30.000", "Longitude value as Hddd mm.mmm", true},
        {kDegreesMinutesGrid, "N51 30.000 W0", "Longitude value as Hddd mm.mmm", true},
        {kDegreesMinutesGrid, "N51 30.000 S0 07.500", "Longitude value as Hddd mm.mmm", true},
        {kDegreesMinutesGrid, "N51 30.000 W0 07.5x", "Longitude value as Hddd mm.mmm", true},
        {kDegreesMinutesGrid, "N51 30.000 W0 07.500 N1", "Longitude value as Hddd mm.mmm", true},
        {kDegreesMinutesGrid, "N51 30.000 W0 07.500 N1 2 3 4", "Longitude value as Hddd mm.mmm", true},
        {kDegreesMinutesSecondsGrid, "N51 29.5 30 W0 07 30", "Latitude value as Hddd mm ss.s"},
        {kDegreesMinutesSecondsGrid, "N51 30 60.0 W0 07 30", "Latitude value as Hddd mm ss.s"},
        {kDegreesMinutesSecondsGrid, "N51 30.000 W0 07.500", "Latitude value as Hddd mm ss.s"},
        {kDegreesMinutesSecondsGrid, "N51 30 0 W0 07", "Longitude value as Hddd mm ss.s", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        // A good waypoint after it, read only when the one before is.
        const bool seconds = &c.grid == &kDegreesMinutesSecondsGrid;
        // The second waypoint must be written in the same grid as the case, or it would fail by
        // itself and hide the result.
        readFresh(c.grid + Waypoint(c.position) + Waypoint(seconds ? "N1 00 00 E1 00 00" : "N1 00.000 E1 00.000"));
        if (c.hint == nullptr) {
            ASSERT_TRUE(readWholeWithoutBox(2));
            EXPECT_FLOAT_EQ(Poi(2).latitude, 1.0f);
            EXPECT_FLOAT_EQ(Poi(1).latitude, 51.5f);
            EXPECT_FLOAT_EQ(Poi(1).longitude, -0.125f);
            continue;
        }
        ASSERT_EQ(PoiCount(), 1);  // the entry being read stays; nothing after it is read
        EXPECT_TRUE(QuitRequested());
        // A latitude error must leave the entry without 51.5, while a longitude error must keep
        // it.
        EXPECT_EQ(Poi(1).latitude == 51.5f, c.latitudeRead);
        ASSERT_EQ(backend().messageBoxes.size(), 1u);
        const std::string line = Waypoint(c.position);
        EXPECT_EQ(backend().messageBoxes[0].text, "Data format error\r\rIn record: " + line.substr(0, line.size() - 2) +
                                                      "\rCorrect format is: " + c.hint);
    }
}

// GPSBabel, as a peer, writes MapSource text in each of the three grids; the
// positions read back are the ones it was given, to the precision it writes
// (0.001 degree, 0.001 minute, 0.001 second).
TEST_F(MapSourceTest, ReadsWhatGpsbabelWritesInEachGrid) {
    // The shell returns nonzero when the program is not found, and the skip leaves the test at
    // once, so machines without it still pass.
    if (std::system("command -v gpsbabel >/dev/null 2>&1") != 0) GTEST_SKIP() << "gpsbabel not installed";
    struct Point {
        const char* name;
        double latitude, longitude;
    } points[] = {
        // In name order: GPSBabel writes the waypoints sorted by name.
        {"Castle", 50.492603, 12.105430}, {"Ferry", -0.01, -0.5},
        {"Harbour", -33.855760, 151.214850}, {"Light", 40.689200, -74.044517},
    };
    std::string csv = "lat,lon,name\n";
    // std::to_string writes six decimals, which is as many as the points have, so the CSV loses
    // nothing.
    for (const Point& p : points) csv += std::to_string(p.latitude) + "," + std::to_string(p.longitude) + "," + p.name + "\n";
    const std::string in = writeFile("points.csv", csv);
    const struct {
        const char* grid;
        // Half of the last written digit, in degrees: 0.001 degree gives 5e-4, 0.001 minute gives
        // 1e-3 / 120 and 0.001 second gives 1e-3 / 7200.
        double tolerance;  // what GPSBabel's rounding leaves, and the table's single precision (8e-6 at 151)
    } grids[] = {{"ddd", 5e-4 + 8e-6}, {"dmm", 1e-3 / 120 + 8e-6}, {"dms", 1e-3 / 7200 + 8e-6}};
    for (const auto& g : grids) {
        SCOPED_TRACE(g.grid);
        const std::string out = pathIn(std::string(g.grid) + ".txt");
        const std::string command =
            "gpsbabel -i unicsv -f '" + in + "' -o garmin_txt,grid=" + g.grid + " -F '" + out + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        // The reader is not told which grid was asked for; it has to learn it from the file.
        readFresh(readFile(out));
        ASSERT_TRUE(readWholeWithoutBox(std::size(points)));
        for (int i = 1; i <= PoiCount(); ++i) {
            const Point& p = points[i - 1];
            // The name given to GPSBabel comes back as the ident, so a point's name must fit the
            // ident's ten characters.
            EXPECT_EQ(Poi(i).ident.str(), p.name);
            EXPECT_NEAR(Poi(i).latitude, p.latitude, g.tolerance) << p.name;
            EXPECT_NEAR(Poi(i).longitude, p.longitude, g.tolerance) << p.name;
        }
    }
}

// Without a grid line positions are decimal degrees, and a later grid line can switch back to
// them. Waypoint i lies at i + 0.5 in whichever grid applies: 2 30.000 is 2.5 and 3 30 00 is 3.5.
TEST_F(MapSourceTest, AGridLineAppliesToTheLinesAfterIt) {
    read(Waypoint("N1.5 E1.5") + kDegreesMinutesGrid + Waypoint("N2 30.000 E2 30.000") + kDegreesMinutesSecondsGrid +
         Waypoint("N3 30 00 E3 30 00") + "Grid\tLat/Lon hddd.ddddd\r\n" + Waypoint("N4.5 E4.5"));
    ASSERT_EQ(PoiCount(), 4);
    for (int i = 1; i <= 4; ++i) EXPECT_FLOAT_EQ(Poi(i).latitude, static_cast<float>(i) + 0.5f);
    EXPECT_TRUE(backend().messageBoxes.empty());
}

// The skipped waypoint lines hold good positions, so taking one by mistake would raise the count.
// The kind is matched with its case and from the first column, and lines may end in LF alone or in
// CRLF.
TEST_F(MapSourceTest, IgnoresOtherLines) {
    read("Datum\tWGS 84\r\n\r\nHeader\tName\tDescription\r\nwaypoint\t002\tLower\t\tN2 E2\r\n"
         " Waypoint\t003\tIndented\t\tN3 E3\n" +
         Waypoint("N1 E1") + "Route\tHome\r\nWaypoints\t004\tLonger kind\t\tN4 E4\t\t\t\n");
    ASSERT_EQ(PoiCount(), 2);  // "Waypoints" begins with "Waypoint"
    EXPECT_EQ(Poi(1).ident.str(), "001");
    EXPECT_EQ(Poi(2).ident.str(), "004");
    EXPECT_FLOAT_EQ(Poi(2).latitude, 4.0f);
    EXPECT_TRUE(backend().messageBoxes.empty());
}

TEST_F(MapSourceTest, NextTabFieldTakesTabDelimitedFields) {
    const std::string line = "one\t\t two  three \t" + std::string(45, 'x') + "\tlast   ";
    // Positions count from 1 and point just past the field's tab: "one" ends at 3, its tab is 4,
    // the next field starts at 5. The 45 letters are cut to 39 but passed over whole, from 19 to
    // 65. Blanks ending the line are not counted, so "last" ends at 68 and gives 70; beyond that,
    // each call gives an empty field and moves on by one.
    const std::vector<std::pair<std::string, int>> expected = {
        {"one", 5}, {"", 6}, {" two  three ", 19}, {std::string(39, 'x'), 65}, {"last", 70}, {"", 71}};
    int position = 1;
    for (const auto& [text, next] : expected) {
        // Starts with old text so that an empty or shorter field shows whether the rest was
        // blanked.
        WordText field("old");
        NextTabField(line, position, field);
        EXPECT_EQ(std::string(field.view().substr(0, text.size())), text);
        // The text is padded with blanks to a fixed width, so everything after the expected part
        // must be blank.
        EXPECT_EQ(field.view().substr(text.size()).find_first_not_of(' '), std::string_view::npos);
        EXPECT_EQ(position, next) << text;
    }
}

}  // namespace
}  // namespace wms
