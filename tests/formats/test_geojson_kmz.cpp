// The GeoJSON and KMZ formats as the program reads and writes them: bad input,
// KMZ archives and their linked documents, choosing formats by name and by
// longer extensions, and GDAL's ogr2ogr reading what we write.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "formats/format_table.hpp"
#include "formats/geojson.hpp"
#include "formats/kmz.hpp"
#include "formats/zip_archive.hpp"
#include "tests/test_support.hpp"

namespace wms {
namespace {

using test::ProgramTest;

std::string Zip(const std::vector<std::pair<std::string, std::string>>& members) {
    std::vector<zip::NewMember> list;
    for (const auto& [name, bytes] : members) list.push_back({name, bytes});
    const zip::Written written = zip::Write(list);
    EXPECT_FALSE(written.error) << *written.error;
    return written.bytes;
}

std::string Kml(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>\n" +
           body + "\n</Document></kml>\n";
}

std::string Placemark(const std::string& name, const std::string& coordinates) {
    return "<Placemark><name>" + name + "</name><Point><coordinates>" + coordinates +
           "</coordinates></Point></Placemark>";
}

std::string Link(const std::string& href) { return "<NetworkLink><Link><href>" + href + "</href></Link></NetworkLink>"; }

// A file of each kind that is wrong: a "Data Error" naming what is wrong, the
// run stopped, and nothing made up.
TEST_F(ProgramTest, BadGeoJsonAndKmzAreDataErrors) {
    const std::string deep = std::string(200, '[') + std::string(200, ']');
    const struct {
        const char* file;
        std::string bytes;
        const char* says;
        int entriesBefore;
    } cases[] = {
        {"text.geojson", "name,lat,lon\n", "", 0},
        {"deep.geojson", deep, "", 0},
        {"far.geojson",
         R"({"type":"FeatureCollection","features":[)"
         R"({"type":"Feature","geometry":{"type":"Point","coordinates":[1,2]},"properties":{}},)"
         "\n"
         R"({"type":"Feature","geometry":{"type":"Point","coordinates":[1,91]},"properties":{}}]})",
         "latitude", 1},
        {"bare.json", R"({"type":"Point","coordinates":["a",2]})", "", 0},
        {"notzip.kmz", "PK\x03\x04 not really an archive", "Not a KMZ archive", 0},
        {"nokml.kmz", Zip({{"readme.txt", "hello"}}), "no KML document", 0},
        {"badkml.kmz", Zip({{"doc.kml", Kml(Placemark("A", "1,2") + Placemark("B", "1,200"))}}), "Latitude", 1},
        {"brokenxml.kmz", Zip({{"doc.kml", "<kml><Document><Placemark>"}}), "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        test::StartFreshRun();
        backend().messageBoxes.clear();
        test::CurrentDesktop().QuitRequested = false;
        openFile(writeFile(c.file, c.bytes));
        ASSERT_EQ(backend().messageTitles(), std::vector<std::string>{"Data Error"});
        EXPECT_NE(backend().messageBoxes[0].text.find(c.says), std::string::npos) << backend().messageBoxes[0].text;
        EXPECT_TRUE(QuitRequested());
        EXPECT_EQ(PoiCount(), c.entriesBefore);
    }
}

// A report about a document inside an archive names the archive and the member.
TEST_F(ProgramTest, AReportInsideAnArchiveNamesTheMember) {
    const std::string path = writeFile("linked.kmz", Zip({{"doc.kml", Kml(Link("files/x.kml"))},
                                                          {"files/x.kml", Kml(Placemark("B", "1,200"))}}));
    openFile(path);
    ASSERT_EQ(backend().messageTitles(), std::vector<std::string>{"Data Error"});
    EXPECT_EQ(RunReporter().RecordedPlace().rfind(path + "/files/x.kml", 0), 0u) << RunReporter().RecordedPlace();
}

// The root document and the documents its network links name inside the
// archive are read, each once; links that leave the archive are not followed
// and the log says so.
TEST_F(ProgramTest, KmzReadsTheRootAndTheDocumentsItLinksTo) {
    openFile(WMS_FIXTURES_FOLDER "/kmz/network-link.kmz");
    ASSERT_TRUE(backend().messageBoxes.empty());
    ASSERT_EQ(PoiCount(), 3);
    EXPECT_EQ(Poi(1).name.str(), "Tower Bridge");
    EXPECT_EQ(Poi(3).name.str(), "Edinburgh Castle");
    EXPECT_EQ(Poi(3).altitude, 130);

    const std::string archive = Zip({
        {"readme.txt", "not a document"},
        {"main.kml", Kml(Placemark("Root", "1,2") + Link("a/one.kml") + Link("http://example.com/x.kml") +
                         Link("../../etc/passwd") + Link("/abs.kml") + Link("missing.kml"))},
        {"a/one.kml", Kml(Placemark("One", "3,4") + Link("../a/./two.kml") + Link("../main.kml"))},
        {"a/two.kml", Kml(Placemark("Two", "5,6") + Link("one.kml"))},
    });
    openFile(writeFile("loops.kmz", archive));
    ASSERT_TRUE(backend().messageBoxes.empty());
    ASSERT_EQ(PoiCount(), 3);  // each document once, whatever links to it
    EXPECT_EQ(Poi(1).name.str(), "Root");
    EXPECT_EQ(Poi(2).name.str(), "One");
    EXPECT_EQ(Poi(3).name.str(), "Two");
    const auto lines = LogLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "3 network links to documents outside the archive not followed"),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "1 network links to documents the archive lacks not followed"),
              lines.end());
    EXPECT_TRUE(DataAltered());
}

