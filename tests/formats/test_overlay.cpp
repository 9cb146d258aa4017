// TomTom overlay: the writer's bytes and bitmap, the reader's record types,
// names, damaged files and the round trip.
#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "core/file_io.hpp"
#include "core/message_log.hpp"
#include "formats/overlay.hpp"
#include "tests/formats/binary_bytes.hpp"
#include "tests/formats/overlay_records.hpp"
#include "core/failure.hpp"
#include "tests/test_support.hpp"

namespace wms {
namespace {

using test::Byte;
using test::Int32Bytes;
using test::PoiRecord;
using test::RandomOverlay;

// Drives the overlay format through the program's own Open, Append and Save commands on files in a
// test folder, then compares the bytes on disk, the point table, the message boxes, the log and
// the quit flag. The writer tests fill the table with AddPoi and save it. The reader tests build
// raw records with the byte helpers, so they can also express lengths and types that a save would
// not produce. The parameterized suites derived from this fixture run one check over a list of
// names, cut files or unknown types. The closing tests join both halves, reading generated files
// and requiring the saved bytes to match the input.
class OverlayTest : public test::ProgramTest {
protected:
    void SetUp() override {
        // An override replaces the base version, so without this call none of the shared set-up
        // would run.
        ProgramTest::SetUp();
        SetInputFileName(pathIn("input.ov2"));  // Save needs an input chosen first
    }

    // Longitude comes before latitude, the order in which the record stores them. The parameters
    // are double, so a float argument arrives with its single-precision value unchanged, which the
    // truncation cases rely on.
    static void AddPoi(std::string_view name, double longitude, double latitude) {
        PoiEntry* entry = AddEntry();
        entry->name = name;
        entry->longitude = longitude;
        entry->latitude = latitude;
    }

    // Saves the table as name.ov2 and returns the file's bytes.
    std::string saveOverlay(std::string_view name = "out.ov2") {
        // Saving runs the whole command, so the log, the message boxes and the bitmap beside the
        // overlay can be checked after this call as well as the returned bytes.
        saveFile(pathIn(name));
        return readFile(pathIn(name));
    }

    // Opens a file holding these bytes with the Open command.
    void openOverlay(const std::string& bytes, std::string_view name = "in.ov2") { openFile(writeFile(name, bytes)); }

    // The reference copy is read from the runtime folder, not through ProgramFolder, which some
    // tests point elsewhere.
    static std::string symbolBitmapBytes() { return readFile(test::RuntimeFolder() + "default_symbol.bmp"); }

