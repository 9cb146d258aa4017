// Categories and symbol names: what each reader takes them from, how the table
// keeps each distinct text once, and every writer that holds them reading back
// to the same table.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "formats/format_table.hpp"
#include "tests/test_support.hpp"

namespace wms {
namespace {

using test::ProgramTest;

struct Labels {
    std::string name, category, symbol;
    friend bool operator==(const Labels&, const Labels&) = default;
};

std::ostream& operator<<(std::ostream& out, const Labels& labels) {
    return out << '"' << labels.name << "\" [" << labels.category << "] <" << labels.symbol << '>';
}

std::vector<Labels> TableLabels() {
    std::vector<Labels> labels;
    for (int i = 1; i <= PoiCount(); ++i) {
        labels.push_back({Poi(i).name.str(), std::string(RunTable().category(Poi(i))),
                          std::string(RunTable().symbolName(Poi(i)))});
    }
    return labels;
}

TEST(SharedTexts, EachDistinctTextIsKeptOnceAndForgottenWithTheEntries) {
    PoiTable table;
    const SharedText fuel = table.share("Fuel");
    EXPECT_EQ(table.share("Fuel"), fuel);
    EXPECT_FALSE(table.share("Food") == fuel);
    EXPECT_TRUE(table.share("").isUnset());
    EXPECT_EQ(table.text(fuel), "Fuel");
    EXPECT_EQ(table.text(SharedText{}), "");
    EXPECT_EQ(table.text(SharedText{999}), "");  // a number it never gave
    PoiTable other;
    const SharedText camera = other.share("Camera");
    table.swap(other);
    EXPECT_EQ(table.text(camera), "Camera");
    EXPECT_EQ(other.text(fuel), "Fuel");
    table.clear();
    EXPECT_EQ(table.text(camera), "");
    EXPECT_EQ(table.text(table.share("Again")), "Again");
}

// A symbol's picture is kept once, the first one given, and goes wherever the
// shared texts go: with a swap, and away with clear() and release().
TEST(SharedTexts, ASymbolsPictureFollowsTheSharedTexts) {
    PoiTable table;
    const SharedText pump = table.share("pump.png");
    EXPECT_TRUE(table.setSymbolIcon(pump, "first"));
    EXPECT_FALSE(table.setSymbolIcon(pump, "second"));
    EXPECT_FALSE(table.setSymbolIcon(SharedText{}, "unset"));
    EXPECT_FALSE(table.setSymbolIcon(table.share("cup.png"), ""));
    EXPECT_EQ(table.symbolIcon(pump), "first");
    EXPECT_EQ(table.symbolIconBytes(), 5u);
    PoiTable other;
    table.swap(other);
    EXPECT_EQ(table.symbolIcon(pump), "");
    EXPECT_EQ(table.symbolIconBytes(), 0u);
    EXPECT_EQ(other.symbolIcon(pump), "first");
    EXPECT_EQ(other.symbolIconBytes(), 5u);
    other.clear();
    EXPECT_EQ(other.symbolIcon(other.share("pump.png")), "");
    EXPECT_EQ(other.symbolIconBytes(), 0u);
    EXPECT_TRUE(other.setSymbolIcon(other.share("pump.png"), "again"));
    other.release();
    EXPECT_EQ(other.symbolIcon(other.share("pump.png")), "");
    EXPECT_EQ(other.symbolIconBytes(), 0u);
}

// Each reader takes the category and the symbol from where its format keeps them.
TEST_F(ProgramTest, EachReaderTakesCategoryAndSymbolFromItsFormat) {
    const std::string kml =
        R"(<?xml version="1.0" encoding="UTF-8"?><kml xmlns="http://www.opengis.net/kml/2.2"><Document>
<Style id="fuel"><IconStyle><Icon><href>http://example.org/icons/fuel%20pump.png</href></Icon></IconStyle></Style>
<StyleMap id="pair"><Pair><key>highlight</key><styleUrl>#other</styleUrl></Pair>
  <Pair><key>normal</key><styleUrl>#fuel</styleUrl></Pair></StyleMap>
<Folder><name>Outer</name>
  <Placemark><name>A</name><styleUrl>#pair</styleUrl><Point><coordinates>1,2</coordinates></Point></Placemark>
  <Folder><name>Inner</name>
    <Placemark><name>B</name><Style><IconStyle><Icon><href>files/own.png</href></Icon></IconStyle></Style>
      <Point><coordinates>1,2</coordinates></Point></Placemark>
  </Folder>
  <Placemark><name>C</name><styleUrl>#late</styleUrl><Point><coordinates>1,2</coordinates></Point></Placemark>
</Folder>
<Placemark><name>D</name><styleUrl>#missing</styleUrl><Point><coordinates>1,2</coordinates></Point></Placemark>
<Style id="late"><IconStyle><Icon><href>late.png</href></Icon></IconStyle></Style>
</Document></kml>)";
    const struct {
        const char* file;
        std::string bytes;
        std::vector<Labels> wanted;
    } cases[] = {
        {"a.gpx",
         R"(<?xml version="1.0"?><gpx version="1.1" creator="t" xmlns="http://www.topografix.com/GPX/1/1">
<wpt lat="51.5" lon="-0.1"><name>Pump</name><sym>Gas Station</sym><type>Fuel</type></wpt>
<wpt lat="51.5" lon="-0.1"><name>Bare</name></wpt></gpx>)",
         {{"Pump", "Fuel", "Gas Station"}, {"Bare", "", ""}}},
        {"a.kml", kml,
         {{"A", "Outer", "fuel pump.png"}, {"B", "Inner", "own.png"}, {"C", "Outer", "late.png"}, {"D", "", ""}}},
        {"a.csv", "Lon;Lat;Name;Group;Icon\r\n-0.1;51.5;Caf\xE9;Caf\xE9s;cup\r\n1;2;None;;\r\n",
         {{"Caf\xE9", "Caf\xC3\xA9s", "cup"}, {"None", "", ""}}},  // the name stays in the code page
        {"b.csv", "x,y,name,Folder,sym\n1,2,One, Sights ,star\n", {{"One", "Sights", "star"}}},
        {"a.geojson",
         R"({"type":"FeatureCollection","features":[
{"type":"Feature","geometry":{"type":"Point","coordinates":[1,2]},"properties":{"name":"M","category":"Shops","marker-symbol":"shop"}}]})",
         {{"M", "Shops", "shop"}}},
        {"a.txt",
         "Grid\tLat/Lon hddd.ddddd\r\nDatum\tWGS 84\r\n\r\n"
         "Header\tName\tDescription\tType\tPosition\tAltitude\tDepth\tProximity\tDisplay Mode\tColor\tSymbol\t"
         "Facility\tCity\tState\tCountry\tCategories\r\n\r\n"
         "Waypoint\tCAFE\tCaf\xE9\tUser Waypoint\tN51.50000 W0.12500\t\t\t\tSymbol & Name\tUnknown\tRestaurant\t\t\t"
         "\t\tFood\r\n",
         {{"Caf\xE9", "Food", "Restaurant"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        test::StartFreshRun();
        openFile(writeFile(c.file, c.bytes));
        ASSERT_TRUE(backend().messageBoxes.empty()) << backend().messageBoxes[0].text;
        EXPECT_EQ(TableLabels(), c.wanted);
    }
}

// The formats without a category of their own give each entry the file's name.
TEST_F(ProgramTest, FormatsWithoutCategoriesTakeTheFileName) {
    for (const char* extension : {"ov2", "asc", "mxf", "wpt"}) {
        SCOPED_TRACE(extension);
        test::StartFreshRun();
        SetInputFileName(pathIn("in.gpx"));
        test::AddAt(51.5f, -0.1f, "Camera").category = RunTable().share("Elsewhere");
        const std::string path = pathIn(std::string("Speedcams.") + extension);
        saveFile(path);
        ASSERT_TRUE(backend().messageBoxes.empty()) << backend().messageBoxes[0].text;
        openFile(path);
        ASSERT_EQ(PoiCount(), 1);
        EXPECT_EQ(RunTable().category(Poi(1)), "Speedcams");
        // A second file appended keeps the first one's categories.
        appendFile(path);
        const std::string other = pathIn(std::string("Fuel.") + extension);
        std::filesystem::copy_file(path, other);
        appendFile(other);
        ASSERT_EQ(PoiCount(), 3);
        EXPECT_EQ(RunTable().category(Poi(2)), "Speedcams");
        EXPECT_EQ(RunTable().category(Poi(3)), "Fuel");
    }
}

// A category or symbol longer than a name may be is cut as a name is: on a
// character boundary, said in the log, and the run marked as changed.
TEST_F(ProgramTest, ALongCategoryIsCutOnACharacterBoundaryAndSaid) {
    std::string longText;
    for (int i = 0; i < 100; ++i) longText += "\xC3\xA9";  // 200 bytes
    openFile(writeFile("long.gpx", R"(<?xml version="1.0"?><gpx version="1.1" creator="t" xmlns="http://www.topografix.com/GPX/1/1">
<wpt lat="51.5" lon="-0.1"><name>x</name><type>)" + longText + "</type><sym>" + longText + "</sym></wpt></gpx>"));
    ASSERT_EQ(PoiCount(), 1);
    EXPECT_EQ(RunTable().category(Poi(1)), longText.substr(0, 128));
    EXPECT_EQ(RunTable().symbolName(Poi(1)), longText.substr(0, 128));
    const std::vector<std::string> lines = LogLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "1 entries with a category or symbol cut to 128 bytes"), lines.end());
    EXPECT_TRUE(DataAltered());
}

