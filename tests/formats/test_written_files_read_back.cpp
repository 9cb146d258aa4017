// Every file a writer writes reads back through our own reader: texts that
// could end or split a record, the longest texts a record holds, values a file
// cannot hold (which are not written at all), and positions that never move
// however often a file is read and written again.
#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/failure.hpp"
#include "core/clock.hpp"
#include "core/file_io.hpp"
#include "formats/format_table.hpp"
#include "tests/test_support.hpp"

namespace wms {
namespace {

using test::ProgramTest;

PoiEntry& Add(const std::string& name, const std::string& comment = "") {
    PoiEntry& entry = *AddEntry();
    entry.longitude = -1.5f;
    entry.latitude = 51.5f;
    entry.name = name;
    entry.comment = comment;
    return entry;
}

class WrittenFileTest : public ProgramTest {
protected:
    // Saves the table to out.<extension> and opens that file again.
    std::string saveAndReopen(const std::string& extension) {
        InputFileName = pathIn("in.asc");
        ProgramFolder = test::RuntimeFolder();  // where the overlay's symbol bitmap comes from
        const std::string path = pathIn("out." + extension);
        saveFile(path);
        EXPECT_TRUE(backend().messageBoxes.empty()) << extension;
        openFile(path);
        EXPECT_TRUE(backend().messageBoxes.empty()) << extension;
        return path;
    }
};

TEST_F(WrittenFileTest, TextsThatWouldBreakARecordReadBackAsOneRecord) {
    const std::string name = "Line\r\nbreak \"quoted\"\tend\x01";
    const struct {
        const char* extension;
        const char* name;  // as read back
    } cases[] = {
        // Control characters become blanks everywhere; quotes become apostrophes
        // inside quotes; a waypoint description keeps 39 characters.
        {"asc", "Line  break 'quoted' end"},
        {"mxf", "Line  break 'quoted' end"},
        {"wpt", "Line  break \"quoted\" end"},
        {"ov2", "Line  break \"quoted\" end"},
    };
    for (const auto& c : cases) {
        ResetProgramState();
        Add(name, "a\nb\"c");
        Add("Next");
        saveAndReopen(c.extension);
        ASSERT_EQ(PoiCount, 2) << c.extension;
        EXPECT_EQ(Poi(1).name.str(), c.name) << c.extension;
        EXPECT_EQ(Poi(2).name.str(), "Next") << c.extension;
        if (std::string_view(c.extension) == "asc" || std::string_view(c.extension) == "mxf") {
            EXPECT_EQ(Poi(1).comment.str(), "a b'c") << c.extension;
        }
    }
    // The AutoRoute files, which we do not read: one line per entry, no quote inside a field.
    for (const char* extension : {"csv", "tab"}) {
        ResetProgramState();
        Add(name, "a\nb\"c");
        InputFileName = pathIn("in.asc");
        saveFile(pathIn(std::string("out.") + extension));
        const std::string bytes = readFile(pathIn(std::string("out.") + extension));
        const char separator = std::string_view(extension) == "csv" ? ',' : '\t';
        const std::string line = bytes.substr(bytes.find("\r\n") + 2);
        EXPECT_EQ(line.substr(line.find('"')),
                  std::string("\"Line  break 'quoted' end \"") + separator + (separator == ',' ? " " : "") +
                      "\"a b'c\"\r\n")
            << extension;
    }
}

TEST_F(WrittenFileTest, TheLongestTextsReadBackWhole) {
    const std::string name = "N" + std::string(126, 'n') + "E";
    const std::string comment = "C" + std::string(126, 'c') + "E";
    for (const char* extension : {"asc", "mxf", "ov2"}) {
        ResetProgramState();
        PoiEntry& entry = Add(name, comment);
        entry.ident = "IDENT67890";
        entry.longitude = -179.99999;
        entry.latitude = -89.99999;
        saveAndReopen(extension);
        ASSERT_EQ(PoiCount, 1) << extension;
        EXPECT_EQ(Poi(1).name.str(), name) << extension;
        // The text formats read positions in single precision, an overlay in whole units.
        const bool overlay = std::string_view(extension) == "ov2";
        EXPECT_EQ(Poi(1).latitude, overlay ? -89.99999 : static_cast<float>(-89.99999)) << extension;
        EXPECT_EQ(Poi(1).longitude, overlay ? -179.99999 : static_cast<float>(-179.99999)) << extension;
        if (std::string_view(extension) != "ov2") {
            EXPECT_EQ(Poi(1).comment.str(), comment) << extension;
        }
        if (std::string_view(extension) == "mxf") {
            EXPECT_EQ(Poi(1).ident.str(), "IDENT67890");
        }
    }
}

TEST_F(WrittenFileTest, WaypointFieldsWithBlanksStayOneWord) {
    PoiEntry& entry = Add("Home");
    entry.ident = "AB CD";
    entry.date = "14 JUN 03";
    entry.altitude = 35;
    saveAndReopen("wpt");
    ASSERT_EQ(PoiCount, 1);
    EXPECT_EQ(Poi(1).ident.str(), "AB_CD");
    EXPECT_EQ(Poi(1).date.str(), "14_JUN_03");
    EXPECT_EQ(Poi(1).altitude, 35);
    EXPECT_EQ(Poi(1).name.str(), "Home");
}

TEST_F(WrittenFileTest, ValuesAFileCannotHoldAreNotWrittenAtAll) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float longitude, latitude;
        std::int32_t altitude;
        const char* extensions;  // the writers that refuse it, separated by blanks
        const char* says;
    } cases[] = {
        {-1.5f, 95.0f, 0, "ov2 mxf wpt asc csv tab", "latitude 95 is outside -90 to 90"},
        {200.0f, 51.5f, 0, "ov2 mxf wpt asc csv tab", "longitude 200 is outside -180 to 180"},
        {nan, 51.5f, 0, "ov2 mxf wpt asc csv tab", "longitude nan"},
        {-1.5f, 1e30f, 0, "ov2 mxf wpt asc csv tab", "latitude 1e+30"},
        {-1.5f, 51.5f, 123456, "wpt", "altitude 123456 is outside -9999 to 99999"},
        {-1.5f, 51.5f, -10000, "wpt", "altitude -10000"},
    };
    for (const auto& c : cases) {
        for (const std::string extension : {"ov2", "mxf", "wpt", "asc", "csv", "tab"}) {
            ResetProgramState();
            backend().messageBoxes.clear();
            Add("Fine");
            PoiEntry& entry = Add("Odd");
            entry.longitude = c.longitude;
            entry.latitude = c.latitude;
            entry.altitude = c.altitude;
            InputFileName = pathIn("in.asc");
            ProgramFolder = test::RuntimeFolder();
            const std::string target = writeFile("out." + extension, "earlier contents");
            saveFile(target);
            SCOPED_TRACE(extension + " " + c.says);
            if (std::string(c.extensions).find(extension) == std::string::npos) {
                EXPECT_TRUE(backend().messageBoxes.empty());
                continue;
            }
            EXPECT_EQ(readFile(target), "earlier contents");
            ASSERT_EQ(backend().messageTitles(), std::vector<std::string>{"File Error"});
            EXPECT_EQ(backend().messageBoxes[0].text.substr(0, backend().messageBoxes[0].text.find('\r')),
                      "Cannot save " + target);
            EXPECT_NE(backend().messageBoxes[0].text.find("Entry 2 \"Odd\": " + std::string(c.says)),
                      std::string::npos)
                << backend().messageBoxes[0].text;
            EXPECT_EQ(RecordedFailure(), FailureKind::OutputUnwritable);
        }
    }
    // The widest altitudes that fit are written and read back.
    for (const std::int32_t altitude : {99999, -9999 + 1}) {
        ResetProgramState();
        Add("High").altitude = altitude;
        saveAndReopen("wpt");
        ASSERT_EQ(PoiCount, 1);
        EXPECT_EQ(Poi(1).altitude, altitude);
    }
}

