// The converter and categories: --category keeps entries by category, and an
// OUTPUT holding {category} writes one file per category.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "cli/convert.hpp"
#include "formats/zip_archive.hpp"
#include "tests/cli/convert_run.hpp"
#include "tests/test_support.hpp"

namespace wms {
namespace {

using test::Convert;
using test::ConvertRun;

// Writes small GPX inputs and checks the outputs by reading them back through the converter's own
// --list, so these tests depend on the readers as well as the writers.
class CategoriesConvertTest : public test::ConvertFolderTest {
protected:
    // A GPX file whose waypoints have the given types (categories); each named after its place.
    std::string gpx(const std::vector<std::string>& types) const {
        std::string text = R"(<?xml version="1.0"?><gpx version="1.1" creator="t" xmlns="http://www.topografix.com/GPX/1/1">)";
        for (std::size_t i = 0; i < types.size(); ++i) {
            // Longitudes count from 0 and names from 1: the first type gives P1 at longitude 0,
            // the second P2 at longitude 1. No two waypoints share a position.
            text += "<wpt lat=\"51.5\" lon=\"" + std::to_string(i) + "\"><name>P" + std::to_string(i + 1) + "</name>";
            // An empty type writes no element at all, which makes an entry without a category.
            // Other types go in as they are, so they must not contain characters that XML
            // reserves.
            if (!types[i].empty()) text += "<type>" + types[i] + "</type>";
            text += "</wpt>";
        }
        return write("in.gpx", text + "</gpx>");
    }