// A placemark's styleUrl is looked up once the whole document is read, so that
// styles may follow the placemarks that use them and a style defined twice
// counts as its last definition: over random documents, each entry takes the
// icon its styleUrl names at the end, whether its neighbours name the same style,
// another, none, or a style of their own, and one placemark may hold several points.
TEST_F(ProgramTest, KmlStyleUrlsNameTheStylesAsTheDocumentEndsThem) {
    const std::string longIcon = [] {
        std::string icon;
        for (int i = 0; i < 100; ++i) icon += "\xC3\xA9";  // 200 bytes: cut to 128
        return icon;
    }();
    const std::vector<std::string> urls = {"", "own", "#s0", "#s1", "#s2", "#s3", "#m", "#missing", "other.kml#s0"};
    std::mt19937 random(28);
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        const int placemarks = round == 0 ? 0 : std::uniform_int_distribution<int>(1, 700)(random);
        std::string kml = R"(<?xml version="1.0" encoding="UTF-8"?><kml xmlns="http://www.opengis.net/kml/2.2"><Document>
<Style id="s0"><IconStyle><Icon><href>zero.png</href></Icon></IconStyle></Style>
<Style id="s2"><IconStyle><Icon><href>first-two.png</href></Icon></IconStyle></Style>
<StyleMap id="m"><Pair><key>normal</key><styleUrl>#s1</styleUrl></Pair></StyleMap>
)";
        std::vector<Labels> wanted;
        int cut = 0;
        std::size_t choice = 0;
        for (int p = 0; p < placemarks; ++p) {
            // Runs of the same choice, as files mostly hold, broken at random.
            if (random() % 4 == 0) choice = random() % urls.size();
            const std::string& url = urls[choice];
            const std::string name = "P" + std::to_string(p);
            kml += "<Placemark><name>" + name + "</name>";
            if (url == "own") {
                kml += "<Style><IconStyle><Icon><href>own.png</href></Icon></IconStyle></Style>";
            } else if (!url.empty()) {
                kml += "<styleUrl>" + url + "</styleUrl>";
            }
            const int points = random() % 5 == 0 ? 2 : 1;
            kml += points == 2 ? "<MultiGeometry><Point><coordinates>1,2</coordinates></Point>"
                                 "<Point><coordinates>3,4</coordinates></Point></MultiGeometry>"
                               : "<Point><coordinates>1,2</coordinates></Point>";
            kml += "</Placemark>\n";
            const std::string symbol = url == "own"                                 ? "own.png"
                                       : url == "#s0" || url == "other.kml#s0"      ? "zero.png"
                                       : url == "#s1" || url == "#m"                ? "one.png"
                                       : url == "#s2"                               ? "second-two.png"
                                       : url == "#s3"                               ? longIcon.substr(0, 128)
                                                                                    : "";
            for (int i = 0; i < points; ++i) wanted.push_back({name, "", symbol});
            if (url == "#s3") cut += points;
        }
        kml += R"(<Style id="s1"><IconStyle><Icon><href>one.png</href></Icon></IconStyle></Style>
