// waymarkshift-convert with Garmin custom POI files (.gpi): the .gpi options and
// their usage errors, the exit status of a save that changed something, and
// GPSBabel as a black-box peer that reads our files and writes its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/convert.hpp"
#include "formats/gpi_codec.hpp"
#include "tests/cli/convert_run.hpp"
#include "tests/formats/binary_bytes.hpp"

namespace wms {
namespace {

using test::Convert;
using test::ConvertRun;
using GpiConvertTest = test::ConvertFolderTest;

// Input shared by the tests below, with its points in the order of kPoints and both signs of
// latitude and longitude among them. The é needs a code page that has it, the entity in the first
// description must be resolved on reading, and the @50 in the second name is read as a speed. No
// point brings a proximity, so one found later came from an option.
const std::string kGpx =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
    "<wpt lat=\"51.50073\" lon=\"-0.12463\"><name>Café du Pont</name><desc>Open late &amp; early</desc></wpt>\n"
    "<wpt lat=\"-33.85678\" lon=\"151.21530\"><name>Camera@50</name><desc>Fixed camera</desc></wpt>\n"
    "<wpt lat=\"40.68925\" lon=\"-74.04450\"><name>Liberty</name><desc>On the island</desc></wpt>\n"
    "<wpt lat=\"-60.0\" lon=\"-170.0\"><name>Far south</name><desc>Cold</desc></wpt>\n"
    "</gpx>\n";

// One waypoint as GPSBabel or --list reports it. A proximity of -1 means that none was found,
// which no real distance can be mistaken for. The points are built by position in braces, so the
// order of the members matters.
struct Point {
    double latitude = 0, longitude = 0;
    std::string name, comment;
    double proximity = -1;
    std::string category = {};
};

// What kGpx should give after a round trip, with the entity resolved to a bare ampersand. The 250
// matches the --garmin-proximity given in GpsBabelReadsOurFilesAsWeWroteThem; the test in the
// other direction sets its own proximity and category and compares with those.
const std::vector<Point> kPoints = {
    {51.50073, -0.12463, "Café du Pont", "Open late & early", 250},
    {-33.85678, 151.21530, "Camera@50", "Fixed camera", 250},
    {40.68925, -74.04450, "Liberty", "On the island", 250},
    {-60.0, -170.0, "Far south", "Cold", 250},
};

TEST_F(GpiConvertTest, GpiOptionsAreCheckedBeforeAnythingIsRead) {
    const std::string gpx = write("in.gpx", kGpx);
    const std::string out = path("out.gpi");
    const std::string big = write("big.bmp", test::IconBmp(32, 24));
    const std::string icon = write("icon.bmp", test::IconBmp(24, 24, 8));
    const std::string text = write("text.bmp", "not a bitmap");
    // Each row holds the options to put before the two file names and a fragment the error text
    // must contain. The name of 256 letters is one over the limit of 255. For a bitmap given as
    // Fuel=path, the message must quote the path without the category.
    const struct {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{"--gpi-units", "kmh"}, "--gpi-units takes km or mi"},
        {{"--gpi-category", ""}, "--gpi-category takes a name of 1 to 255 bytes"},
        {{"--gpi-category", std::string(256, 'c')}, "--gpi-category takes a name of 1 to 255 bytes"},
        {{"--gpi-bitmap", path("missing.bmp")}, "no such file"},
        {{"--gpi-bitmap", big}, "24"},
        {{"--gpi-bitmap", text}, "--gpi-bitmap " + text},
        {{"--gpi-bitmap", "Fuel=" + big}, "--gpi-bitmap " + big},
        {{"--gpi-bitmap", "=" + icon}, "the category before \"=\" is empty"},
        {{"--gpi-bitmap", icon, "--gpi-bitmap", icon}, "given twice without a category"},
        {{"--gpi-bitmap", "Fuel=" + icon, "--gpi-bitmap", "Fuel=" + icon}, "given twice for the category \"Fuel\""},
        {{"--codepage", "ISO-8859-2"}, "cannot be named in a .gpi file"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back(gpx);
        args.push_back(out);
        const ConvertRun run = Convert(args);
        SCOPED_TRACE(c.says);
        EXPECT_EQ(run.status, kConvertUsageError) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        // The rows share one output path, so a file created by any of them is noticed here.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // The same values are taken where they are right.
    const ConvertRun run = Convert({"--gpi-units", "MI", "--gpi-category", "Stops", "--gpi-bitmap", icon,
                                    "--gpi-bitmap", "Fuel=" + icon, "--gpi-alerts", gpx, out});
    EXPECT_EQ(run.status, kConvertDone) << run.err;
    const gpi::Decoded decoded = gpi::Decode(read(out));
    // This assert and the next end the test on failure, because the checks after them index into
    // pois.
    ASSERT_FALSE(decoded.error);
    ASSERT_EQ(decoded.pois.size(), 4u);
    EXPECT_EQ(decoded.pois[0].category, "Stops");
    // This point is in Stops and not in Fuel, so its bitmap comes from the option given without a
    // category.
    EXPECT_TRUE(decoded.pois[0].bitmap);
    // With the unit set to miles, Camera@50 means 50 mph, and 50 * 0.44704 = 22.352 m/s. The
    // tolerance of 0.006 admits a speed rounded to hundredths, which is off by at most 0.005.
    EXPECT_NEAR(*decoded.pois[1].speed, 50 * 0.44704, 0.006);
}

// A save that had to change something ends with status 4 and says what.
TEST_F(GpiConvertTest, ChangesOnTheWayEndWithStatusFour) {
    const std::string gpx = write("in.gpx", kGpx);
    // 70000 does not fit in 16 bits, so the notice has to name the limit, 65535. It is expected on
    // standard output, while the usage errors above go to the error stream.
    ConvertRun run = Convert({"--gpi-alerts", "--garmin-proximity", "70000", gpx, path("far.gpi")});
    EXPECT_EQ(run.status, kConvertAltered) << run.err;
    EXPECT_NE(run.out.find("65535"), std::string::npos) << run.out;
    // Windows-1252 has no Cyrillic letters.
    const std::string moscow = write("moscow.gpx", "<gpx version=\"1.1\"><wpt lat=\"55.75\" lon=\"37.62\"><name>Москва</name></wpt></gpx>");
    run = Convert({moscow, path("moscow.gpi")});
    EXPECT_EQ(run.status, kConvertAltered) << run.out;
    // The same input in UTF-8 ends with the plain success status, which ties the status 4 above to
    // the code page and not to the file.
    run = Convert({"--codepage", "UTF-8", moscow, path("moscow8.gpi")});
    EXPECT_EQ(run.status, kConvertDone) << run.out;
    run = Convert({"--list", path("moscow8.gpi")});
    // The quoted texts are the name, an empty comment and the category, which is the file's name
    // without its extension here because no --gpi-category was given.
    EXPECT_NE(run.out.find("\"Москва\" \"\" \"moscow8\""), std::string::npos) << run.out;
}

// ---------------------------------------------------------------- GPSBabel

bool HaveGpsBabel() { return std::system("gpsbabel -V >/dev/null 2>&1") == 0; }

// Returns what the command wrote to standard output. The exit status is dropped and a pipe that
// cannot be opened gives an empty string, so a failed command shows up in the caller as missing
// points.
std::string RunCommand(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
        pclose(pipe);
    }
    return output;
}

// The ampersand entity must come last: "&amp;lt;" stands for the text "&lt;", and resolving the
// ampersand first would turn it into "<". Moving on by the length of the replacement keeps a new
// "&" from being read again, so "&amp;amp;" becomes "&amp;".
std::string Unescaped(std::string text) {
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}}) {
        for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
            text.replace(at, from.size(), to);
        }
    }
    return text;
}

