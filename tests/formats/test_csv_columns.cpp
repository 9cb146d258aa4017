// CSV with a header line: columns found by name, the separator found from the
// header, quoting, decimal commas, our own AutoRoute file read back, and the
// encoding of a file that is not UTF-8.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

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
        // A line break inside quotes is one blank, whichever line end it is.
        {"lon,lat,name\n-1.5,51.5,\"two\r\nlines\"\n", -1.5f, 51.5f, "two lines", ""},
        {"lon,lat,name\r-1.5,51.5,\"two\rlines\"\r", -1.5f, 51.5f, "two lines", ""},  // CR alone (old Mac files)
        {"lon,lat,name\r\r-1.5,51.5,\"a\n\nb\"", -1.5f, 51.5f, "a  b", ""},
        // Values that are all empty: after the last header column, and whole records.
        {"lon,lat,name\n,,\n-1.5,51.5,Mill,,\n,,,,\n", -1.5f, 51.5f, "Mill", ""},
        {"\xEF\xBB\xBFlon,lat,name\r\n-1.5,51.5,Mill", -1.5f, 51.5f, "Mill", ""},  // BOM, no last line end
        {"\n\nlon,lat,name\n\n-1.5,51.5,Mill\n\n", -1.5f, 51.5f, "Mill", ""},     // blank lines skipped
    };
    for (const auto& c : cases) {
        open("points.csv", c.file);
        EXPECT_EQ(dataError(), "") << c.file;
        ASSERT_EQ(PoiCount(), 1) << c.file;
        EXPECT_FLOAT_EQ(Poi(1).longitude, c.longitude) << c.file;
        EXPECT_FLOAT_EQ(Poi(1).latitude, c.latitude) << c.file;
        EXPECT_EQ(Poi(1).name.str(), c.name) << c.file;
        EXPECT_EQ(Poi(1).comment.str(), c.comment) << c.file;
    }
}

TEST_F(CsvTest, ReadsTheFixturesOfEachSeparator) {
    openFixture("csv/semicolon.csv");
    ASSERT_EQ(PoiCount(), 2);
    EXPECT_EQ(Poi(1).name.str(), "Café \"Zum Hirsch\"");
    EXPECT_EQ(Poi(1).comment.str(), "two lines");
    EXPECT_FLOAT_EQ(Poi(1).longitude, -0.125f);
    EXPECT_EQ(Poi(2).name.str(), "Mill");
    openFixture("csv/tab.csv");
    ASSERT_EQ(PoiCount(), 1);
    EXPECT_EQ(Poi(1).name.str(), "Tab one");
    EXPECT_EQ(Poi(1).comment.str(), "first");
}

TEST_F(CsvTest, OurAutoRouteFileReadsBack) {
    openFixture("csv/autoroute.csv");
    EXPECT_EQ(dataError(), "");
    ASSERT_EQ(PoiCount(), 2);
    EXPECT_EQ(Poi(1).comment.str(), "Front door");
    EXPECT_EQ(Poi(2).name.str(), "Bob's \"Inn\" bar");  // written without escaping, read back whole

    // Whatever the writer writes: leading blanks, commas, quotes and 8-bit bytes.
    RunTable().clear();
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
    RunWriter(WriteAutoRouteCsv, pathIn("autoroute.csv"));
    openFile(pathIn("autoroute.csv"));
    EXPECT_EQ(dataError(), "");
    ExpectSameTexts(before, false);
    // Not UTF-8 throughout, so the bytes are the code page's and pass unchanged.
    EXPECT_FALSE(Poi(4).textIsUtf8);
}

TEST_F(CsvTest, AFileInTheCodePageIsConvertedOnlyForUtf8Output) {
    open("latin.csv", "lon;lat;name\n19,46;51,77;\xA3\xF3\x64\xBC\n");
    ASSERT_EQ(PoiCount(), 1);
    EXPECT_FALSE(Poi(1).textIsUtf8);
    EXPECT_FALSE(DataAltered());  // nothing in it reads as UTF-8: nothing to say
    EXPECT_EQ(Poi(1).name.str(), "\xA3\xF3\x64\xBC");
    TextCodePage() = "ISO-8859-2";
    EXPECT_NE(bytesWrittenBy(WriteGpx, "latin.gpx").find("<name>Łódź</name>"), std::string::npos);
}