<Style id="s2"><IconStyle><Icon><href>second-two.png</href></Icon></IconStyle></Style>
<Style id="s3"><IconStyle><Icon><href>)" + longIcon + R"(</href></Icon></IconStyle></Style>
</Document></kml>)";
        test::StartFreshRun();
        SetCapacity(2000);
        openFile(writeFile("styles.kml", kml));
        ASSERT_TRUE(backend().messageBoxes.empty()) << backend().messageBoxes[0].text;
        ASSERT_EQ(TableLabels(), wanted);
        const std::vector<std::string> lines = LogLines();
        const std::string said = std::to_string(cut) + " entries with a category or symbol cut to 128 bytes";
        EXPECT_EQ(std::find(lines.begin(), lines.end(), said) != lines.end(), cut > 0) << said;
    }
}

// Random texts a category or symbol may hold: markup, path and escape
// characters, quotes, non-ASCII letters, the longest a field keeps.
std::string RandomLabel(std::mt19937& random) {
    static const std::vector<std::string> pieces = {
        "Fuel", "<b>&amp;</b>", "a/b", "100%", "back\\slash", "\"quoted\"", "Caf\xC3\xA9", "\xE6\x9D\xB1", "two  words",
        "#hash", "x.png", "'"};
    std::string text;
    for (int n = std::uniform_int_distribution<int>(1, 3)(random); n > 0; --n) text += pieces[random() % pieces.size()];
    if (random() % 10 == 0) {
        text.clear();
        for (int i = 0; i < 64; ++i) text += "\xC3\xA9";  // 128 bytes
    }
    return text;
}

