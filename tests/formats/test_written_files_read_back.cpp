// Every file a writer writes reads back through our own reader: texts that
// could end or split a record, the longest texts a record holds, and values a
// file cannot hold (which are not written at all).
#include <cmath>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/failure.hpp"
#include "core/file_io.hpp"
#include "core/text_encoding.hpp"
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

// UTF-8 of one character.
std::string Utf8(char32_t c) {
    std::string out;
    if (c < 0x80) return std::string(1, static_cast<char>(c));
    if (c < 0x800) return {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    if (c < 0x10000) {
        return {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                static_cast<char>(0x80 | (c & 0x3F))};
    }
    return {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
            static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
}

// The XML writers never write a character XML 1.0 forbids (U+FFFE, U+FFFF):
// it is replaced by "?" and the save says so; everything else reads back as it
// was, over random names of characters from every plane.
TEST_F(WrittenFileTest, XmlFilesHoldNoCharacterXmlForbids) {
    const std::vector<char32_t> characters = {U'a', U'&', U'<', U'>', U'"', U'\'', U']', U'\u00E9', U'\u0085',
                                              U'\u4E2D', U'\uD7FF', U'\uE000', U'\uFFFD', U'\uFFFE', U'\uFFFF',
                                              U'\U0001F600', U'\U0001FFFE', U'\U0010FFFF'};
    std::mt19937 random(13);
    for (const char* extension : {"gpx", "kml"}) {
        ResetProgramState();
        std::vector<std::string> expected;
        int replaced = 0;
        for (int i = 0; i < 300; ++i) {
            std::string name, read;
            bool forbidden = false;
            for (int n = std::uniform_int_distribution<int>(1, 12)(random); n > 0; --n) {
                const char32_t c = characters[std::uniform_int_distribution<std::size_t>(0, characters.size() - 1)(random)];
                name += Utf8(c);
                read += c == U'\uFFFE' || c == U'\uFFFF' ? "?" : Utf8(c);
                forbidden = forbidden || c == U'\uFFFE' || c == U'\uFFFF';
            }
            replaced += forbidden ? 1 : 0;
            Add(name).textIsUtf8 = true;
            expected.push_back(read);
        }
        saveAndReopen(extension);
        SCOPED_TRACE(extension);
        ASSERT_EQ(PoiCount, static_cast<int>(expected.size()));
        for (int i = 1; i <= PoiCount; ++i) EXPECT_EQ(Poi(i).name.str(), expected[static_cast<std::size_t>(i - 1)]);
        EXPECT_GT(replaced, 0);
        EXPECT_EQ(ChangedTextEntries, replaced);
        EXPECT_TRUE(DataAltered);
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