// A file that holds UTF-8 and a byte that cannot be UTF-8 is read in the code
// page, and the log says so, naming the line of the first such byte.
TEST_F(CsvTest, AStrayByteInAUtf8FileIsSaid) {
    const struct {
        const char* file;
        const char* says;
    } cases[] = {
        {"lon,lat,name\n1,2,Caf\xC3\xA9\n1,3,Bad\xE9\n", "Line 3 is not UTF-8: the file's texts are read in the code page WINDOWS-1252"},
        {"lon,lat,name\n1,2,Bad\xE9\n1,3,Caf\xC3\xA9\n", "Line 2 is not UTF-8: the file's texts are read in the code page WINDOWS-1252"},
        // A character cut short by the end of the file.
        {"lon,lat,name\n1,2,Caf\xC3\xA9\n1,3,x\xE2\x82", "Line 3 is not UTF-8: the file's texts are read in the code page WINDOWS-1252"},
    };
    for (const auto& c : cases) {
        RunReporter().resetRun();
        open("stray.csv", c.file);
        EXPECT_EQ(dataError(), "") << c.file;
        ASSERT_EQ(PoiCount(), 2) << c.file;
        EXPECT_FALSE(Poi(1).textIsUtf8) << c.file;
        ASSERT_EQ(log_.size(), 2u) << c.file;  // after the reading line
        EXPECT_EQ(log_[1], c.says) << c.file;
        EXPECT_TRUE(DataAltered()) << c.file;
    }
}

TEST_F(CsvTest, NoColumnIsTooFarRight) {
    std::string header, record;
    for (int column = 0; column < 3000; ++column) {
        const bool last = column == 2999;
        header += column == 1500 ? "lat" : column == 2000 ? "lon" : column == 2500 ? "name" : "c" + std::to_string(column);
        record += column == 1500 ? "51.5" : column == 2000 ? "-1.5" : column == 2500 ? "Far" : "";
        header += last ? "\n" : ",";
        record += last ? "\n" : ",";
    }
    open("wide.csv", header + record);
    EXPECT_EQ(dataError(), "");
    ASSERT_EQ(PoiCount(), 1);
    EXPECT_FLOAT_EQ(Poi(1).latitude, 51.5f);
    EXPECT_FLOAT_EQ(Poi(1).longitude, -1.5f);
    EXPECT_EQ(Poi(1).name.str(), "Far");
}

// A record with a name but no position is left out and counted, as a KML
// placemark without a point is; a record of empty values holds nothing.
TEST_F(CsvTest, ARecordWithoutAPositionIsLeftOutAndCounted) {
    open("gaps.csv", "name,lat,lon\nNowhere,,\nMill,51.5,-1.5\nShort\n,,\n");
    EXPECT_EQ(dataError(), "");
    ASSERT_EQ(PoiCount(), 1);
    EXPECT_EQ(Poi(1).name.str(), "Mill");
    ASSERT_EQ(log_.size(), 2u);  // after the reading line
    EXPECT_EQ(log_[1], "2 records without a position ignored");
    EXPECT_TRUE(DataAltered());
}

// Random files of every line end and separator, with values that hold the
// separator, quotes, blanks, line breaks and UTF-8, across the pieces the file
// is read in: each reads back to the table it was written from.
TEST_F(CsvTest, RandomFilesOfEveryLineEndReadBackWhole) {
    std::mt19937 random(23);
    const std::vector<std::string> pieces = {"a", "Mill", " ", ",", ";", "\t", "\"", "\n", "\r\n", "\r", "é", "中", "x"};
    const auto pick = [&random](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    for (int file = 0; file < 40; ++file) {
        const std::string lineEnd = std::vector<std::string>{"\n", "\r\n", "\r"}[pick(3)];
        const char separator = std::string(",;\t")[pick(3)];
        std::string bytes = std::string("name") + separator + "lat" + separator + "lon" + lineEnd;
        struct Expected {
            std::string name;
            float latitude, longitude;
        };
        std::vector<Expected> expected;
        const std::size_t records = pick(3) == 0 ? pick(10) : pick(1500);
        for (std::size_t r = 0; r < records; ++r) {
            std::string name, read;
            for (std::size_t n = pick(12); n > 0; --n) name += pieces[pick(pieces.size())];
            // Each line end (a CR and an LF together are one) and each tab is read as a blank.
            for (std::size_t i = 0; i < name.size(); ++i) {
                const bool pair = name[i] == '\r' && i + 1 < name.size() && name[i + 1] == '\n';
                read += (name[i] == '\r' || name[i] == '\n' || name[i] == '\t') ? ' ' : name[i];
                i += pair ? 1 : 0;
            }
            std::string quoted = "\"";
            for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
            char position[64];
            const double latitude = std::uniform_real_distribution<double>(-90, 90)(random);
            const double longitude = std::uniform_real_distribution<double>(-180, 180)(random);
            std::snprintf(position, sizeof position, "%c%.6f%c%.6f", separator, latitude, separator, longitude);
            bytes += quoted + "\"" + position + lineEnd;
            while (!read.empty() && read.back() == ' ') read.pop_back();  // the field's padding
            expected.push_back({read, std::strtof(position + 1, nullptr), std::strtof(std::strchr(position + 1, separator) + 1, nullptr)});
        }
        open("random.csv", bytes);
        SCOPED_TRACE("file " + std::to_string(file) + ", " + std::to_string(records) + " records");
        ASSERT_EQ(dataError(), "");
        ASSERT_EQ(PoiCount(), static_cast<int>(expected.size()));
        for (int i = 1; i <= PoiCount(); ++i) {
            const Expected& e = expected[static_cast<std::size_t>(i - 1)];
            ASSERT_EQ(Poi(i).name.str(), e.name) << "entry " << i;
            ASSERT_EQ(Poi(i).latitude, e.latitude) << "entry " << i;
            ASSERT_EQ(Poi(i).longitude, e.longitude) << "entry " << i;
            ASSERT_TRUE(Poi(i).textIsUtf8);
        }
    }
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
        // A value holding the separator unquoted moves every value after it.
        {"name,lat,lon\nA,51,5,-0,1\n",
         "Record with 5 values under a header of 3 columns\r\rIn record: A,51,5,-0,1\r"
         "Correct format is: one value under each header name, in double quotes when it holds the separator"},
        // A record over several lines is shown as read, each line break a blank.
        {"lon,lat,name\n1,north,\"two\r\nlines\"\n", "Cannot read the latitude\r\rIn record: 1,north,\"two lines\"\r"},
        {"lon,lat,name\n1,north,\"a\rb\"\r", "In record: 1,north,\"a b\"\r"},
        {"lon,lat,name\n1,2,x,\"y\"\"\nz\"\n", "Record with 4 values under a header of 3 columns\r\rIn record: 1,2,x,\"y\"\" z\"\r"},
    };
    for (const auto& c : cases) {
        open("bad.csv", c.file);
        EXPECT_NE(dataError().find(c.says), std::string::npos) << c.file << ": " << dataError();
        EXPECT_TRUE(QuitRequested()) << c.file;
    }
}

