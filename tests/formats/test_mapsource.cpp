// MapSource text: tab-separated waypoint lines, the grid line and the reports.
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
        if (!line.empty()) line += '\t';
        line += field;
    }
    return line + "\r\n";
}

std::string Waypoint(const std::string& position, const std::string& altitude = "35 m",
                     const std::string& proximity = "0 m") {
    return Line({"Waypoint", "001", "Home", "User Waypoint", position, altitude, "", proximity, "Symbol & Name"});
}

class MapSourceTest : public ProgramTest {
protected:
    void read(const std::string& bytes) {
        InputFileName = writeFile("in.txt", bytes);
        ReadMapSourceText();
    }
    // Reads the bytes into an empty table with no earlier message boxes.
    void readFresh(const std::string& bytes) {
        ResetProgramState();
        backend().messageBoxes.clear();
        read(bytes);
    }
};

TEST_F(MapSourceTest, ReadsTheExampleLine) {
    read(Line({"Waypoint", "001", "Home", "any text", "N51.50000 W0.12500", "35 m", "", "0 m", "more", "12"}));
    ASSERT_EQ(PoiCount, 1);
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

TEST_F(MapSourceTest, CutsTheIdentAndTheName) {
    read(Line({"Waypoint", "A waypoint name", "  " + std::string(50, 'd'), "", "N1 E1", "", "", ""}));
    ASSERT_EQ(PoiCount, 1);
    EXPECT_EQ(Poi(1).ident.str(), "A waypoint");
    EXPECT_EQ(Poi(1).name.str(), "  " + std::string(37, 'd'));  // leading blanks are kept
}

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
    std::string file;
    for (const auto& c : cases) file += Waypoint(c.position, c.altitude, c.proximity);
    read(file);
    ASSERT_EQ(PoiCount, static_cast<int>(std::size(cases)));
    EXPECT_TRUE(backend().messageBoxes.empty());
    for (int i = 1; i <= PoiCount; ++i) {
        const auto& c = cases[i - 1];
        EXPECT_FLOAT_EQ(Poi(i).latitude, c.latitude) << c.position;
        EXPECT_FLOAT_EQ(Poi(i).longitude, c.longitude) << c.position;
        EXPECT_EQ(Poi(i).altitude, c.altitudeRead) << c.altitude;
        EXPECT_EQ(Poi(i).proximity, c.proximityRead) << c.proximity;
    }
}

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
        readFresh(Waypoint("N1 E1") + c.line + Waypoint("N2 E2"));
        ASSERT_EQ(PoiCount, 2) << c.line;  // the entry being read stays; nothing after it is read
        EXPECT_TRUE(QuitRequested);
        const PoiEntry& e = Poi(2);
        EXPECT_EQ(e.ident.str(), "001");
        EXPECT_EQ(e.name.str(), "Home");
        EXPECT_EQ(e.latitude == 51.5f, c.fieldsRead >= 1) << c.line;
        EXPECT_EQ(e.longitude == -0.125f, c.fieldsRead >= 2) << c.line;
        EXPECT_EQ(e.altitude == 35, c.fieldsRead >= 3) << c.line;
        EXPECT_EQ(e.proximity, kUnsetProximity);
        ASSERT_EQ(backend().messageBoxes.size(), 1u) << c.line;
        EXPECT_EQ(backend().messageBoxes[0].title, "Data Error");
        const std::string record = c.line.substr(0, c.line.size() - 2);
        EXPECT_EQ(backend().messageBoxes[0].text,
                  "Data format error\r\rIn record: " + record + "\rCorrect format is: " + c.hint);
    }
}

TEST_F(MapSourceTest, GridLines) {
    struct Case {
        const char* grid;
        bool accepted;
    } cases[] = {
        {"Grid\tLat/Lon hddd.ddddd", true},
        {"Grid Lat/Lon hddd.ddddd and more", true},  // column 5 and anything after the grid are not examined
        {"Grid\tLat/Lon hddd\xb0mm.mmm'", false},
        {"Grid\tBritish Grid", false},
        {"Grid", false},
        {"grid\tUTM", true},  // not a grid line: ignored
    };
    for (const auto& c : cases) {
        readFresh(Waypoint("N1 E1") + c.grid + "\r\n" + Waypoint("N2 E2"));
        EXPECT_EQ(PoiCount, c.accepted ? 2 : 1) << c.grid;
        EXPECT_EQ(QuitRequested, !c.accepted) << c.grid;
        if (!c.accepted) {
            ASSERT_EQ(backend().messageBoxes.size(), 1u);
            EXPECT_EQ(backend().messageBoxes[0].text, "Unsupported Coordinate system\r\rIn record: " + std::string(c.grid) +
                                                          "\rCorrect format is: Grid Lat/Lon hddd.ddddd");
        }
    }
}

TEST_F(MapSourceTest, IgnoresOtherLines) {
    read("Datum\tWGS 84\r\n\r\nHeader\tName\tDescription\r\nwaypoint\t002\tLower\t\tN2 E2\r\n"
         " Waypoint\t003\tIndented\t\tN3 E3\n" +
         Waypoint("N1 E1") + "Route\tHome\r\nWaypoints\t004\tLonger kind\t\tN4 E4\t\t\t\n");
    ASSERT_EQ(PoiCount, 2);  // "Waypoints" begins with "Waypoint"
    EXPECT_EQ(Poi(1).ident.str(), "001");
    EXPECT_EQ(Poi(2).ident.str(), "004");
    EXPECT_FLOAT_EQ(Poi(2).latitude, 4.0f);
    EXPECT_TRUE(backend().messageBoxes.empty());
}

TEST_F(MapSourceTest, NextTabFieldTakesTabDelimitedFields) {
    const std::string line = "one\t\t two  three \t" + std::string(45, 'x') + "\tlast   ";
    const std::vector<std::pair<std::string, int>> expected = {
        {"one", 5}, {"", 6}, {" two  three ", 19}, {std::string(39, 'x'), 65}, {"last", 70}, {"", 71}};
    int position = 1;
    for (const auto& [text, next] : expected) {
        WordText field("old");
        NextTabField(line, position, field);
        EXPECT_EQ(std::string(field.view().substr(0, text.size())), text);
        EXPECT_EQ(field.view().substr(text.size()).find_first_not_of(' '), std::string_view::npos);
        EXPECT_EQ(position, next) << text;
    }
}

}  // namespace
}  // namespace wms