    // The names of the entries a file holds, read back by the converter.
    static std::vector<std::string> Names(const std::string& file) {
        const ConvertRun run = Convert({"--list", file});
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be
        // used in a function that returns one.
        EXPECT_EQ(run.status, kConvertDone) << run.err;
        std::vector<std::string> names;
        std::istringstream lines(run.out);
        for (std::string line; std::getline(lines, line);) {
            const auto quote = line.find('"');
            // Lines without a quote name no entry, and the "Reading" lines are passed over even if
            // they hold one.
            if (quote == std::string::npos || line.starts_with("Reading")) continue;
            // With quotes at positions 2 and 5 the length is 5 - 2 - 1 = 2, just the characters
            // between them.
            names.push_back(line.substr(quote + 1, line.find('"', quote + 1) - quote - 1));
        }
        return names;
    }
};

TEST_F(CategoriesConvertTest, CategoryKeepsTheEntriesOfTheNamedCategories) {
    const std::string in = gpx({"Fuel", "Food", "", "Fuel", "Cameras"});
    ConvertRun run = Convert({"--category", "Fuel", "--category", "Cameras", in, path("kept.gpx")});
    ASSERT_EQ(run.status, kConvertDone) << run.err;
    // The repeated option acts as one filter with one log line, keeping entries of either
    // category. Food and the entry without a category are the 2 removed.
    EXPECT_NE(run.out.find("--category Fuel --category Cameras: 2 POI entries removed, 3 left"), std::string::npos)
        << run.out;
    EXPECT_EQ(Names(path("kept.gpx")), (std::vector<std::string>{"P1", "P4", "P5"}));
    run = Convert({"--category", "fuel", in, path("none.gpx")});  // letter case counts
    ASSERT_EQ(run.status, kConvertDone) << run.err;
    // A filter that matches nothing still ends well and leaves a file that can be read.
    EXPECT_TRUE(Names(path("none.gpx")).empty());
}

// One file per category, named safely and told apart, each with what it holds;
// an overlay gets its bitmap beside it.
TEST_F(CategoriesConvertTest, CategoryInTheOutputWritesOneFilePerCategory) {
    // Eight entries in seven categories. FUEL must get a name of its own beside Fuel, since some
    // file systems ignore letter case; ".." must not remain a path, and the entry without a type
    // goes to "uncategorised".
    const std::string in = gpx({"Fuel", "a/b", "", "Fuel", "FUEL", "..", "x:y?", " Food. "});
    std::filesystem::create_directory(path("out"));
    const ConvertRun run = Convert({in, path("out/{category}.ov2")});
    ASSERT_EQ(run.status, kConvertDone) << run.err << run.out;
    const struct {
        const char* file;
        std::vector<std::string> names;
    } wanted[] = {
        {"Fuel", {"P1", "P4"}}, {"a_b", {"P2"}}, {"FUEL (2)", {"P5"}}, {"_", {"P6"}},
        {"x_y_", {"P7"}},       {"Food", {"P8"}}, {"uncategorised", {"P3"}},
    };
    std::size_t files = 0;
    // Adds 1 for each overlay and 0 for anything else, so the bitmaps beside them are not counted.
    for (const auto& entry : std::filesystem::directory_iterator(path("out"))) files += entry.path().extension() == ".ov2";
    EXPECT_EQ(files, std::size(wanted));
    for (const auto& w : wanted) {
        SCOPED_TRACE(w.file);
        const std::string file = path("out/" + std::string(w.file) + ".ov2");
        ASSERT_TRUE(std::filesystem::exists(file));
        EXPECT_TRUE(std::filesystem::exists(path("out/" + std::string(w.file) + ".bmp")));
        EXPECT_EQ(Names(file), w.names);
    }
}

// Each category's KMZ holds the pictures of the symbols its entries name, and
// only those.
TEST_F(CategoriesConvertTest, EachCategorysKmzHoldsItsSymbolsPictures) {
    const auto placemark = [](const std::string& name, const std::string& style) {
        return "<Placemark><name>" + name + "</name><styleUrl>#" + style +
               "</styleUrl><Point><coordinates>1,2</coordinates></Point></Placemark>";
    };
    // Both folders use the pump picture but only Food uses the cup, so the pump has to be copied
    // into two archives and the cup kept out of Fuel's.
    const std::string kml =
        R"(<?xml version="1.0"?><kml xmlns="http://www.opengis.net/kml/2.2"><Document>)"
        R"(<Style id="p"><IconStyle><Icon><href>files/pump.png</href></Icon></IconStyle></Style>)"
        R"(<Style id="c"><IconStyle><Icon><href>files/cup.png</href></Icon></IconStyle></Style>)"
        "<Folder><name>Fuel</name>" + placemark("P1", "p") + "</Folder>"
        "<Folder><name>Food</name>" + placemark("P2", "c") + placemark("P3", "p") + "</Folder></Document></kml>";
    const std::vector<zip::NewMember> members = {
        {"doc.kml", kml}, {"files/pump.png", "pump picture"}, {"files/cup.png", "cup picture"}};
    const std::string in = write("in.kmz", zip::Write(members).bytes);
    std::filesystem::create_directory(path("out"));
    const ConvertRun run = Convert({in, path("out/{category}.kmz")});
    ASSERT_EQ(run.status, kConvertDone) << run.err << run.out;
    const struct {
        const char* file;
        std::vector<std::pair<std::string, std::string>> pictures;
    } wanted[] = {
        {"Fuel", {{"files/pump.png", "pump picture"}}},
        {"Food", {{"files/cup.png", "cup picture"}, {"files/pump.png", "pump picture"}}},
    };
    for (const auto& w : wanted) {
        SCOPED_TRACE(w.file);
        zip::Opened opened = zip::Open(read(path("out/" + std::string(w.file) + ".kmz")));
        ASSERT_TRUE(opened.archive) << opened.error;
        std::vector<std::pair<std::string, std::string>> pictures;
        std::vector<std::string> names;
        for (const zip::Member& member : opened.archive->members()) names.push_back(member.name);
        // Must end the test here if it fails, as names[0] is read next.
        ASSERT_FALSE(names.empty());
        EXPECT_EQ(names[0], "doc.kml");
        // Starts after doc.kml. The comparison also fixes the order: Food's archive holds cup
        // before pump, though the input holds them the other way round.
        for (std::size_t i = 1; i < names.size(); ++i) pictures.emplace_back(names[i], opened.archive->read(names[i]).bytes);
        EXPECT_EQ(pictures, w.pictures);
    }
}

TEST_F(CategoriesConvertTest, AFailedSaveOfOneCategoryEndsTheRun) {
    const std::string in = gpx({"Fuel", "Food"});
    // No such folder: the first save fails and the run says so.
    const ConvertRun run = Convert({in, path("missing/{category}.gpx")});
    EXPECT_EQ(run.status, kConvertFileError) << run.out;
    // The run must not create the folder itself, which is why the tests above make "out" first.
    EXPECT_FALSE(std::filesystem::exists(path("missing")));
}

}  // namespace
}  // namespace wms