// A value is kept up to 1024 bytes, whatever it holds: a longer one is no
// number; and a record is shown in a report up to its 256th byte.
TEST_F(CsvTest, ValuesAndShownRecordsStopAtTheirLengths) {
    const std::string zeros1022(1022, '0');
    const struct {
        std::string longitude;
        bool reads;
    } numbers[] = {
        {"1." + zeros1022, true},                 // 1024 bytes
        {"1." + zeros1022 + "0", false},          // 1025
        {"\"1." + zeros1022 + "\"", true},      // quoted, 1024 inside the quotes
        {"\"1." + zeros1022 + "0\"", false},
        {"  1." + zeros1022.substr(2) + "  ", true},  // blanks around it are not kept
    };
    for (const auto& c : numbers) {
        SCOPED_TRACE(c.longitude.size());
        open("long.csv", "lon,lat\n" + c.longitude + ",2\n");
        if (c.reads) {
            ASSERT_EQ(dataError(), "");
            ASSERT_EQ(PoiCount(), 1);
            EXPECT_EQ(Poi(1).longitude, 1.0);
        } else {
            EXPECT_NE(dataError().find("Cannot read the longitude"), std::string::npos) << dataError();
        }
    }
    const std::string name = "\"" + std::string(100, 'a') + "\r\n" + std::string(300, 'b') + "\"";
    open("long.csv", "lon,lat,name\n1,north," + name + "\n");
    const std::string shown = ("1,north,\"" + std::string(100, 'a') + " " + std::string(300, 'b')).substr(0, 256);
    EXPECT_NE(dataError().find("In record: " + shown + "\r"), std::string::npos) << dataError();
}

TEST_F(CsvTest, LongValuesAreCutAndTheStorageLimitHolds) {
    open("long.csv", "lon,lat,name\n1,2," + std::string(100, 'x') + std::string(20, 'e') + "\xC3\xA9" +
                         std::string(5000, 'y') + "\n");
    ASSERT_EQ(PoiCount(), 1);
    EXPECT_EQ(Poi(1).name.str(), std::string(100, 'x') + std::string(20, 'e') + "\xC3\xA9" + std::string(6, 'y'));
    EXPECT_EQ(log_.back(), "1 entries with a name or comment cut to 128 bytes");
    // Whether a file is UTF-8 is known at its end: a UTF-8 name is then cut
    // before a character its 128th byte would split, ...
    open("long.csv", "lon,lat,name\n1,2,Caf\xC3\xA9\n1,3," + std::string(127, 'a') + "\xC3\xA9\n");
    ASSERT_EQ(PoiCount(), 2);
    EXPECT_TRUE(Poi(2).textIsUtf8);
    EXPECT_EQ(Poi(2).name.str(), std::string(127, 'a'));
    // ... and a name in the code page at its 128th byte, whatever follows.
    open("long.csv", "lon,lat,name\n1,2," + std::string(127, 'x') + "\xE9\xE9\n");
    ASSERT_EQ(PoiCount(), 1);
    EXPECT_FALSE(Poi(1).textIsUtf8);
    EXPECT_EQ(Poi(1).name.str(), std::string(127, 'x') + "\xE9");

    std::string many = "lon,lat\n";
    for (int i = 0; i <= RunTable().capacity(); ++i) many += "1,2\n";
    open("many.csv", many);
    EXPECT_EQ(backend().messageTitles(), std::vector<std::string>{"Storage limit"});
    EXPECT_EQ(PoiCount(), RunTable().capacity());
}

}  // namespace
}  // namespace wms
