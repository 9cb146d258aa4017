// Every file a writer writes reads back through our own reader: texts that
// could end or split a record, the longest texts a record holds, values a file
// cannot hold (which are not written at all), and positions that never move
// however often a file is read and written again. What a writer has to change
// on the way is said in the log.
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
#include "core/message_log.hpp"
#include "core/text_encoding.hpp"
#include "formats/format_table.hpp"
#include "formats/write_rules.hpp"
#include "tests/test_support.hpp"

namespace wms {
namespace {

using test::ProgramTest;

// Where a POI file holds its creation time: after the file header's record
// header (8 bytes), "GRMREC" and its version "00".
constexpr std::size_t kGpiCreationTimeAt = 16;
constexpr std::size_t kGpiCreationTimeEnd = 20;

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
    std::string firstBoxText() { return backend().messageBoxes.empty() ? "" : backend().messageBoxes[0].text; }
    // Saves the table to out.<extension>, showing no box, and returns its path.
    std::string save(const std::string& extension) {
        SetInputFileName(pathIn("in.asc"));
        ProgramFolder = test::RuntimeFolder();  // where the overlay's symbol bitmap comes from
        const std::string path = pathIn("out." + extension);
        saveFile(path);
        EXPECT_TRUE(backend().messageBoxes.empty()) << extension << ": " << firstBoxText();
        return path;
    }
    // Opens a file that was saved, showing no box.
    void reopen(const std::string& path) {
        openFile(path);
        EXPECT_TRUE(backend().messageBoxes.empty()) << path << ": " << firstBoxText();
    }
    // Saves the table to out.<extension> and opens that file again.
    std::string saveAndReopen(const std::string& extension) {
        const std::string path = save(extension);
        reopen(path);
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
        test::StartFreshRun();
        Add(name, "a\nb\"c");
        Add("Next");
        const std::string path = save(c.extension);
        // The save said that it changed the entry (and only that one).
        EXPECT_EQ(LogLines().back(), "1 entries changed to fit the ." + std::string(c.extension) + " file");
        EXPECT_TRUE(DataAltered()) << c.extension;
        reopen(path);
        ASSERT_EQ(PoiCount(), 2) << c.extension;
        EXPECT_EQ(Poi(1).name.str(), c.name) << c.extension;
        EXPECT_EQ(Poi(2).name.str(), "Next") << c.extension;
        if (std::string_view(c.extension) == "asc" || std::string_view(c.extension) == "mxf") {
            EXPECT_EQ(Poi(1).comment.str(), "a b'c") << c.extension;
        }
    }
    // The AutoRoute files, which we do not read: one line per entry, no quote inside a field.
    for (const char* extension : {"csv", "tab"}) {
        test::StartFreshRun();
        Add(name, "a\nb\"c");
        SetInputFileName(pathIn("in.asc"));
        saveFile(pathIn(std::string("out.") + extension));
        const std::string bytes = readFile(pathIn(std::string("out.") + extension));
        const char separator = std::string_view(extension) == "csv" ? ',' : '\t';
        const std::string line = bytes.substr(bytes.find("\r\n") + 2);
        EXPECT_EQ(LogLines().back(), std::string("1 entries changed to fit the .") + extension + " file");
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
        test::StartFreshRun();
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
        ASSERT_EQ(PoiCount(), static_cast<int>(expected.size()));
        for (int i = 1; i <= PoiCount(); ++i) EXPECT_EQ(Poi(i).name.str(), expected[static_cast<std::size_t>(i - 1)]);
        EXPECT_GT(replaced, 0);
        EXPECT_EQ(RunReporter().WriterChanges.changedTextEntries, replaced);
        EXPECT_TRUE(DataAltered());
    }
}

TEST_F(WrittenFileTest, TheLongestTextsReadBackWhole) {
    const std::string name = "N" + std::string(126, 'n') + "E";
    const std::string comment = "C" + std::string(126, 'c') + "E";
    for (const char* extension : {"asc", "mxf", "ov2"}) {
        test::StartFreshRun();
        PoiEntry& entry = Add(name, comment);
        entry.ident = "IDENT67890";
        entry.longitude = -179.99999;
        entry.latitude = -89.99999;
        saveAndReopen(extension);
        ASSERT_EQ(PoiCount(), 1) << extension;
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
    ASSERT_EQ(PoiCount(), 1);
    EXPECT_EQ(Poi(1).ident.str(), "AB_CD");
    EXPECT_EQ(Poi(1).date.str(), "14_JUN_03");
    EXPECT_EQ(Poi(1).altitude, 35);
    EXPECT_EQ(Poi(1).name.str(), "Home");
    EXPECT_TRUE(DataAltered());  // the blanks became "_", and the log said so
}

TEST_F(WrittenFileTest, ValuesAFileCannotHoldAreNotWrittenAtAll) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float longitude, latitude;
        std::int32_t altitude;
        const char* extensions;  // the writers that refuse it, separated by blanks
        const char* says;
    } cases[] = {
        {-1.5f, 95.0f, 0, "ov2 mxf wpt asc csv tab gpx kml", "latitude 95 is outside -90 to 90"},
        {200.0f, 51.5f, 0, "ov2 mxf wpt asc csv tab gpx kml", "longitude 200 is outside -180 to 180"},
        {nan, 51.5f, 0, "ov2 mxf wpt asc csv tab gpx kml", "longitude nan"},
        {-1.5f, 1e30f, 0, "ov2 mxf wpt asc csv tab gpx kml", "latitude 1e+30"},
        {-1.5f, 51.5f, 123456, "wpt", "altitude 123456 is outside -9999 to 99999"},
        {-1.5f, 51.5f, -10000, "wpt", "altitude -10000"},
    };
    for (const auto& c : cases) {
        for (const std::string extension : {"ov2", "mxf", "wpt", "asc", "csv", "tab", "gpx", "kml"}) {
            test::StartFreshRun();
            backend().messageBoxes.clear();
            Add("Fine");
            PoiEntry& entry = Add("Odd");
            entry.longitude = c.longitude;
            entry.latitude = c.latitude;
            entry.altitude = c.altitude;
            SetInputFileName(pathIn("in.asc"));
            ProgramFolder = test::RuntimeFolder();
            const std::string target = writeFile("out." + extension, "earlier contents");
            saveFile(target);
            SCOPED_TRACE(extension + " " + c.says);
            if (std::string(c.extensions).find(extension) == std::string::npos) {
                EXPECT_TRUE(backend().messageBoxes.empty());
                continue;
            }
            EXPECT_EQ(readFile(target), "earlier contents");
            // A value of the table, not of the file system: a data error.
            ASSERT_EQ(backend().messageTitles(), std::vector<std::string>{"Data Error"});
            EXPECT_EQ(backend().messageBoxes[0].text.substr(0, backend().messageBoxes[0].text.find('\r')),
                      "Cannot save " + target);
            EXPECT_NE(backend().messageBoxes[0].text.find("Entry 2 \"Odd\": " + std::string(c.says)),
                      std::string::npos)
                << backend().messageBoxes[0].text;
            EXPECT_EQ(RecordedFailure(), FailureKind::UnwritableEntry);
            EXPECT_FALSE(QuitRequested());  // the window stays open for another save
        }
    }
    // The widest altitudes that fit are written and read back.
    for (const std::int32_t altitude : {99999, -9999 + 1}) {
        test::StartFreshRun();
        Add("High").altitude = altitude;
        saveAndReopen("wpt");
        ASSERT_EQ(PoiCount(), 1);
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
        test::StartFreshRun();
        backend().messageBoxes.clear();
        SetClockForTesting(moment);
        GarminOptions() = InitialGarminOptions();  // dated by the clock just set
        for (int i = 0; i < 200; ++i) {
            PoiEntry& entry = *AddEntry();
            const bool overlay = writer.extension == "ov2";
            entry.longitude = coordinate(180.0, overlay);
            entry.latitude = coordinate(90.0, overlay);
            entry.name = "P" + std::to_string(i);
        }
        SetInputFileName(pathIn("in.asc"));
        ProgramFolder = test::RuntimeFolder();
        const std::string path = pathIn("out." + std::string(writer.extension));
        // A POI file's creation time is new with every file, by design: it is
        // left out of the comparison.
        const auto written = [&path, &writer] {
            std::string bytes = readFile(path);
            if (writer.extension == "gpi" && bytes.size() >= kGpiCreationTimeEnd) {
                bytes.replace(kGpiCreationTimeAt, kGpiCreationTimeEnd - kGpiCreationTimeAt, 4, '\0');
            }
            return bytes;
        };
        saveFile(path);
        const std::string first = written();
        for (int trip = 1; trip <= 5; ++trip) {
            openFile(path);
            ASSERT_EQ(PoiCount(), 200);
            saveFile(path);
            const std::string again = written();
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

// A value out of range is shown as the input gave it, which a single-precision
// value cannot always hold (-9999.99999 is stored as -10000); where two texts
// were read as the same value, neither is shown.
TEST_F(WrittenFileTest, AValueOutOfRangeIsShownAsTheFileGaveIt) {
    const struct {
        const char* file;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"far.mxf", "1.0, -9999.99999, \"Far\", \"\", \"\", ff0000, 23\r\n", "longitude -9999.99999 is outside"},
        {"high.mxf", "  1e6, 5, \"High\", \"\", \"\", ff0000, 23\r\n", "latitude 1e6 is outside -90 to 90"},
        {"two.mxf", "1, -9999.99999, \"A\", \"\", \"\", 0, 0\r\n1, -10000, \"B\", \"\", \"\", 0, 0\r\n",
         "longitude -10000 is outside"},
        {"north.wpt", "W NORTH      N9959.9999 W00007.5000 14-JUN-03 16:06:00    12 North\r\n",
         "latitude N9959.9999 is outside -90 to 90"},
        {"east.txt", "Grid\tLat/Lon hddd.ddddd\r\nWaypoint\tEAST\t\t\tN51.50000 E200.12345\t\t\t\r\n",
         "longitude E200.12345 is outside -180 to 180"},
    };
    for (const auto& c : cases) {
        test::StartFreshRun();
        backend().messageBoxes.clear();
        openFile(writeFile(c.file, c.bytes));
        ASSERT_TRUE(backend().messageBoxes.empty()) << c.file;
        saveFile(pathIn("out.ov2"));
        const std::string text = oneBoxText("Data Error");
        EXPECT_NE(text.find(std::string("\rEntry 1 \"")), std::string::npos) << text;
        EXPECT_NE(text.find(c.says), std::string::npos) << c.file << ": " << text;
        EXPECT_FALSE(std::filesystem::exists(pathIn("out.ov2"))) << c.file;
    }
}

// A waypoint known only by its identifier keeps it in a format that has no
// identifier field: the identifier is written where the name is blank. Formats
// with both fields keep both as they are.
TEST_F(WrittenFileTest, AnIdentifierStandsInForABlankName) {
    const struct {
        const char* extension;
        const char* name;   // as read back
        const char* ident;  // as read back
    } cases[] = {
        {"ov2", "CAM07", ""}, {"asc", "CAM07", ""}, {"gpx", "CAM07", ""}, {"kml", "CAM07", ""},
        {"mxf", "", "CAM07"}, {"wpt", "", "CAM07"},
    };
    for (const auto& c : cases) {
        test::StartFreshRun();
        Add("").ident = "CAM07";
        Add("Named").ident = "ID2";
        saveAndReopen(c.extension);
        EXPECT_FALSE(DataAltered()) << c.extension;  // nothing is lost or changed
        ASSERT_EQ(PoiCount(), 2) << c.extension;
        EXPECT_EQ(Poi(1).name.str(), c.name) << c.extension;
        EXPECT_EQ(Poi(1).ident.str(), c.ident) << c.extension;
        EXPECT_EQ(Poi(2).name.str(), "Named") << c.extension;
    }
    for (const char* extension : {"csv", "tab"}) {
        test::StartFreshRun();
        Add("").ident = "CAM07";
        SetInputFileName(pathIn("in.asc"));
        saveFile(pathIn(std::string("out.") + extension));
        EXPECT_NE(readFile(pathIn(std::string("out.") + extension)).find("\"CAM07\""), std::string::npos) << extension;
    }
}

// A text of random bytes: printable ones, quotes, separators, blanks, control
// characters and bytes of the code page's upper half.
std::string RandomText(std::mt19937& random, std::size_t longest) {
    static constexpr std::string_view kSpecial = "\"\"',;/ \t\r\n\x01\x7f";
    std::uniform_int_distribution<std::size_t> length(0, longest);
    std::uniform_int_distribution<int> kind(0, 9);
    std::string text(length(random), ' ');
    for (char& c : text) {
        const int k = kind(random);
        if (k < 6) {
            c = static_cast<char>(std::uniform_int_distribution<int>('!', '~')(random));
        } else if (k < 8) {
            c = kSpecial[std::uniform_int_distribution<std::size_t>(0, kSpecial.size() - 1)(random)];
        } else {
            c = static_cast<char>(std::uniform_int_distribution<int>(0xA0, 0xFF)(random));
        }
    }
    return text;
}

// The general rule over many random tables: a file every 8-bit writer writes
// reads back to the texts it was given, field for field, exactly when the save
// did not say that it changed something on the way.
TEST_F(WrittenFileTest, EveryTextReadsBackUnlessTheChangeIsSaid) {
    std::mt19937 random(23);
    struct Texts {
        std::string name, comment, ident;
    };
    for (int round = 0; round < 60; ++round) {
        for (const std::string extension : {"ov2", "asc", "mxf", "wpt"}) {
            test::StartFreshRun();
            const int entries = std::uniform_int_distribution<int>(1, 6)(random);
            for (int i = 0; i < entries; ++i) {
                PoiEntry& entry = Add(RandomText(random, 140), RandomText(random, 140));
                entry.ident = RandomText(random, 12);
            }
            const std::string path = save(extension);
            const bool said = DataAltered();
            // What the file should give back: the fields the format holds, as the
            // table holds them after the save (which fills blank identifiers).
            std::vector<Texts> given;
            for (int i = 1; i <= PoiCount(); ++i) {
                const PoiEntry& e = Poi(i);
                const bool hasIdent = extension == "mxf" || extension == "wpt";
                given.push_back({std::string(hasIdent ? e.name.trimmed() : NameOrIdent(e)),
                                 extension == "asc" || extension == "mxf" ? e.comment.str() : "",
                                 hasIdent ? e.ident.str() : ""});
            }
            reopen(path);
            ASSERT_EQ(PoiCount(), entries) << extension;
            bool same = true;
            for (int i = 1; i <= PoiCount(); ++i) {
                const PoiEntry& e = Poi(i);
                const Texts back{e.name.str(), e.comment.str(), given[i - 1].ident.empty() ? "" : e.ident.str()};
                same = same && back.name == given[i - 1].name && back.comment == given[i - 1].comment &&
                       back.ident == given[i - 1].ident;
            }
            EXPECT_EQ(said, !same) << extension << " round " << round;
        }
    }
}

}  // namespace
}  // namespace wms