// Random positions over the whole range, both signs, the ends included, as the
// text formats and as an overlay hold them: every writer whose format is also
// read writes a file that, read and written again, is the same file, on every
// one of five trips. A position that moved on each trip (a value truncated or
// rounded to another one each time) would show as a difference. The text
// formats' readers hold single precision, which beyond 128 degrees keeps fewer
// values than the 1e-5 degree of an overlay: there an overlay's position is
// tried in the overlay alone.
TEST_F(WrittenFileTest, EveryWriterWritesTheSameFileAfterEveryTrip) {
    std::tm moment{};
    moment.tm_year = 103;
    moment.tm_mon = 5;
    moment.tm_mday = 14;
    std::mt19937 random(1405);
    const auto coordinate = [&random](double limit, bool wholeUnitsEverywhere) {
        const double ends[] = {0.0, limit, limit - 0.000005, limit - 0.00001, 128.0, 51.999999, 0.0000049};
        double value = random() % 3 == 0 ? ends[random() % std::size(ends)]
                                         : std::uniform_real_distribution<double>(-limit, limit)(random);
        value = std::min(value, limit);
        if (random() % 2 == 0) value = -value;
        // As a text format reads it (single precision) or an overlay (whole units).
        const bool wholeUnits = random() % 2 == 0 && (wholeUnitsEverywhere || std::fabs(value) < 128.0);
        return wholeUnits ? std::nearbyint(value * 1e5) / 1e5 : static_cast<double>(static_cast<float>(value));
    };
    for (const WriterFormat& writer : WriterFormats()) {
        if (FindReader(writer.extension) == nullptr) continue;
        SCOPED_TRACE(std::string(writer.extension));
        ResetProgramState();
        backend().messageBoxes.clear();
        SetClockForTesting(moment);
        GarminOptions = InitialGarminOptions();  // dated by the clock just set
        for (int i = 0; i < 200; ++i) {
            PoiEntry& entry = *AddEntry();
            const bool overlay = writer.extension == "ov2";
            entry.longitude = coordinate(180.0, overlay);
            entry.latitude = coordinate(90.0, overlay);
            entry.name = "P" + std::to_string(i);
        }
        InputFileName = pathIn("in.asc");
        ProgramFolder = test::RuntimeFolder();
        const std::string path = pathIn("out." + std::string(writer.extension));
        saveFile(path);
        const std::string first = readFile(path);
        for (int trip = 1; trip <= 5; ++trip) {
            openFile(path);
            ASSERT_EQ(PoiCount, 200);
            saveFile(path);
            const std::string again = readFile(path);
            if (again != first) {
                std::size_t at = 0;
                while (at < first.size() && at < again.size() && first[at] == again[at]) ++at;
                const std::size_t line = first.rfind('\n', at) == std::string::npos ? 0 : first.rfind('\n', at) + 1;
                ADD_FAILURE() << "trip " << trip << " changed the file at byte " << at << ":\n"
                              << first.substr(line, 80) << "\nbecame\n" << again.substr(line, 80);
                break;
            }
        }
        EXPECT_TRUE(backend().messageBoxes.empty());
    }
}

}  // namespace
}  // namespace wms