// What the two writers write reads back through our own readers to the same
// table, over random tables (texts with markup, quotes and non-ASCII letters).
TEST_F(ProgramTest, GeoJsonAndKmzReadBackToTheSameTable) {
    std::mt19937 random(27);
    const std::vector<std::string> words = {"Caf\xC3\xA9", "<b>&amp;</b>", "\"quoted\"", "back\\slash", "plain", "\xE6\x9D\xB1"};
    for (const char* extension : {"geojson", "json", "kmz"}) {
        for (int count : {1, 7, 300}) {
            SCOPED_TRACE(std::string(extension) + " with " + std::to_string(count) + " entries");
            test::StartFreshRun();
            SetInputFileName(pathIn("in.gpx"));
            std::vector<PoiEntry> written;
            for (int i = 0; i < count; ++i) {
                PoiEntry* entry = AddEntry();
                entry->longitude = std::uniform_real_distribution<float>(-180.0f, 180.0f)(random);
                entry->latitude = std::uniform_real_distribution<float>(-90.0f, 90.0f)(random);
                entry->name = words[random() % words.size()] + " " + std::to_string(i);
                if (i % 3 == 0) entry->comment = words[random() % words.size()];
                if (i % 2 == 0) entry->altitude = static_cast<std::int32_t>(random() % 9000) - 500;
                entry->textIsUtf8 = true;
                written.push_back(*entry);
            }
            const std::string path = pathIn(std::string("out.") + extension);
            saveFile(path);
            ASSERT_TRUE(backend().messageBoxes.empty()) << backend().messageBoxes[0].text;
            EXPECT_FALSE(DataAltered());
            openFile(path);
            ASSERT_TRUE(backend().messageBoxes.empty());
            ASSERT_EQ(PoiCount(), count);
            for (int i = 1; i <= count; ++i) {
                const PoiEntry& back = Poi(i);
                const PoiEntry& was = written[static_cast<std::size_t>(i - 1)];
                ASSERT_EQ(back.longitude, was.longitude) << i;
                ASSERT_EQ(back.latitude, was.latitude) << i;
                ASSERT_EQ(back.altitude, was.altitude) << i;
                ASSERT_EQ(back.name.str(), was.name.str()) << i;
                ASSERT_EQ(back.comment.str(), was.comment.str()) << i;
            }
        }
    }
}

