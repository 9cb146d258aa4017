// Every file a writer writes reads back through our own reader: texts that
// could end or split a record, the longest texts a record holds, and values a
// file cannot hold (which are not written at all).
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "core/failure.hpp"
#include "core/file_io.hpp"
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
        entry.longitude = -179.99999f;
        entry.latitude = -89.99999f;
        saveAndReopen(extension);
        ASSERT_EQ(PoiCount, 1) << extension;
        EXPECT_EQ(Poi(1).name.str(), name) << extension;
        EXPECT_EQ(Poi(1).latitude, -89.99999f) << extension;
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

}  // namespace
}  // namespace wms