// The waypoints of GPSBabel's GPX: position, name, cmt and Garmin proximity.
std::vector<Point> GpsBabelPoints(const std::string& gpx) {
    std::vector<Point> points;
    // The body is matched with [\s\S] because a dot does not match line ends, and lazily so that a
    // match stops at the first closing tag instead of swallowing the following waypoints.
    const std::regex wpt("<wpt lat=\"([^\"]+)\" lon=\"([^\"]+)\">([\\s\\S]*?)</wpt>");
    const auto element = [](const std::string& body, const std::string& name) {
        // Finds the first element of this name that holds text alone. A missing element and an
        // empty one both give an empty string.
        const std::regex re("<" + name + ">([^<]*)</" + name + ">");
        std::smatch m;
        return std::regex_search(body, m, re) ? Unescaped(m[1].str()) : std::string();
    };
    for (auto it = std::sregex_iterator(gpx.begin(), gpx.end(), wpt); it != std::sregex_iterator(); ++it) {
        const std::string body = (*it)[3].str();
        Point p{std::stod((*it)[1].str()), std::stod((*it)[2].str()), element(body, "name"), element(body, "cmt")};
        const std::string proximity = element(body, "gpxx:Proximity");
        if (!proximity.empty()) p.proximity = std::stod(proximity);
        points.push_back(p);
    }
    return points;
}

