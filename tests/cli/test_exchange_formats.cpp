// waymarkshift-convert with the UTF-8 formats: the code page on the way to and
// from the 8-bit formats, the exit status of a run that changed something, and
// GPX and KML exchanged with GPSBabel as a black-box peer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/convert.hpp"
#include "tests/cli/convert_run.hpp"
#include "core/state.hpp"

namespace wms {
namespace {

using test::Convert;
using test::ConvertRun;
using ExchangeConvertTest = test::ConvertFolderTest;

const std::string kNamesGpx =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
    "<wpt lat=\"51.5\" lon=\"-0.125\"><name>Café Müller</name></wpt>\n"
    "<wpt lat=\"52.5\" lon=\"13.4\"><name>Straße</name></wpt>\n"
    "<wpt lat=\"51.77\" lon=\"19.46\"><name>Łódź</name></wpt>\n"
    "<wpt lat=\"55.75\" lon=\"37.62\"><name>Москва</name></wpt>\n"
    "</gpx>\n";

// The names of a --list run, in order.
std::vector<std::string> ListedNames(const std::string& listing) {
    std::vector<std::string> names;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        const auto open = line.find(" \"");
        if (open == std::string::npos) continue;
        const auto close = line.find("\" \"", open + 2);
        names.push_back(line.substr(open + 2, close - open - 2));
    }
    return names;
}

TEST_F(ExchangeConvertTest, NamesReachTheOverlayInTheCodePage) {
    const std::string gpx = write("names.gpx", kNamesGpx);
    ConvertRun run = Convert({gpx, path("names.ov2")});
    EXPECT_EQ(run.status, kConvertAltered) << run.err;
    EXPECT_NE(run.out.find("4 POI entries written\n2 entries changed to fit WINDOWS-1252\n"), std::string::npos)
        << run.out;
    run = Convert({"--list", path("names.ov2")});
    EXPECT_EQ(run.status, kConvertDone);
    EXPECT_EQ(ListedNames(run.out),
              (std::vector<std::string>{"Caf\xE9 M\xFCller", "Stra\xDF" "e", "L\xF3" "dz", "Moskva"}));

    run = Convert({"--codepage", "WINDOWS-1251", gpx, path("cyrillic.ov2")});
    EXPECT_EQ(run.status, kConvertAltered);  // the Latin letters with accents lose them
    run = Convert({"--list", path("cyrillic.ov2")});
    EXPECT_EQ(ListedNames(run.out).at(3), "\xCC\xEE\xF1\xEA\xE2\xE0");

    // Back to UTF-8 in the same code page: the Cyrillic name is whole again.
    run = Convert({"--codepage", "windows-1251", path("cyrillic.ov2"), path("back.gpx")});
    EXPECT_EQ(run.status, kConvertDone) << run.out;
    EXPECT_NE(read(path("back.gpx")).find("<name>Москва</name>"), std::string::npos);
}

TEST_F(ExchangeConvertTest, Utf8FormatsPassTextUnchangedWhateverTheCodePage) {
    const std::string gpx = write("names.gpx", kNamesGpx + "");
    for (const char* codePage : {"WINDOWS-1252", "ISO-8859-2", "UTF-8"}) {
        const ConvertRun run = Convert({"--codepage", codePage, gpx, path("names.kml")});
        EXPECT_EQ(run.status, kConvertDone) << codePage << run.out;
        const std::string kml = read(path("names.kml"));
        for (const char* name : {"Café Müller", "Straße", "Łódź", "Москва"}) {
            EXPECT_NE(kml.find(std::string("<name>") + name + "</name>"), std::string::npos) << codePage << name;
        }
    }
    // Between two 8-bit formats the bytes pass as they are, whatever they are.
    const std::string asc = write("bytes.asc", "-1.5, 51.5, \"\x81\xE9\xFF\", \"x\"\r\n");
    ConvertRun run = Convert({"--codepage", "UTF-8", asc, path("bytes.mxf")});
    EXPECT_EQ(run.status, kConvertDone);
    EXPECT_NE(read(path("bytes.mxf")).find("\"\x81\xE9\xFF\""), std::string::npos);
    // Into UTF-8, a byte the code page leaves undefined is replaced and counted.
    run = Convert({asc, path("bytes.gpx")});
    EXPECT_EQ(run.status, kConvertAltered);
    EXPECT_NE(run.out.find("1 entries changed to fit the .gpx file"), std::string::npos) << run.out;
    EXPECT_NE(read(path("bytes.gpx")).find("<name>?éÿ</name>"), std::string::npos);
}

TEST_F(ExchangeConvertTest, AnUnknownCodePageIsAUsageError) {
    const std::string gpx = write("names.gpx", kNamesGpx);
    for (const char* bad : {"NO-SUCH-PAGE", "UTF-16", ""}) {
        const ConvertRun run = Convert({"--codepage", bad, gpx, path("out.ov2")});
        EXPECT_EQ(run.status, kConvertUsageError) << bad;
        EXPECT_NE(run.err.find("--codepage"), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(path("out.ov2")));
    }
}

// ---------------------------------------------------------------- GPSBabel

bool HaveGpsBabel() { return std::system("gpsbabel -V >/dev/null 2>&1") == 0; }

struct Point {
    double latitude, longitude;
    std::string name;
};

const std::vector<Point> kPoints = {
    {51.50735, -0.12776, "London Eye"},
    {-31.95053, 115.86048, "Perth"},
    {55.75580, 37.61730, "Москва"},
    {0.00001, -0.00001, "Null Island & friends"},
    {-89.5, -120.5, "Far south"},
};

// Entries as waymarkshift-convert --list prints them: longitude, latitude, name.
// (Positions are held as 32-bit floats and listed with 5 decimals: the points
// above stay below 128 degrees of longitude, where both together stay within
// 1e-5 degree.)
std::vector<Point> Listed(const std::string& file) {
    const ConvertRun run = Convert({"--list", file});
    EXPECT_EQ(run.status, kConvertDone) << run.err;
    std::vector<Point> points;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        int position = 0;
        Point point;
        if (!(fields >> position >> point.longitude >> point.latitude)) continue;  // the log and the column heads
        const std::vector<std::string> names = ListedNames(line);
        point.name = names.empty() ? "" : names[0];
        points.push_back(point);
    }
    return points;
}