// Every writer that holds categories and symbols reads back to the same table,
// over random tables across sizes; KML and KMZ group the entries by category
// (those without one first, then each category in the order it first appears).
TEST_F(ProgramTest, EveryWriterWithCategoriesReadsBackToTheSameTable) {
    std::mt19937 random(2712);
    const struct {
        const char* extension;
        bool symbols;
        bool grouped;
        bool everyEntryHasCategory;  // a .gpi gives one to every POI
    } writers[] = {
        {"gpx", true, false, false},  {"kml", true, true, false},  {"kmz", true, true, false},
        {"geojson", true, false, false}, {"json", true, false, false}, {"gpi", false, false, true},
    };
    for (const auto& w : writers) {
        for (int count : {1, 5, 40, 300}) {
            SCOPED_TRACE(std::string(w.extension) + " with " + std::to_string(count) + " entries");
            test::StartFreshRun();
            SetInputFileName(pathIn("in.gpx"));
            // A .gpi holds its texts in the run's code page: one that holds every character.
            if (std::string(w.extension) == "gpi") TextCodePage() = "UTF-8";
            std::vector<std::string> categories, symbols;
            for (int k = std::uniform_int_distribution<int>(1, 6)(random); k > 0; --k) {
                categories.push_back(RandomLabel(random));
                symbols.push_back(RandomLabel(random));
            }
            std::vector<Labels> written;
            for (int i = 0; i < count; ++i) {
                PoiEntry& entry = test::AddAt(51.5f, -0.1f, "P" + std::to_string(i));
                entry.textIsUtf8 = true;
                if (w.everyEntryHasCategory || random() % 4 != 0) {
                    entry.category = RunTable().share(categories[random() % categories.size()]);
                }
                if (random() % 3 != 0) entry.symbolName = RunTable().share(symbols[random() % symbols.size()]);
            }
            for (const Labels& labels : TableLabels()) {
                written.push_back({labels.name, labels.category, w.symbols ? labels.symbol : ""});
            }
            if (w.grouped) {
                std::vector<std::string> order{""};
                for (const Labels& labels : written) {
                    if (std::find(order.begin(), order.end(), labels.category) == order.end()) {
                        order.push_back(labels.category);
                    }
                }
                std::stable_sort(written.begin(), written.end(), [&order](const Labels& a, const Labels& b) {
                    return std::find(order.begin(), order.end(), a.category) <
                           std::find(order.begin(), order.end(), b.category);
                });
            }
            const std::string path = pathIn(std::string("out.") + w.extension);
            saveFile(path);
            ASSERT_TRUE(backend().messageBoxes.empty()) << backend().messageBoxes[0].text;
            EXPECT_FALSE(DataAltered());
            openFile(path);
            ASSERT_TRUE(backend().messageBoxes.empty()) << backend().messageBoxes[0].text;
            std::vector<Labels> back = TableLabels();
            ASSERT_EQ(back, written);
        }
    }
}