TEST(FormatTable, ExtensionsAndNamesSelectFormats) {
    const struct {
        const char* path;
        const char* reader;  // the reader's name, "" for none
    } paths[] = {
        {"a.geojson", "geojson"}, {"A.GeoJSON", "geojson"}, {"a.json", "geojson"},   {"a.kmz", "kmz"},
        {"a.ov21", "tomtom-ov2"}, {"a.GPXX", "gpx"},        {"a.jsonx", ""},         {"a.geo", ""},
        {"maps.kmz/list", ""},    {"a.kml", "kml"},         {"a.csv", "csv"},        {"noextension", ""},
        {"a.json  ", "geojson"},  {"dir\\a.kmz", "kmz"},
    };
    for (const auto& c : paths) {
        const ReaderFormat* reader = FindReaderForPath(c.path);
        EXPECT_EQ(reader == nullptr ? "" : std::string(reader->name), c.reader) << c.path;
    }
    EXPECT_EQ(FindWriterForPath("x.json")->name, "geojson");
    EXPECT_EQ(FindWriterForPath("x.csv")->name, "autoroute");
    EXPECT_EQ(FindWriterByName("KMZ")->name, "kmz");
    EXPECT_EQ(FindWriterByName("ov2")->name, "tomtom-ov2");
    EXPECT_EQ(FindReaderByName("autoroute"), nullptr);
    EXPECT_EQ(FindReaderByName(""), nullptr);
    // Every format's name is its own.
    for (const auto& reader : ReaderFormats()) EXPECT_EQ(FindReaderByName(reader.name), &reader) << reader.name;
    for (const auto& writer : WriterFormats()) EXPECT_EQ(FindWriterByName(writer.name), &writer) << writer.name;
}

// ---------------------------------------------------------------- GDAL's ogr2ogr as a peer

// GDAL reads our GeoJSON and KMZ files to the same points (names without
// commas, so that its CSV lines split plainly).
TEST_F(ProgramTest, Ogr2ogrReadsOurGeoJsonAndKmzToTheSamePoints) {
    if (!test::HavePeer("ogr2ogr")) GTEST_SKIP() << "ogr2ogr (gdal-bin) not installed: the peer test is skipped";
    SetInputFileName(pathIn("in.gpx"));
    const float positions[][2] = {{-0.12462f, 51.50073f}, {179.5f, -89.25f}, {-3.2008f, 55.9486f}};
    for (const auto& position : positions) {
        PoiEntry* entry = AddEntry();
        entry->longitude = position[0];
        entry->latitude = position[1];
        entry->name = "Point " + std::to_string(PoiCount());
    }
    for (const std::string source : {"out.geojson", "out.kmz"}) {
        SCOPED_TRACE(source);
        const std::string path = pathIn(source);
        saveFile(path);
        ASSERT_TRUE(backend().messageBoxes.empty());
        const std::string layer = source.ends_with(".kmz") ? "/vsizip/" + path + "/doc.kml" : path;
        std::istringstream lines(test::CommandOutput("ogr2ogr -f CSV /vsistdout/ '" + layer + "' -lco GEOMETRY=AS_XY 2>/dev/null"));
        std::string line;
        std::getline(lines, line);  // the header
        for (int i = 1; i <= PoiCount(); ++i) {
            ASSERT_TRUE(std::getline(lines, line)) << "point " << i;
            const double x = std::strtod(line.c_str(), nullptr);
            const double y = std::strtod(line.c_str() + line.find(',') + 1, nullptr);
            EXPECT_EQ(static_cast<float>(x), static_cast<float>(Poi(i).longitude)) << line;
            EXPECT_EQ(static_cast<float>(y), static_cast<float>(Poi(i).latitude)) << line;
            EXPECT_NE(line.find("Point " + std::to_string(i)), std::string::npos) << line;
        }
    }
}

}  // namespace
}  // namespace wms