    // Copies just the lines in use, from 0 up to count. Callers take back() of the result, so
    // something must have been logged before they ask.
    std::vector<std::string> logLines() const {
        std::vector<std::string> lines;
        for (int k = 0; k < MessageLog().count; ++k) lines.push_back(MessageLog().lines[k].str());
        return lines;
    }
};

// Builds a type 2 record whose length field is whatever the caller states, even if it disagrees
// with the text. No zero byte is added. An honest length is 13 (type, length and two coordinates)
// plus the text size, so "Hello" needs 18.
std::string PoiRecordWithLength(std::int32_t length, const std::string& text) {
    return Byte(2) + Int32Bytes(length) + Int32Bytes(100) + Int32Bytes(200) + text;
}

// A well-formed record at position 0, 0. Its length counts the closing zero: "Good" gives 13 + 4 +
// 1 = 18 bytes.
std::string Named(const std::string& name) { return PoiRecord(0, 0, name + '\0'); }


// ---------------------------------------------------------------- writing

TEST_F(OverlayTest, WriterBytesFollowTheRecordLayout) {
    AddPoi("AB", 1.5f, 51.25f);
    AddPoi("", -0.5f, 0.0f);
    AddPoi("  lead", 0.0f, 0.0f);
    const std::string bytes = saveOverlay();
    // The explicit size is needed because the text holds zero bytes, at which a plain literal
    // would end. Length 0x10 is 13 + 3 for "AB" and its zero; 1.5 degrees is 150000 units (F0 49
    // 02 00) and 51.25 is 5125000 (88 33 4E 00), low byte first.
    const std::string example("\x02\x10\x00\x00\x00\xF0\x49\x02\x00\x88\x33\x4E\x00\x41\x42\x00", 16);
    // An empty name still gets its closing zero, so the length is 14. The longitude -0.5 is -50000
    // units in two's complement, B0 3C FF FF.
    const std::string blank("\x02\x0E\x00\x00\x00\xB0\x3C\xFF\xFF\x00\x00\x00\x00\x00", 14);
    const std::string leadingBlanks = PoiRecord(0, 0, std::string("  lead") + '\0');
    EXPECT_EQ(bytes, example + blank + leadingBlanks);
    EXPECT_EQ(logLines().back(), "3 POI entries written");
    EXPECT_TRUE(backend().messageBoxes.empty());
}

// A position read from an overlay (the stored value of a whole number of units)
// is written as that number; every other value is truncated toward zero.
TEST_F(OverlayTest, WriterTruncatesCoordinatesTowardZeroUnlessTheyAreWholeUnits) {
    struct Case {
        double degrees;
        std::int32_t units;
    };
    // The number type of each value matters. As a double, 51.50123 is the stored form of 5150123
    // units and keeps that number; the same value in single precision is about 5150122.83 units
    // and is cut to 5150122. Rounding to the nearest unit would break the float cases, and plain
    // truncation of the product could lose a unit on the whole ones.
    const Case cases[] = {
        {0.000019f, 1},
        {-0.000019f, -1},
        {1.234569f, 123456},
        {-1.234569f, -123456},
        {179.99999f, 17999998},  // a text format's value, held in single precision as 179.9999847
        {-179.99999, -17999999},  // an overlay's -17999999 units
        {51.50123, 5150123},
        {51.501229999999, 5150122},
        {static_cast<float>(51.50123), 5150122},  // 51.5012283
        {180.0f, 18000000},
        {-180.0f, -18000000},
    };
    // Each value as a longitude, and (where it is one) as a latitude.
    for (const Case& c : cases) AddPoi("x", c.degrees, std::fabs(c.degrees) <= 90.0 ? c.degrees : 0.0);
    std::string expected;
    // Repeats the substitution made when the points were added: a value beyond 90 degrees was
    // given latitude 0, so its record must hold 0 there.
    for (const Case& c : cases) {
        expected += PoiRecord(c.units, std::fabs(c.degrees) <= 90.0 ? c.units : 0, std::string("x") + '\0');
    }
    EXPECT_EQ(saveOverlay(), expected);
}

TEST_F(OverlayTest, EmptyTableGivesAnEmptyFileAndTheBitmap) {
    EXPECT_EQ(saveOverlay("pubs.ov2"), "");
    EXPECT_TRUE(std::filesystem::exists(pathIn("pubs.ov2")));
    EXPECT_EQ(readFile(pathIn("pubs.bmp")), symbolBitmapBytes());
    // Guards the comparison above, which would prove little if the reference bitmap were empty.
    EXPECT_FALSE(symbolBitmapBytes().empty());
    EXPECT_EQ(logLines().back(), "0 POI entries written");
}

TEST_F(OverlayTest, AnExistingBitmapIsNeverReplaced) {
    AddPoi("a", 1, 2);
    writeFile("PUBS.bmp", "the user's own symbol");
    saveOverlay("PUBS.OV2");
    // The bitmap takes the overlay's base name with a lower-case .bmp, so PUBS.OV2 is paired with
    // PUBS.bmp.
    EXPECT_EQ(readFile(pathIn("PUBS.bmp")), "the user's own symbol");

    // Saving twice: the bitmap placed the first time stays as it is.
    saveOverlay("other.ov2");
    // The first save has just placed a bitmap here; changing its content makes any second copy
    // visible.
    writeFile("other.bmp", "changed since");
    saveOverlay("other.ov2");
    EXPECT_EQ(readFile(pathIn("other.bmp")), "changed since");

    // A link of that name counts as a file there, even when it leads nowhere.
    std::filesystem::create_symlink(pathIn("nowhere.bmp"), pathIn("linked.bmp"));
    saveOverlay("linked.ov2");
    EXPECT_TRUE(std::filesystem::is_symlink(pathIn("linked.bmp")));
    // exists() follows links, so this would turn true if the bitmap had been written through the
    // dangling link.
    EXPECT_FALSE(std::filesystem::exists(pathIn("nowhere.bmp")));
    EXPECT_TRUE(backend().messageBoxes.empty());
}

TEST_F(OverlayTest, BitmapThatCannotBeCopiedIsReportedAndTheOverlayKept) {
    AddPoi("AB", 1.5f, 51.25f);
    // An empty program folder leaves no default_symbol.bmp to copy, while the output folder stays
    // writable. That separates a bitmap failure from an overlay failure.
    std::filesystem::create_directories(dir() / "program");
    ProgramFolder = pathIn("program") + "/";
    saveOverlay("pubs.ov2");

    // 16 bytes is the complete record for "AB": 13 bytes ahead of the text, then two letters and
    // the zero.
    EXPECT_EQ(readFile(pathIn("pubs.ov2")).size(), 16u);
    EXPECT_FALSE(std::filesystem::exists(pathIn("pubs.bmp")));
    ASSERT_EQ(backend().messageTitles(), std::vector<std::string>{"File Error"});
    const std::string& text = backend().messageBoxes[0].text;
    EXPECT_EQ(text, "Cannot place the symbol bitmap " + pathIn("pubs.bmp") + "\rCannot read " + pathIn("program") +
                        "/default_symbol.bmp: No such file or directory\rThe overlay itself has been written.");
    // The count line still comes last, although a failure is recorded: the overlay was written and
    // the program keeps running.
    EXPECT_EQ(logLines().back(), "1 POI entry written");
    EXPECT_EQ(RecordedFailure(), FailureKind::OutputUnwritable);
    EXPECT_FALSE(QuitRequested());

    // A folder in the bitmap's place is no bitmap to copy either; nothing half made is left.
    std::filesystem::create_directories(dir() / "program" / "default_symbol.bmp");
    saveOverlay("again.ov2");
    // The box from the first save is still in the list, so the new one is at index 1.
    ASSERT_EQ(backend().messageBoxes.size(), 2u);
    EXPECT_NE(backend().messageBoxes[1].text.find("Is a directory"), std::string::npos);
    for (const auto& item : std::filesystem::directory_iterator(dir())) {
        // With a start position of 0, rfind matches at the beginning of the name alone, so this
        // rejects leftovers that carry the prefix.
        EXPECT_EQ(item.path().filename().string().rfind(".waymarkshift", 0), std::string::npos) << item.path();
    }
}

// An empty source is a valid bitmap to copy, unlike a missing one: the result is a file of 0 bytes
// and no message.
TEST_F(OverlayTest, AnEmptySymbolBitmapIsCopiedAsAnEmptyFile) {
    std::filesystem::create_directories(dir() / "program");
    writeFile("program/default_symbol.bmp", "");
    ProgramFolder = pathIn("program") + "/";
    saveOverlay("pubs.ov2");
    EXPECT_TRUE(std::filesystem::is_regular_file(pathIn("pubs.bmp")));
    EXPECT_EQ(std::filesystem::file_size(pathIn("pubs.bmp")), 0u);
    EXPECT_TRUE(backend().messageBoxes.empty());
}

TEST_F(OverlayTest, UnwritableOutputIsReportedWithoutBitmapOrCount) {
    AddPoi("a", 1, 2);
    saveFile(pathIn("missing/out.ov2"));
    ASSERT_EQ(backend().messageTitles(), std::vector<std::string>{"File Error"});
    EXPECT_NE(backend().messageBoxes[0].text.find(pathIn("missing/out.ov2")), std::string::npos);
    // Saving must not create the missing parent folder.
    EXPECT_FALSE(std::filesystem::exists(pathIn("missing")));
    EXPECT_EQ(RecordedFailure(), FailureKind::OutputUnwritable);
    // The last log line is still the one announcing the output, which shows that no count line
    // followed it.
    EXPECT_EQ(logLines().back().rfind("Output to ... ", 0), 0u);

    // A folder in the overlay's place is not replaced, and gets no bitmap.
    std::filesystem::create_directories(dir() / "taken.ov2");
    saveFile(pathIn("taken.ov2"));
    EXPECT_EQ(backend().messageTitles().size(), 2u);
    EXPECT_TRUE(std::filesystem::is_directory(pathIn("taken.ov2")));
    EXPECT_FALSE(std::filesystem::exists(pathIn("taken.bmp")));
}

// ---------------------------------------------------------------- reading

TEST_F(OverlayTest, ReaderSkipsTypesZeroAndOneAndReadsTypesTwoAndThree) {
    // Whatever an earlier, richer file left at these positions is gone after Open.
    PoiEntry* old = AddEntry();
    // Fills fields that an overlay record has no place for. If Open reused the entry without
    // resetting it, these values would show up in the first point read.
    old->ident = "OLD";
    old->comment = "old comment";
    old->altitude = 5;
    old->proximity = 2.0f;
    old->symbol = 3;

    // The filler bytes are 2, itself a valid type, so a skip that stops short would start a false
    // record and spoil the count or the names. Type 0's length includes its own 5-byte header,
    // hence 10 for 5 content bytes; type 1 takes 1 + 4 + 16 = 21 bytes whatever its length says.
    const std::string file =
        Byte(0) + Int32Bytes(10) + "\x02\x02\x02\x02\x02" +         // type 0: 5 content bytes skipped
        Byte(1) + Int32Bytes(1000) + std::string(16, '\x02') +      // type 1: 21 bytes, its length unread
        PoiRecord(-12345, 5150123, std::string("Mill") + '\0') +    //
        Byte(0) + Int32Bytes(3) +                                   // type 0 shorter than 5: nothing more
        Byte(0) + Int32Bytes(-7) +                                  // negative length: nothing more
        PoiRecord(100, -200, std::string("Inn") + '\0' + "\x01\x02rest", 3) +  // data after the zero
        PoiRecord(1, 2, std::string(1, '\0') + "hidden");                     // zero first: blank name
    openOverlay(file);

    ASSERT_EQ(PoiCount(), 3);
    EXPECT_EQ(Poi(1).name.str(), "Mill");
    // Exact comparison is intended: -12345 / 100000.0 rounds to the same double as the literal,
    // while a position held in single precision would not match.
    EXPECT_EQ(Poi(1).longitude, -0.12345);
    EXPECT_EQ(Poi(1).latitude, 51.50123);
    EXPECT_EQ(Poi(2).name.str(), "Inn");
    EXPECT_EQ(Poi(2).longitude, 0.001);
    EXPECT_EQ(Poi(2).latitude, -0.002);
    EXPECT_TRUE(Poi(3).name.isBlank());
    for (int i = 1; i <= 3; ++i) {
        EXPECT_TRUE(Poi(i).comment.isBlank());
        EXPECT_TRUE(Poi(i).ident.isBlank());
        EXPECT_TRUE(Poi(i).date.isBlank());
        EXPECT_TRUE(Poi(i).time.isBlank());
        // -9999, -1 and -1 are the unset values of altitude, proximity and symbol; blank texts are
        // the unset names and dates.
        EXPECT_EQ(Poi(i).altitude, -9999);
        EXPECT_EQ(Poi(i).proximity, -1.0f);
        EXPECT_EQ(Poi(i).symbol, -1);
    }
    EXPECT_TRUE(backend().messageBoxes.empty());
    EXPECT_FALSE(QuitRequested());
}

struct NameCase {
    const char* what;
    std::string record;
    std::string name;
};
// GoogleTest finds this by its name and prints the label on failure instead of the struct's raw
// bytes.
void PrintTo(const NameCase& c, std::ostream* out) { *out << c.what; }

class OverlayNameTest : public OverlayTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(OverlayNameTest, NameIsTheTextBeforeAZeroInTheFirst128Bytes) {
    // The record after it shows that exactly the record's bytes were consumed.
    openOverlay(GetParam().record + Named("next"));
    ASSERT_EQ(PoiCount(), 2);
    EXPECT_EQ(Poi(1).name.str(), GetParam().name);
    EXPECT_EQ(Poi(2).name.str(), "next");
    EXPECT_TRUE(backend().messageBoxes.empty());
}

// A closing zero counts at offsets 0 to 128 of the text. Beyond that the name becomes blank rather
// than cut, yet the whole text part is still consumed. A length of 13 or less, negative ones
// included, means no text, and the 13 leading bytes are consumed all the same. The most negative
// length is there because subtracting 13 from it does not fit in 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Overlay, OverlayNameTest,
    ::testing::Values(NameCase{"Name127BytesAndAZero", Named(std::string(127, 'n')), std::string(127, 'n')},
                      // The longest name the writer writes: 128 bytes, then its zero.
                      NameCase{"ZeroRightAfter128Bytes", Named(std::string(128, 'n')), std::string(128, 'n')},
                      NameCase{"ZeroJustBeyond129Bytes", Named(std::string(129, 'n')), ""},
                      NameCase{"ZeroFarBeyond128Bytes", Named(std::string(400, 'n')), ""},
                      NameCase{"LeadingBlanksAndHighBytesKept", Named("  caf\xE9"), "  caf\xE9"},
                      NameCase{"NoZeroByteAtAll", PoiRecordWithLength(18, "Hello"), ""},
                      NameCase{"Length13NoTextPart", PoiRecordWithLength(13, ""), ""},
                      NameCase{"LengthBelow13", PoiRecordWithLength(6, ""), ""},
                      NameCase{"NegativeLength", PoiRecordWithLength(-100, ""), ""},
                      NameCase{"MostNegativeLength",
                               PoiRecordWithLength(std::numeric_limits<std::int32_t>::min(), ""), ""}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(OverlayTest, EmptyFileAddsNothingAndAppendAddsAfterTheTable) {
    openOverlay("");
    EXPECT_EQ(PoiCount(), 0);
    EXPECT_TRUE(backend().messageBoxes.empty());

    openOverlay(Named("one") + Named("two"), "first.ov2");
    // Append keeps the two points just opened, so "three" must land at position 3.
    appendFile(writeFile("second.ov2", Named("three")));
    ASSERT_EQ(PoiCount(), 3);
    EXPECT_EQ(Poi(1).name.str(), "one");
    EXPECT_EQ(Poi(3).name.str(), "three");
    EXPECT_FALSE(QuitRequested());
}

struct CutCase {
    const char* what;
    std::string tail;  // the bytes after one good 18-byte record
};
void PrintTo(const CutCase& c, std::ostream* out) { *out << c.what; }

class OverlayCutTest : public OverlayTest, public ::testing::WithParamInterface<CutCase> {};

// The offsets count from the start of the file. With a lone type byte as the tail, the record
// starts at 18 and the file ends at 19. The end reported is where the bytes run out, not where the
// record's length says it should end, which matters for the huge lengths.
TEST_P(OverlayCutTest, FileEndingInsideARecordIsReportedOnceAndThePartLeftOut) {
    const std::string good = Named("Good");
    ASSERT_EQ(good.size(), 18u);
    const std::string path = writeFile("cut.ov2", good + GetParam().tail);
    openFile(path);
    ASSERT_EQ(PoiCount(), 1);
    EXPECT_EQ(Poi(1).name.str(), "Good");
    ASSERT_EQ(backend().messageTitles(), std::vector<std::string>{"Data Error"});
    EXPECT_EQ(backend().messageBoxes[0].text,
              "File ends inside a record:\r" + path +
                  "\rThe record starting at byte offset 18 is cut short at byte offset " +
                  std::to_string(good.size() + GetParam().tail.size()) + " and is left out.");
    EXPECT_TRUE(QuitRequested());
}

// 17 bytes in all: type at 0, length at 1 to 4, longitude at 5 to 8, latitude at 9 to 12, then
// "Cut" and its zero. The cuts below use these offsets, so 3 bytes end inside the length and 11
// inside the latitude.
const std::string kCutRecord = PoiRecord(7, 8, std::string("Cut") + '\0');

INSTANTIATE_TEST_SUITE_P(
    Overlay, OverlayCutTest,
    ::testing::Values(
        CutCase{"AfterTheTypeByte", Byte(2)}, CutCase{"InsideTheLength", kCutRecord.substr(0, 3)},
        CutCase{"InsideTheCoordinates", kCutRecord.substr(0, 11)},
        CutCase{"InsideTheTextPart", kCutRecord.substr(0, kCutRecord.size() - 1)},
        CutCase{"TextPartLongerThanTheFile", PoiRecordWithLength(std::numeric_limits<std::int32_t>::max(), "abc")},
        CutCase{"Type0LongerThanTheFile", Byte(0) + Int32Bytes(std::numeric_limits<std::int32_t>::max()) + "xyz"},
        CutCase{"Type1CutShort", Byte(1) + std::string(10, '\0')}),
    [](const auto& info) { return std::string(info.param.what); });

// The byte is given as 0 to 255 and shown as signed: 255 becomes -1, while 0xF6 is -10, which
// needs three characters and so appears as two asterisks, as 100 does.
struct UnsupportedCase {
    int byte;
    const char* shown;
};
void PrintTo(const UnsupportedCase& c, std::ostream* out) { *out << c.byte; }

class OverlayUnsupportedTest : public OverlayTest, public ::testing::WithParamInterface<UnsupportedCase> {};

// An unknown type gives no known length to skip, so reading cannot resume at a later record. The
// repeated bytes would raise more boxes if it tried, and "After" must not appear in the table.
TEST_P(OverlayUnsupportedTest, UnsupportedRecordTypeIsReportedOnceAndReadingStops) {
    const auto [byte, shown] = GetParam();
    // Every byte after the damage would be another unknown type.
    openOverlay(Named("Before") + Byte(byte) + std::string(50, static_cast<char>(byte)) + Named("After"));
    ASSERT_EQ(PoiCount(), 1);
    EXPECT_EQ(Poi(1).name.str(), "Before");
    ASSERT_EQ(backend().messageBoxes.size(), 1u);
    EXPECT_EQ(backend().messageBoxes[0].title, "Pinrex Error");
    EXPECT_EQ(backend().messageBoxes[0].icon, kIconInformation);
    EXPECT_EQ(backend().messageBoxes[0].text, std::string("Unsupported record type:") + shown + "\rPlease inform the author");
    EXPECT_TRUE(QuitRequested());
}

// The type is shown as a signed byte in two characters.
INSTANTIATE_TEST_SUITE_P(Overlay, OverlayUnsupportedTest,
                         ::testing::Values(UnsupportedCase{4, " 4"}, UnsupportedCase{17, "17"},
                                           UnsupportedCase{255, "-1"}, UnsupportedCase{100, "**"},
                                           UnsupportedCase{0xF6, "**"}, UnsupportedCase{0x80, "**"}),
                         [](const auto& info) { return "Byte" + std::to_string(info.param.byte); });

TEST_F(OverlayTest, InputThatCannotBeOpenedIsReported) {
    openFile(pathIn("missing.ov2"));
    EXPECT_EQ(backend().messageTitles(), std::vector<std::string>{"File Error"});
    // The recorded failure tells an unreadable input apart from an unwritable output, though both
    // use the same box title.
    EXPECT_EQ(RecordedFailure(), FailureKind::InputUnreadable);
    EXPECT_EQ(PoiCount(), 0);
}

// ---------------------------------------------------------------- round trip

// An overlay read and written again is the same file, byte for byte, on every
// one of five trips: a position read as a whole number of units is written as
// that number, wherever it lies.
TEST_F(OverlayTest, AnOverlayReadAndWrittenAgainKeepsEveryByte) {
    // A fixed seed gives the same files on every run, so a failure can be repeated.
    std::mt19937 random(20230523);
    // Always tries 5150123 units, a position that would come back as 5150122 if the table held it
    // in single precision.
    std::vector<std::string> files = {PoiRecord(5150123, -12345, std::string("one") + '\0')};
    for (int k = 0; k < 30; ++k) files.push_back(RandomOverlay(random, 1 + random() % 300));
    for (const std::string& file : files) {
        std::string bytes = file;
        for (int trip = 1; trip <= 5; ++trip) {
            openOverlay(bytes);
            ASSERT_TRUE(backend().messageBoxes.empty());
            // Each trip reads what the last one wrote but is compared with the original file, so a
            // small drift cannot build up unseen.
            bytes = saveOverlay();
            if (bytes != file) {
                // Reports the trip and the size instead of dumping binary data, then leaves this
                // file and goes on to the next.
                ADD_FAILURE() << "trip " << trip << " changed an overlay of " << file.size() << " bytes";
                break;
            }
        }
    }
}

// Appending one overlay to another writes the two, unchanged, one after the other.
TEST_F(OverlayTest, MergedOverlaysKeepEveryByte) {
    std::mt19937 random(52320);
    for (int k = 0; k < 10; ++k) {
        // The remainder can be 0, so either side may be asked for with a count argument of zero.
        // The two declarators are evaluated left to right, which keeps the random sequence the
        // same from run to run.
        const std::string first = RandomOverlay(random, random() % 200), second = RandomOverlay(random, random() % 200);
        openOverlay(first, "first.ov2");
        appendFile(writeFile("second.ov2", second));
        // Plain joining is the right expectation because the written file is just records in table
        // order, with no header or total that would need updating.
        EXPECT_EQ(saveOverlay("merged.ov2"), first + second);
    }
}

}  // namespace
}  // namespace wms