// The entries of a --list run: longitude, latitude, name, comment, proximity and category.
std::vector<Point> Listed(const std::string& file) {
    const ConvertRun run = Convert({"--list", file});
    EXPECT_EQ(run.status, kConvertDone) << run.err;
    std::vector<Point> points;
    std::istringstream lines(run.out);
    // The groups are longitude, latitude, proximity, name, comment, category and one more text.
    // The proximity is recognised by its two-digit exponent followed by an integer and a quote;
    // the lazy part before it skips the columns between. The raw string needs the delimiter "re"
    // because the pattern itself contains )".
    const std::regex entry(R"re(^\s*\d+\s+(\S+)\s+(\S+)\s.*?\s(\S+E[+-]\d\d)\s+-?\d+ "(.*)" "(.*)" "(.*)" "(.*)"$)re");
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        // Lines that do not have the shape of an entry are passed over, so a change in the list's
        // layout shows up as too few points.
        if (!std::regex_match(line, m, entry)) continue;
        // The list prints longitude first and Point starts with latitude, hence group 2 before
        // group 1.
        points.push_back(
            {std::stod(m[2].str()), std::stod(m[1].str()), m[4].str(), m[5].str(), std::stod(m[3].str()), m[6].str()});
    }
    return points;
}

TEST_F(GpiConvertTest, GpsBabelReadsOurFilesAsWeWroteThem) {
    if (!HaveGpsBabel()) GTEST_SKIP() << "gpsbabel not installed: the peer test is skipped";
    const std::string gpx = write("in.gpx", kGpx);
    const std::string ours = path("ours.gpi");
    // Both passes write the same file and expect the same points, so the é must survive in either
    // encoding.
    for (const char* codePage : {"WINDOWS-1252", "UTF-8"}) {
        SCOPED_TRACE(codePage);
        const ConvertRun run = Convert({"--codepage", codePage, "--gpi-alerts", "--garmin-proximity", "250", gpx, ours});
        ASSERT_EQ(run.status, kConvertDone) << run.err;
        const std::vector<Point> got =
            GpsBabelPoints(RunCommand("gpsbabel -i garmin_gpi -f '" + ours + "' -o gpx,garminextensions=1 -F -"));
        ASSERT_EQ(got.size(), kPoints.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].latitude, kPoints[i].latitude, 1e-5) << i;
            EXPECT_NEAR(got[i].longitude, kPoints[i].longitude, 1e-5) << i;
            EXPECT_EQ(got[i].name, kPoints[i].name) << i;
            EXPECT_EQ(got[i].comment, kPoints[i].comment) << i;
            EXPECT_EQ(got[i].proximity, kPoints[i].proximity) << i;
        }
    }
}

TEST_F(GpiConvertTest, GpsBabelsFilesReadAsItWroteThem) {
    if (!HaveGpsBabel()) GTEST_SKIP() << "gpsbabel not installed: the peer test is skipped";
    const std::string gpx = write("in.gpx", kGpx);
    const std::string bmp = write("icon.bmp", test::IconBmp(16, 16));
    const std::string theirs = path("theirs.gpi");
    // The proximity and category set here are the 500 and Peer checked at the end, in place of the
    // values in kPoints.
    const std::string command = "gpsbabel -i gpx -f '" + gpx + "' -o garmin_gpi,alerts=1,category=Peer,proximity=500m,bitmap='" +
                                bmp + "' -F '" + theirs + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // GPSBabel writes its POIs in an order of its own.
    std::vector<Point> got = Listed(theirs);
    std::vector<Point> wanted = kPoints;
    // Sorting both sides by name pairs the points up, which works because the four names differ.
    const auto byName = [](const Point& a, const Point& b) { return a.name < b.name; };
    std::sort(got.begin(), got.end(), byName);
    std::sort(wanted.begin(), wanted.end(), byName);
    ASSERT_EQ(got.size(), wanted.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].latitude, wanted[i].latitude, 1e-5) << i;
        EXPECT_NEAR(got[i].longitude, wanted[i].longitude, 1e-5) << i;
        EXPECT_EQ(got[i].name, wanted[i].name) << i;
        EXPECT_EQ(got[i].comment, wanted[i].comment) << i;
        EXPECT_EQ(got[i].category, "Peer") << i;
        EXPECT_EQ(got[i].proximity, 500.0) << i;
    }
}

}  // namespace
}  // namespace wms