// KML and KMZ write one Folder per category and one Style per symbol.
TEST_F(ProgramTest, KmlWritesOneFolderPerCategoryAndOneStylePerSymbol) {
    SetInputFileName(pathIn("in.gpx"));
    const char* rows[][3] = {{"a", "Fuel", "pump"}, {"b", "Food", "pump"}, {"c", "Fuel", "cup"}, {"d", "", ""}};
    for (const auto& row : rows) {
        PoiEntry& entry = test::AddAt(51.5f, -0.1f, row[0]);
        entry.category = RunTable().share(row[1]);
        entry.symbolName = RunTable().share(row[2]);
    }
    saveFile(pathIn("out.kml"));
    const std::string kml = readFile(pathIn("out.kml"));
    const auto count = [&kml](const std::string& text) {
        std::size_t n = 0;
        for (std::size_t at = kml.find(text); at != std::string::npos; at = kml.find(text, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("<Folder>"), 2u);
    EXPECT_EQ(count("<Style id="), 2u);
    EXPECT_LT(kml.find("<name>d</name>"), kml.find("<name>Fuel</name>"));
    EXPECT_LT(kml.find("<name>Fuel</name>"), kml.find("<name>Food</name>"));
}

// GDAL's ogr2ogr reads the category and symbol of our GPX and GeoJSON files.
TEST_F(ProgramTest, Ogr2ogrReadsOurCategoriesAndSymbols) {
    if (!test::HavePeer("ogr2ogr")) GTEST_SKIP() << "ogr2ogr (gdal-bin) not installed: the peer test is skipped";
    SetInputFileName(pathIn("in.gpx"));
    PoiEntry& entry = test::AddAt(51.5f, -0.1f, "Pump");
    entry.category = RunTable().share("Fuel");
    entry.symbolName = RunTable().share("Gas Station");
    for (const std::string source : {"out.gpx", "out.geojson"}) {
        SCOPED_TRACE(source);
        const std::string path = pathIn(source);
        saveFile(path);
        ASSERT_TRUE(backend().messageBoxes.empty());
        const std::string layer = source.ends_with(".gpx") ? " waypoints" : "";
        const std::string csv = test::CommandOutput("ogr2ogr -f CSV /vsistdout/ '" + path + "'" + layer + " 2>/dev/null");
        std::istringstream lines(csv);
        std::string header, row;
        std::getline(lines, header);
        std::getline(lines, row);
        for (const std::string column : {source.ends_with(".gpx") ? "type" : "category", "sym"}) {
            const std::string wanted = column == "sym" && !source.ends_with(".gpx") ? "symbol" : column;
            EXPECT_NE(("," + header + ",").find("," + wanted + ","), std::string::npos) << header;
        }
        EXPECT_NE(row.find("Fuel"), std::string::npos) << row;
        EXPECT_NE(row.find("Gas Station"), std::string::npos) << row;
    }
}

}  // namespace
}  // namespace wms
