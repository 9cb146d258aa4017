// Maptech marks: the written line, generated short names, and the value rules of
// the reader.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/file_io.hpp"
#include "core/message_log.hpp"
#include "core/state.hpp"
#include "formats/marks.hpp"
#include "tests/test_support.hpp"

namespace wms {
namespace {

using test::ProgramTest;

constexpr const char* kHint = R"(Lat, Long, "Name", "Short name", "Comment", Colour, Symbol)";

PoiEntry& AddMark(float latitude, float longitude, const char* name, const char* ident = "",
                  const char* comment = "") {
    PoiEntry& entry = test::AddAt(latitude, longitude, name);
    entry.ident = ident;
    entry.comment = comment;
    return entry;
}

class MarksTest : public ProgramTest {
protected:
    // Writes the table to out.mxf with the writer alone and returns the bytes.
    std::string written() const { return bytesWrittenBy(WriteMarks, "out.mxf"); }

    // Opens a file of the given bytes through the Open command.
    void readMarks(std::string_view bytes) { openFile(writeFile("in.mxf", bytes)); }

    // The one data error box expected after a malformed line (the report shows
    // the record without its trailing blanks).
    void expectDataError(std::string record) {
        record.erase(record.find_last_not_of(' ') + 1);
        ASSERT_EQ(backend().messageTitles(), std::vector<std::string>{"Data Error"});
        EXPECT_EQ(backend().messageBoxes[0].text,
                  "Data format error\r\rIn record: " + record + "\rReading: " + kHint);
        EXPECT_TRUE(QuitRequested());
    }
};

// ------------------------------------------------------------------ writer

TEST_F(MarksTest, WritesTheLineLayoutWithGeneratedShortNamesTheTableDoesNotKeep) {
    AddMark(10.0f, 20.0f, "First", "OWN1", "A comment");
    AddMark(-33.875f, 151.25f, "  Leading blanks kept");
    PoiEntry& home = AddMark(51.5f, -1.25f, "Home");
    home.symbol = 5;  // the entries' own symbols are not written
    EXPECT_EQ(written(),
              "  10.00000,  20.00000, \"First\", \"OWN1\", \"A comment\", ff0000, 23\r\n"
              " -33.87500, 151.25000, \"  Leading blanks kept\", \"WPT2\", \"\", ff0000, 23\r\n"
              "  51.50000,  -1.25000, \"Home\", \"WPT3\", \"\", ff0000, 23\r\n");
    // The writer fills short names into its own copy: the table keeps what was read.
    EXPECT_EQ(Poi(1).ident.str(), "OWN1");
    EXPECT_TRUE(Poi(2).ident.isBlank());
    EXPECT_TRUE(Poi(3).ident.isBlank());
    EXPECT_EQ(Poi(3).symbol, 5);
}

TEST_F(MarksTest, AnEmptyTableWritesAnEmptyFile) {
    EXPECT_EQ(written(), "");
    EXPECT_TRUE(std::filesystem::exists(pathIn("out.mxf")));
}

TEST_F(MarksTest, CoordinatesAreRounded) {
    AddMark(-90.0f, -180.0f, "a");
    AddMark(1.234567f, 179.999999f, "b");
    AddMark(0.0f, -0.000001f, "d");
    EXPECT_EQ(written(),
              " -90.00000,-180.00000, \"a\", \"WPT1\", \"\", ff0000, 23\r\n"
              "   1.23457, 180.00000, \"b\", \"WPT2\", \"\", ff0000, 23\r\n"
              "   0.00000,   0.00000, \"d\", \"WPT3\", \"\", ff0000, 23\r\n");
}

TEST_F(MarksTest, SymbolCodeComesFromTheChosenSymbol) {
    AddMark(1.0f, 2.0f, "x", "X");
    const struct {
        int index;
        const char* code;
    } cases[] = {{0, "  0"}, {1, " 37"}, {3, "145"}, {8, " 23"}, {11, "138"}};
    for (const auto& c : cases) {
        MaptechOptions().symbolIndex = c.index;
        EXPECT_EQ(written(), std::string("   1.00000,   2.00000, \"x\", \"X\", \"\", ff0000,") + c.code + "\r\n")
            << c.index;
    }
}

TEST_F(MarksTest, ShortNamesAreCutToTenCharacters) {
    // A 9-character prefix leaves room for one digit: positions 1 and 12 share a name.
    MaptechOptions().prefix = "ABCDEFGHI";
    for (int i = 1; i <= 12; ++i) AddMark(0.0f, 0.0f, "p");
    const auto shortNames = [this] {
        std::vector<std::string> names;
        const std::string text = written();
        for (std::size_t at = text.find(", \"p\", \""); at != std::string::npos; at = text.find(", \"p\", \"", at + 1)) {
            const std::size_t start = at + 8;
            names.push_back(text.substr(start, text.find('"', start) - start));
        }
        return names;
    };
    const std::vector<std::string> names = shortNames();
    ASSERT_EQ(names.size(), 12u);
    EXPECT_EQ(names[0], "ABCDEFGHI1");
    EXPECT_EQ(names[8], "ABCDEFGHI9");
    EXPECT_EQ(names[9], "ABCDEFGHI1");
    EXPECT_EQ(names[11], "ABCDEFGHI1");

    // A blank prefix gives the position alone; each save takes the prefix in
    // force then, since the table keeps no generated name.
    test::StartFreshRun();
    MaptechOptions().prefix = "";
    AddMark(0.0f, 0.0f, "p");
    AddMark(0.0f, 0.0f, "p");
    EXPECT_EQ(shortNames(), (std::vector<std::string>{"1", "2"}));
    MaptechOptions().prefix = "NEW";
    EXPECT_EQ(shortNames(), (std::vector<std::string>{"NEW1", "NEW2"}));
    EXPECT_TRUE(Poi(1).ident.isBlank());
}

TEST_F(MarksTest, AQuoteInANameIsWrittenAsAnApostropheAndReadsBack) {
    AddMark(1.0f, 2.0f, "The \"Bell\"", "B1");
    const std::string line = "   1.00000,   2.00000, \"The 'Bell'\", \"B1\", \"\", ff0000, 23";
    EXPECT_EQ(written(), line + "\r\n");

    readMarks(line + "\r\n");
    ASSERT_EQ(PoiCount(), 1);
    EXPECT_EQ(Poi(1).name.str(), "The 'Bell'");
}

TEST_F(MarksTest, SavedThroughTheDriverWithTheCountLine) {
    SetInputFileName(pathIn("in.mxf"));
    AddMark(51.5f, -1.25f, "Home");
    saveFile(pathIn("saved.mxf"));
    EXPECT_EQ(readFile(pathIn("saved.mxf")), "  51.50000,  -1.25000, \"Home\", \"WPT1\", \"\", ff0000, 23\r\n");
    EXPECT_EQ(MessageLog().lines[1].str(), "1 POI entry written");
}

// ------------------------------------------------------------------ reader

TEST_F(MarksTest, TheWrittenExampleReadsBack) {
    Poi(1).altitude = 120;  // left by an earlier, richer file
    Poi(1).date = "14-JUN-03";
    Poi(1).time = "16:06:00";
    Poi(1).proximity = 50.0f;
    AddMark(7.0f, 8.0f, "one");
    AddMark(7.0f, 8.0f, "two");
    AddMark(51.5f, -1.25f, "Home");
    written();

    readMarks(readFile(pathIn("out.mxf")));
    ASSERT_EQ(PoiCount(), 3);
    const PoiEntry& home = Poi(3);
    EXPECT_EQ(home.latitude, 51.5f);
    EXPECT_EQ(home.longitude, -1.25f);
    EXPECT_EQ(home.name.str(), "Home");
    EXPECT_EQ(home.ident.str(), "WPT3");
    EXPECT_TRUE(home.comment.isBlank());
    EXPECT_EQ(home.symbol, 23);
    const PoiEntry& first = Poi(1);
    EXPECT_EQ(first.ident.str(), "WPT1");
    EXPECT_TRUE(first.date.isBlank());
    EXPECT_TRUE(first.time.isBlank());
    EXPECT_EQ(first.altitude, kUnsetAltitude);
    EXPECT_EQ(first.proximity, kUnsetProximity);
    EXPECT_TRUE(backend().messageBoxes.empty());
    EXPECT_FALSE(QuitRequested());
}

// What one accepted line gives.
struct MarkCase {
    const char* line;
    float latitude, longitude;
    const char* name;
    const char* ident;
    const char* comment;
    int symbol;
};

TEST_F(MarksTest, ValueRulesOfALine) {
    const std::string longName(130, 'n');
    const std::string cutName = longName.substr(0, 128);
    const std::string longLine = "1 2 \"" + longName + "\" ABCDEFGHIJKL c ff0000 4";
    const MarkCase cases[] = {
        // Values after the seventh are ignored, whatever they hold.
        {"1,2,'a','b','c',ff0000,3,extra,\"open", 1, 2, "a", "b", "c", 3},
        // Blank separators and unquoted texts ending at blank, comma or slash.
        {"  51.5   -1.25 Home WPT3 Front ff0000 23", 51.5f, -1.25f, "Home", "WPT3", "Front", 23},
        {"1 , 2 ,Bar,x,y,z,3", 1, 2, "Bar", "x", "y", 3},
        // Quotes of both kinds, the doubled quote, separators inside quotes.
        {"1,2,'King''s Head, Bar','K','a \"b\" c',red,7", 1, 2, "King's Head, Bar", "K", "a \"b\" c", 7},
        {"1,2,\"Say \"\"hi\"\"\",\"\",\"1/2 way\",x,7", 1, 2, "Say \"hi\"", "", "1/2 way", 7},
        // A slash ends the values: the rest keep their unset values.
        {"51.5,-1.25,\"Pub\"/", 51.5f, -1.25f, "Pub", "", "", -1},
        {"51.5 -1.25 Pub / rest is a remark", 51.5f, -1.25f, "Pub", "", "", -1},
        {"51.5,-1.25,\"Pub\",\"P1\",\"Note\",ff0000/", 51.5f, -1.25f, "Pub", "P1", "Note", -1},
        {"51.5,-1.25/", 51.5f, -1.25f, "", "", "", -1},
        // Empty values leave their fields unset (coordinates at 0).
        {"51.5, ,\"Pub\",,,,7", 51.5f, 0, "Pub", "", "", 7},
        {",,,,,,,", 0, 0, "", "", "", -1},
        // Numbers: signs, no point, exponents with E or D.
        {"+5.15E1 -125e-2 a b c d +23", 51.5f, -1.25f, "a", "b", "c", 23},
        {"5.15d1 -.125D1 a b c d -1", 51.5f, -1.25f, "a", "b", "c", -1},
        {"51 -1 a b c d 0", 51, -1, "a", "b", "c", 0},
        // No range check on coordinates or symbol.
        {"95 -200 a b c d 999", 95, -200, "a", "b", "c", 999},
        // Texts are cut to their fields.
        {longLine.c_str(), 1, 2, cutName.c_str(), "ABCDEFGHIJ", "c", 4},
    };
    for (const auto& c : cases) {
        test::StartFreshRun();
        readMarks(std::string(c.line) + "\r\n");
        ASSERT_EQ(PoiCount(), 1) << c.line;
        const PoiEntry& e = Poi(1);
        EXPECT_FLOAT_EQ(e.latitude, c.latitude) << c.line;
        EXPECT_FLOAT_EQ(e.longitude, c.longitude) << c.line;
        EXPECT_EQ(e.name.str(), c.name) << c.line;
        EXPECT_EQ(e.ident.str(), c.ident) << c.line;
        EXPECT_EQ(e.comment.str(), c.comment) << c.line;
        EXPECT_EQ(e.symbol, c.symbol) << c.line;
        EXPECT_TRUE(backend().messageBoxes.empty()) << c.line;
    }
}

TEST_F(MarksTest, MalformedLinesAreDataErrors) {
    const char* lines[] = {
        "51.5, -1.25, \"Home\"",                       // only three values
        "51.5, -1.25, \"Home\", \"H\", \"c\", ff0000,",  // six values and a comma
        "    ",                                         // a line of blanks
        "51.5, -1.25, \"Home, \"H\", \"c\", ff0000, 23",  // a closing quote runs into text
        "51.5, -1.25, \"Home\", \"H\", \"c\", ff0000, 23.0",  // symbol not whole
        "51.5, -1.25, \"Home\", \"H\", \"c\", ff0000, '23'",  // symbol quoted
        "N51.5, -1.25, \"Home\", \"H\", \"c\", ff0000, 23",   // not a number
        "'51.5', -1.25, \"Home\", \"H\", \"c\", ff0000, 23",  // number quoted
        "51.5; -1.25; \"Home\"; \"H\"; \"c\"; ff0000; 23",    // wrong separator
        "51.5\t-1.25\t\"Home\"\t\"H\"\t\"c\"\tff0000\t23",     // tabs are not blanks
        "51.5, -1.25, 2*\"Home\", \"c\", ff0000, 23",        // repeat counts are not accepted
        "2*51.5, \"Home\", \"H\", \"c\", ff0000, 23",
        "1e39, -1.25, \"Home\", \"H\", \"c\", ff0000, 23",   // too large for the table's numbers
        "51.5, -1.25, \"Home\", \"H\", \"c\", ff0000, 99999999999",
    };
    for (const char* line : lines) {
        test::StartFreshRun();
        backend().messageBoxes.clear();
        readMarks(std::string(line) + "\r\n");
        EXPECT_EQ(PoiCount(), 0) << line;
        expectDataError(line);
    }
}

TEST_F(MarksTest, AMalformedLineStopsTheReadingAndKeepsEarlierMarks) {
    readMarks(
        "1,2,a,b,c,d,3\r\n"
        "\r\n"
        "\n"
        "4,5,e,f,g,h,6\n"
        "   \r\n"
        "7,8,i,j,k,l,9\r\n");
    ASSERT_EQ(PoiCount(), 2);  // empty lines skipped; the blank line ends the reading
    EXPECT_EQ(Poi(2).name.str(), "e");
    expectDataError("   ");
}

TEST_F(MarksTest, LineEndsAndLongLines) {
    // A bare LF reads like CR LF; a last line without an end is read too; only the
    // first kLineBufferLength characters of a line count.
    const std::string tail(kLineBufferLength + 300, 'x');
    readMarks("1,2,a,b,c,d,3\n4,5,e,f,g,h,6 " + tail + "\r\n7,8,\"" + std::string(kLineBufferLength, 'q') +
              "\",j,k,l,9");
    ASSERT_EQ(PoiCount(), 2);
    EXPECT_EQ(Poi(2).symbol, 6);
    // The third line's closing quote lies beyond the characters kept.
    ASSERT_EQ(backend().messageTitles(), std::vector<std::string>{"Data Error"});
    EXPECT_NE(backend().messageBoxes[0].text.find("In record: 7,8,\"qqq"), std::string::npos);
}

TEST_F(MarksTest, AppendAddsAfterEarlierEntries) {
    AddMark(0.0f, 0.0f, "earlier");
    appendFile(writeFile("more.mxf", "1,2,a,b,c,d,3\r\n"));
    ASSERT_EQ(PoiCount(), 2);
    EXPECT_EQ(Poi(1).name.str(), "earlier");
    EXPECT_EQ(Poi(2).name.str(), "a");
}

TEST_F(MarksTest, AMissingFileIsAFileError) {
    readMarks("");
    EXPECT_EQ(PoiCount(), 0);
    EXPECT_TRUE(backend().messageBoxes.empty());
    openFile(pathIn("missing.mxf"));
    EXPECT_EQ(backend().messageTitles(), std::vector<std::string>{"File Error"});
    EXPECT_FALSE(QuitRequested());
}

}  // namespace
}  // namespace wms
