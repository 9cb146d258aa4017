// CSV with a header line: columns found by name, the separator found from the
// header, quoting, decimal commas, our own AutoRoute file read back, and the
// encoding of a file that is not UTF-8.
#include <string>

#include "core/state.hpp"
#include "core/text_encoding.hpp"
#include "formats/autoroute.hpp"
#include "formats/csv_columns.hpp"
#include "formats/gpx.hpp"
#include "tests/formats/exchange_support.hpp"

namespace wms {
namespace {

using test::ExchangeTest;
using CsvTest = ExchangeTest;

TEST_F(CsvTest, FindsColumnsAndSeparatorFromTheHeader) {
    const struct {
        const char* file;
        float longitude, latitude;
        const char* name;
        const char* comment;
    } cases[] = {
        {"lon,lat,name\n-1.5,51.5,Mill\n", -1.5f, 51.5f, "Mill", ""},
        {"Name;Latitude;Longitude;Description\n\"Mill\";51,5;-1,5;old\n", -1.5f, 51.5f, "Mill", "old"},
        {"id\tTitle\tY\tX\tinformation\n7\tMill\t51.5\t-1.5\tby the river\n", -1.5f, 51.5f, "Mill", "by the river"},
        {" Long Itude , LAT ,desc\n -1.5 , 51.5 , old \n", -1.5f, 51.5f, "", "old"},
        {"LNG;lat;comment;name\n+1.25;-0.5;\"a;b\";\"say \"\"hi\"\"\"\n", 1.25f, -0.5f, "say \"hi\"", "a;b"},
        {"lon,lat,name\n-1.5,51.5,\"two\r\nlines\"\n", -1.5f, 51.5f, "two  lines", ""},
        {"\xEF\xBB\xBFlon,lat,name\r\n-1.5,51.5,Mill", -1.5f, 51.5f, "Mill", ""},  // BOM, no last line end
        {"\n\nlon,lat,name\n\n-1.5,51.5,Mill\n\n", -1.5f, 51.5f, "Mill", ""},     // blank lines skipped
    };
    for (const auto& c : cases) {
        open("points.csv", c.file);
        EXPECT_EQ(dataError(), "") << c.file;
        ASSERT_EQ(PoiCount, 1) << c.file;
        EXPECT_FLOAT_EQ(Poi(1).longitude, c.longitude) << c.file;
        EXPECT_FLOAT_EQ(Poi(1).latitude, c.latitude) << c.file;
        EXPECT_EQ(Poi(1).name.str(), c.name) << c.file;
        EXPECT_EQ(Poi(1).comment.str(), c.comment) << c.file;
    }
}

TEST_F(CsvTest, ReadsTheFixturesOfEachSeparator) {
    openFixture("csv/semicolon.csv");
    ASSERT_EQ(PoiCount, 2);
    EXPECT_EQ(Poi(1).name.str(), "Café \"Zum Hirsch\"");
    EXPECT_EQ(Poi(1).comment.str(), "two  lines");
    EXPECT_FLOAT_EQ(Poi(1).longitude, -0.125f);
    EXPECT_EQ(Poi(2).name.str(), "Mill");
    openFixture("csv/tab.csv");
    ASSERT_EQ(PoiCount, 1);
    EXPECT_EQ(Poi(1).name.str(), "Tab one");
    EXPECT_EQ(Poi(1).comment.str(), "first");
}

TEST_F(CsvTest, OurAutoRouteFileReadsBack) {
    openFixture("csv/autoroute.csv");
    EXPECT_EQ(dataError(), "");
    ASSERT_EQ(PoiCount, 2);
    EXPECT_EQ(Poi(1).comment.str(), "Front door");
    EXPECT_EQ(Poi(2).name.str(), "Bob's \"Inn\" bar");  // written without escaping, read back whole

    // Whatever the writer writes: leading blanks, commas, quotes and 8-bit bytes.
    ClearTable();
    // A double quote cannot be written inside a quoted field (the form has no
    // escape): the writer writes an apostrophe, so the name reads back whole.
    const char* names[] = {"  Mill", "Inn, the", "A 'quoted' word", "Caf\xE9", ""};
    for (const char* name : names) {
        PoiEntry* entry = AddEntry();
        entry->longitude = -1.23457f;
        entry->latitude = 51.5f;
        entry->name = name;
        entry->comment = std::string(name) + " comment";
    }
    const auto before = Table();
    OutputFileName = pathIn("autoroute.csv");
    WriteAutoRouteCsv();
    openFile(pathIn("autoroute.csv"));
    EXPECT_EQ(dataError(), "");
    ExpectSameTexts(before, false);
    // Not UTF-8 throughout, so the bytes are the code page's and pass unchanged.
    EXPECT_FALSE(Poi(4).textIsUtf8);
}

TEST_F(CsvTest, AFileInTheCodePageIsConvertedOnlyForUtf8Output) {
    open("latin.csv", "lon;lat;name\n19,46;51,77;\xA3\xF3\x64\xBC\n");
    ASSERT_EQ(PoiCount, 1);
    EXPECT_FALSE(Poi(1).textIsUtf8);
    EXPECT_EQ(Poi(1).name.str(), "\xA3\xF3\x64\xBC");
    TextCodePage = "ISO-8859-2";
    EXPECT_NE(bytesWrittenBy(WriteGpx, "latin.gpx").find("<name>Łódź</name>"), std::string::npos);
}

TEST_F(CsvTest, BadHeadersAndValuesAreDataErrors) {
    const struct {
        const char* file;
        const char* says;
    } cases[] = {
        {"name,easting,northing\nMill,1,2\n",
         "No longitude or latitude column in the header\r\rIn record: name,easting,northing\r"
         "Correct format is: Longitude: longitude, lon, lng, long or x. Latitude: latitude, lat or y."},
        {"lon\n1\n", "No longitude or latitude column"},
        {"lon,lat,name\n1.5,north,Mill\n", "Cannot read the latitude\r\rIn record: 1.5,north,Mill"},
        {"lon,lat,name\n1.5\n", "Record without a value in every header column"},
        {"lon,lat,name\n1.5,,Mill\n", "Cannot read the latitude"},
        {"lon,lat,name\n200,1,Mill\n", "Longitude value out of range"},
        {"lon;lat;name\n1,2,3;1;Mill\n", "Cannot read the longitude"},
        {"lon,lat,name\n1,2,\"not closed\n", "Quoted value not closed at the end of the file"},
    };
    for (const auto& c : cases) {
        open("bad.csv", c.file);
        EXPECT_NE(dataError().find(c.says), std::string::npos) << c.file << ": " << dataError();
        EXPECT_TRUE(QuitRequested) << c.file;
    }
}

TEST_F(CsvTest, LongValuesAreCutAndTheStorageLimitHolds) {
    open("long.csv", "lon,lat,name\n1,2," + std::string(100, 'x') + std::string(20, 'e') + "\xC3\xA9" +
                         std::string(5000, 'y') + "\n");
    ASSERT_EQ(PoiCount, 1);
    EXPECT_EQ(Poi(1).name.str(), std::string(100, 'x') + std::string(20, 'e') + "\xC3\xA9" + std::string(6, 'y'));
    EXPECT_EQ(log_.back(), "1 entries with a name or comment cut to 128 bytes");

    std::string many = "lon,lat\n";
    for (int i = 0; i <= PoiTable.capacity(); ++i) many += "1,2\n";
    open("many.csv", many);
    EXPECT_EQ(backend().messageTitles(), std::vector<std::string>{"Storage limit"});
    EXPECT_EQ(PoiCount, PoiTable.capacity());
}

}  // namespace
}  // namespace wms