void ExpectSamePoints(const std::vector<Point>& actual, const char* what) {
    ASSERT_EQ(actual.size(), kPoints.size()) << what;
    for (std::size_t i = 0; i < kPoints.size(); ++i) {
        EXPECT_NEAR(actual[i].latitude, kPoints[i].latitude, 1e-5) << what << " " << i;
        EXPECT_NEAR(actual[i].longitude, kPoints[i].longitude, 1e-5) << what << " " << i;
        EXPECT_EQ(actual[i].name, kPoints[i].name) << what << " " << i;
    }
}

TEST_F(ExchangeConvertTest, GpsBabelsGpxAndKmlReadToTheSamePoints) {
    if (!HaveGpsBabel()) GTEST_SKIP() << "gpsbabel not installed";
    std::string csv = "lat,lon,name\n";
    for (const Point& p : kPoints) {
        char line[160];
        std::snprintf(line, sizeof line, "%.5f,%.5f,\"%s\"\n", p.latitude, p.longitude, p.name.c_str());
        csv += line;
    }
    const std::string points = write("points.csv", csv);
    for (const char* format : {"gpx", "kml"}) {
        const std::string theirs = path(std::string("theirs.") + format);
        const std::string command =
            "gpsbabel -i unicsv -f '" + points + "' -o " + format + " -F '" + theirs + "' 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        ExpectSamePoints(Listed(theirs), format);
    }
    // Our own CSV reader takes the same file.
    ExpectSamePoints(Listed(points), "csv");
}

TEST_F(ExchangeConvertTest, GpsBabelReadsOurGpxAndKmlToTheSamePoints) {
    if (!HaveGpsBabel()) GTEST_SKIP() << "gpsbabel not installed";
    std::string gpx = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
    for (const Point& p : kPoints) {
        char line[200];
        std::snprintf(line, sizeof line, "<wpt lat=\"%.5f\" lon=\"%.5f\"><name>%s</name></wpt>\n", p.latitude,
                      p.longitude, p.name == "Null Island & friends" ? "Null Island &amp; friends" : p.name.c_str());
        gpx += line;
    }
    const std::string source = write("source.gpx", gpx + "</gpx>\n");
    for (const char* format : {"gpx", "kml"}) {
        const std::string ours = path(std::string("ours.") + format);
        ASSERT_EQ(Convert({source, ours}).status, kConvertDone);
        // GPSBabel turns our file into its own GPX, which we read back: what
        // GPSBabel understood, through a writer of its own.
        const std::string back = path(std::string("back-") + format + ".gpx");
        const std::string command = "gpsbabel -i " + std::string(format) + " -f '" + ours + "' -o gpx -F '" + back +
                                    "' 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        ExpectSamePoints(Listed(back), format);
    }
}

}  // namespace
}  // namespace wms
