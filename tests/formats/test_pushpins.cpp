// Pocket Streets pushpins: the header, each pin's fields, the selector cases,
// the 16-bit text conversion, damaged files and the trace lines.
#include <cstdint>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "formats/pushpins.hpp"
#include "tests/formats/binary_bytes.hpp"
#include "tests/test_support.hpp"

namespace wms {
namespace {

using test::Byte;
using test::DoubleBytes;
using test::Int32Bytes;

// 180/pi rounded to single precision but kept as a double. The tests below compare positions for
// equality after narrowing to float, so the products must be formed with this factor and not with
// a more exact one.
constexpr double kDegreesPerRadian = 57.295780181884766;

// 32 bytes: the pin count at offset 12, the rest not interpreted.
std::string Header(std::int32_t pinCount) { return std::string(12, 'h') + Int32Bytes(pinCount) + std::string(16, 'h'); }

// 16-bit characters, low byte first.
std::string Text16(const std::u16string& text) {
    std::string bytes;
    // U+20AC gives the bytes AC 20. A text takes two bytes per character, while the length bytes
    // written by the callers count characters.
    for (const char16_t c : text) bytes += Byte(c & 0xFF) + Byte(c >> 8);
    return bytes;
}

// The defaults come out as about 51.566202 and -0.114592 degrees. Tests override single fields
// with designated initializers, which must follow the order of declaration here, so reordering the
// members breaks those calls.
struct PinFields {
    std::int32_t id = 1;
    int flag = 0;
    double latitude = 0.9;  // radians
    double longitude = -0.002;
    std::int32_t layout = 0;
    std::int32_t symbol = 5;
};

// A pin up to and including its name; the selector and what follows are added by the test.
std::string PinStart(const std::u16string& name, const PinFields& fields = {}) {
    // Offsets within a pin: id 0, flag 4, latitude 5, longitude 13, layout 21, symbol 25, name
    // length 29, name from 30. A pin start is therefore 30 bytes plus two per character. The
    // length byte is read back as signed, so a name of more than 127 characters would not be read
    // as one.
    return Int32Bytes(fields.id) + Byte(fields.flag) + DoubleBytes(fields.latitude) + DoubleBytes(fields.longitude) +
           Int32Bytes(fields.layout) + Int32Bytes(fields.symbol) + Byte(static_cast<int>(name.size())) + Text16(name);
}

// Selector 0 with no second text: the shortest ending of a pin.
const std::string kNoTexts = Byte(0) + Byte(0);

// Selector 0 and a second text.
std::string SecondText(const std::u16string& text) { return Byte(0) + Byte(static_cast<int>(text.size())) + Text16(text); }

class PushpinsTest : public test::ProgramTest {
protected:
    // Reads a file holding these bytes with the Open command.
    void openPushpins(const std::string& bytes, std::string_view name = "pins.psp") { openFile(writeFile(name, bytes)); }
};

TEST_F(PushpinsTest, PinFieldsBecomeAnEntry) {
    PoiEntry* old = AddEntry();  // left by an earlier file at the same position
    // Each value differs from the one expected after the open, so anything carried over from this
    // entry into the new one fails a check below.
    old->ident = "OLD";
    old->altitude = 7;
    old->symbol = 3;
    old->proximity = 1.0f;

    // Latitude and longitude keep their defaults. Flag 1 leaves the stored sign alone, so the
    // longitude stays negative.
    openPushpins(Header(1) + PinStart(u"Mill", {.id = 9, .flag = 1, .symbol = 44}) + SecondText(u"by the river"));
    ASSERT_EQ(PoiCount(), 1);
    const PoiEntry& pin = Poi(1);
    EXPECT_EQ(pin.latitude, static_cast<float>(0.9 * kDegreesPerRadian));
    EXPECT_EQ(pin.longitude, static_cast<float>(-0.002 * kDegreesPerRadian));
    EXPECT_EQ(pin.name.str(), "Mill");
    EXPECT_EQ(pin.comment.str(), "by the river");
    EXPECT_TRUE(pin.ident.isBlank());
    EXPECT_TRUE(pin.date.isBlank());
    EXPECT_TRUE(pin.time.isBlank());
    EXPECT_EQ(pin.altitude, -9999);
    EXPECT_EQ(pin.proximity, -1.0f);
    EXPECT_EQ(pin.symbol, -1);  // the file's symbol is not used
    EXPECT_TRUE(backend().messageBoxes.empty());
    EXPECT_FALSE(QuitRequested());
}

TEST_F(PushpinsTest, FlagTwoPutsThePinWestOfGreenwich) {
    // Flag 2 makes the longitude west whether the file stores it positive or
    // already negative; other flags take the stored sign as it is.
    struct Case {
        // The flag counts as a whole number, not as bits: 3 contains the bit of 2, yet its 0.1
        // radians stay east at about 5.73 degrees.
        int flag;
        double longitude;  // radians, as stored
        float expected;
    } cases[] = {
        {2, 0.1, static_cast<float>(-0.1 * kDegreesPerRadian)},
        {2, -0.1, static_cast<float>(-0.1 * kDegreesPerRadian)},
        {2, -1.5208, static_cast<float>(-1.5208 * kDegreesPerRadian)},
        {3, 0.1, static_cast<float>(0.1 * kDegreesPerRadian)},
        {0, -0.1, static_cast<float>(-0.1 * kDegreesPerRadian)},
        {1, 0.1, static_cast<float>(0.1 * kDegreesPerRadian)},
    };
    // The count comes from the table, so an added case is read too; a smaller count would make the
    // reader stop before it.
    std::string file = Header(static_cast<std::int32_t>(std::size(cases)));
    for (const Case& c : cases) file += PinStart(u"p", {.flag = c.flag, .longitude = c.longitude}) + kNoTexts;
    openPushpins(file);
    ASSERT_EQ(PoiCount(), static_cast<int>(std::size(cases)));
    for (int i = 1; i <= PoiCount(); ++i) {
        const Case& c = cases[i - 1];
        EXPECT_EQ(Poi(i).longitude, c.expected) << "flag " << c.flag << ", " << c.longitude << " radians";
        EXPECT_EQ(Poi(i).latitude, static_cast<float>(0.9 * kDegreesPerRadian));  // the flag leaves the latitude alone
    }
    // A literal checks the result without the factor used for the expected values: 0.1 radians are
    // 5.729578 degrees, negative because of flag 2.
    EXPECT_FLOAT_EQ(Poi(1).longitude, -5.729578f);
}

// A file shaped like a real one of pins in Tennessee: every pin flagged 2 with
// its longitude stored already negative, two texts per pin.
TEST_F(PushpinsTest, PinsWestOfGreenwichStayWest) {
    openFile(std::string(WMS_FIXTURES_FOLDER) + "/pushpins/tennessee.psp");
    struct Pin {
        const char* name;
        // The pin's two texts joined with nothing between them, hence "Town centreMain St".
        const char* comment;
        double latitude, longitude;  // degrees
    } pins[] = {
        {"Riverfront Park", "LandingCumberland River", 36.1627, -86.7745},
        {"Court Square", "Town centreMain St", 35.6145, -88.8139},
        {"Lookout Point", "ViewRidge road", 35.0102, -85.3442},
        {"Old Mill", "MuseumOpen daily", 35.9606, -83.9207},
        {"Cotton Row", "MarketFront St", 35.1421, -90.0528},
        {"Duck River Bridge", "CrossingRoute 31", 35.6151, -87.0353},
    };
    ASSERT_TRUE(readWholeWithoutBox(std::size(pins)));
    for (int i = 1; i <= PoiCount(); ++i) {
        const Pin& pin = pins[i - 1];
        EXPECT_EQ(Poi(i).name.str(), pin.name);
        EXPECT_EQ(Poi(i).comment.str(), pin.comment);
        // The file holds radians; 180/pi rounded to single precision moves the
        // degrees by about 1e-6.
        EXPECT_NEAR(Poi(i).latitude, pin.latitude, 1e-5) << pin.name;
        // Near 90 degrees a float moves in steps of about 7.6e-6, so rounding adds up to 3.8e-6.
        // Together with the factor's 1e-6 that stays below the tolerance of 1e-5.
        EXPECT_NEAR(Poi(i).longitude, pin.longitude, 1e-5) << pin.name;
    }
}

TEST_F(PushpinsTest, CharactersKeepTheirLowByte) {
    openPushpins(Header(1) + PinStart(u"A\u00E9\u0141\u20AC z") + kNoTexts);
    ASSERT_EQ(PoiCount(), 1);
    // U+0141 becomes 41, a plain "A", and U+20AC becomes AC; the high bytes are dropped without a
    // report. The A is written \x41 because a letter A straight after \xE9 would be taken as
    // another hex digit of that escape.
    EXPECT_EQ(Poi(1).name.str(), "A\xE9\x41\xAC z");
}

struct SelectorCase {
    // Also becomes the test's name, so it must be unique in the suite and hold only characters
    // GoogleTest accepts in names.
    const char* what;
    std::string ending;  // from the selector to the end of the pin
    std::string comment;
};
// GoogleTest finds this overload through the type's namespace and prints the short label instead
// of the raw bytes of the struct.
void PrintTo(const SelectorCase& c, std::ostream* out) { *out << c.what; }

class PushpinsSelectorTest : public PushpinsTest, public ::testing::WithParamInterface<SelectorCase> {};

// Selector 0 is followed by a length byte and that many characters. A positive selector is itself
// the length of the second text, after which come a length byte and a third text. A negative
// selector is followed by one byte to skip and no text.
TEST_P(PushpinsSelectorTest, SelectorDecidesTheFurtherTexts) {
    // The pin before has a comment of its own; the pin after shows that exactly
    // the pin's bytes were consumed.
    openPushpins(Header(3) + PinStart(u"before") + SecondText(u"earlier comment") + PinStart(u"pin") +
                 GetParam().ending + PinStart(u"after") + SecondText(u"last"));
    ASSERT_EQ(PoiCount(), 3);
    EXPECT_EQ(Poi(1).comment.str(), "earlier comment");
    EXPECT_EQ(Poi(2).name.str(), "pin");
    // Where the expected comment is empty, this also shows that "earlier comment" did not stay
    // behind from the pin before.
    EXPECT_EQ(Poi(2).comment.str(), GetParam().comment);
    EXPECT_EQ(Poi(3).name.str(), "after");
    EXPECT_EQ(Poi(3).comment.str(), "last");
    EXPECT_TRUE(backend().messageBoxes.empty());
}

// Length bytes are signed: 0xF0 is -16 and 0xFB is -5, and neither reads any text. The longest
// text is thus 127 characters, so only a joined pair can pass the limit of 128: 127 s and 127 t
// leave all the s and a single t.
INSTANTIATE_TEST_SUITE_P(
    Pushpins, PushpinsSelectorTest,
    ::testing::Values(
        SelectorCase{"ZeroThenSecondText", Byte(0) + Byte(3) + Text16(u"abc"), "abc"},
        SelectorCase{"ZeroThenNoText", Byte(0) + Byte(0), ""},
        SelectorCase{"ZeroThenNegativeLength", Byte(0) + Byte(0xF0), ""},
        SelectorCase{"SecondTextThenNoThird", Byte(2) + Text16(u"xy") + Byte(0), "xy"},
        SelectorCase{"SecondAndThirdTextJoined", Byte(2) + Text16(u"xy") + Byte(3) + Text16(u"123"), "xy123"},
        SelectorCase{"SecondTextThenNegativeLength", Byte(2) + Text16(u"xy") + Byte(0xFB), "xy"},
        SelectorCase{"NegativeSkipsOneByte", Byte(0xFF) + "Z", ""},
        SelectorCase{"MostNegativeSkipsOneByte", Byte(0x80) + "Z", ""},
        SelectorCase{"LongTextsCutAt128", Byte(127) + Text16(std::u16string(127, u's')) + Byte(127) +
                                              Text16(std::u16string(127, u't')),
                     std::string(127, 's') + "t"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(PushpinsTest, NameLengthOfZeroOrNegativeReadsNoName) {
    // A name length byte of 128 to 255 is negative: no name bytes follow it.
    const std::string negative =
        Int32Bytes(2) + Byte(0) + DoubleBytes(0.5) + DoubleBytes(0.5) + Int32Bytes(0) + Int32Bytes(0) + Byte(0xC8);
    // The pins stand back to back, so a wrong number of bytes taken for one name would garble the
    // pins after it. 127 is the longest name the length byte can express.
    openPushpins(Header(4) + PinStart(u"") + SecondText(u"no name") + negative + SecondText(u"negative") +
                 PinStart(std::u16string(127, u'n')) + kNoTexts + PinStart(u"last") + kNoTexts);
    ASSERT_EQ(PoiCount(), 4);
    EXPECT_TRUE(Poi(1).name.isBlank());
    EXPECT_EQ(Poi(1).comment.str(), "no name");
    EXPECT_TRUE(Poi(2).name.isBlank());
    EXPECT_EQ(Poi(2).comment.str(), "negative");
    EXPECT_EQ(Poi(3).name.str(), std::string(127, 'n'));
    EXPECT_EQ(Poi(4).name.str(), "last");
}

TEST_F(PushpinsTest, PinCountLimitsTheReadingAndAFileMayHoldFewer) {
    const std::string pins = PinStart(u"one") + kNoTexts + PinStart(u"two") + kNoTexts;
    struct Case {
        std::int32_t count;
        int read;
    };
    // The count is an upper limit. With 1000 the file ends exactly between two pins, which is no
    // error; with 1 the second pin is left unread without a report; zero and negative counts read
    // nothing.
    for (const Case c : {Case{1000, 2}, Case{2, 2}, Case{1, 1}, Case{0, 0}, Case{-5, 0}}) {
        SCOPED_TRACE(c.count);
        openPushpins(Header(c.count) + pins);
        EXPECT_EQ(PoiCount(), c.read);
    }
    EXPECT_TRUE(backend().messageBoxes.empty());
    EXPECT_FALSE(QuitRequested());
}

TEST_F(PushpinsTest, EmptyFileHoldsNoPins) {
    // No bytes at all is accepted as an empty table, unlike a header that has begun and breaks
    // off, which the cut cases below expect to be reported.
    openPushpins("");
    EXPECT_EQ(PoiCount(), 0);
    EXPECT_TRUE(backend().messageBoxes.empty());
}

struct CutCase {
    const char* what;
    std::string bytes;
    // Holds the article too, "the header" or "a pin", because the report uses it both with and
    // without.
    std::string part;     // what the report names
    std::uint64_t start;  // where that part starts
};
void PrintTo(const CutCase& c, std::ostream* out) { *out << c.what; }

class PushpinsCutTest : public PushpinsTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(PushpinsCutTest, FileEndingInsideAPinIsReportedOnceAndThePinLeftOut) {
    const CutCase& c = GetParam();
    const std::string path = writeFile("cut.psp", c.bytes);
    openFile(path);
    // Pins completed before the cut stay in the table. The pin cases have one such pin, while a
    // cut header leaves none.
    ASSERT_EQ(PoiCount(), c.part == "a pin" ? 1 : 0);
    if (PoiCount() == 1) {
        EXPECT_EQ(Poi(1).name.str(), "good");
    }
    // Exactly one box may appear, and this must hold before its text is read by index below.
    ASSERT_EQ(backend().messageTitles(), std::vector<std::string>{"Data Error"});
    // Drops the article: "a pin" gives "pin" for the sentence that starts with "The".
    const std::string partWord = c.part.substr(c.part.find(' ') + 1);
    // The cut offset equals the file's length. For a cut after two bytes of the pin id, the pin
    // starts at 72 and is cut short at 74.
    EXPECT_EQ(backend().messageBoxes[0].text, "File ends inside " + c.part + ":\r" + path + "\rThe " + partWord +
                                                  " starting at byte offset " + std::to_string(c.start) +
                                                  " is cut short at byte offset " + std::to_string(c.bytes.size()) +
                                                  " and is left out.");
    EXPECT_TRUE(QuitRequested());
}

// The header promises five pins so that the reader goes on after the good one; with a count of 1
// it would stop there and never meet the cut. The definition must stay below kNoTexts, since these
// strings are built in order of definition.
const std::string kGoodPin = Header(5) + PinStart(u"good") + kNoTexts;
// Its 48 bytes: fixed fields up to 28, name length 29, name 30 to 35, selector 36, second text 37
// to 40, third length 41, third text 42 to 47. The substr lengths below depend on this layout, so
// a change here moves the cuts.
const std::string kCutPin = PinStart(u"cut") + Byte(2) + Text16(u"xy") + Byte(3) + Text16(u"123");

// A cut at 33 falls inside the name's second character, one at 39 between the two characters of
// "xy". The last case ends where the byte to skip after a negative selector should be.
INSTANTIATE_TEST_SUITE_P(
    Pushpins, PushpinsCutTest,
    ::testing::Values(CutCase{"InsideTheHeader", Header(1).substr(0, 20), "the header", 0},
                      CutCase{"InsideThePinId", kGoodPin + kCutPin.substr(0, 2), "a pin", kGoodPin.size()},
                      CutCase{"InsideTheCoordinates", kGoodPin + kCutPin.substr(0, 10), "a pin", kGoodPin.size()},
                      CutCase{"InsideTheName", kGoodPin + kCutPin.substr(0, 33), "a pin", kGoodPin.size()},
                      CutCase{"BeforeTheSelector", kGoodPin + kCutPin.substr(0, 36), "a pin", kGoodPin.size()},
                      CutCase{"InsideTheSecondText", kGoodPin + kCutPin.substr(0, 39), "a pin", kGoodPin.size()},
                      CutCase{"BeforeTheThirdLength", kGoodPin + kCutPin.substr(0, 41), "a pin", kGoodPin.size()},
                      CutCase{"InsideTheThirdText", kGoodPin + kCutPin.substr(0, kCutPin.size() - 1), "a pin",
                              kGoodPin.size()},
                      CutCase{"AfterANegativeSelector", kGoodPin + PinStart(u"cut") + Byte(0xFF), "a pin",
                              kGoodPin.size()}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(PushpinsTest, TraceLinesDescribeEachPin) {
    // Dividing by the factor makes the degrees come out as round numbers in the trace. The second
    // pin keeps the default fields.
    SetInputFileName(writeFile("trace.psp", Header(2) +
                                               PinStart(u"Mill", {.id = 7, .flag = 2, .latitude = 51.5 / kDegreesPerRadian,
                                                                  .longitude = 0.12 / kDegreesPerRadian, .layout = 3,
                                                                  .symbol = 9}) +
                                               Byte(2) + Text16(u"xy") + Byte(1) + Text16(u"z") + PinStart(u"Inn") +
                                               Byte(0) + Byte(2) + Text16(u"ab")));
    const std::string trace = traceWrittenBy([] { RunReader(ReadPushpins); });
    EXPECT_EQ(PoiCount(), 2);
    // The longitude is traced after the flag is applied, so 0.12 with flag 2 shows as -0.120000.
    // The number before nuc tells which length was read: 1 the selector, 2 the length after
    // selector 0, 3 that of a third text. The third text itself, "z", gets no line.
    EXPECT_EQ(trace, " " + pathIn("") +
                     "\r\n"
                     " npins=2  pin_id=7  j=1\r\n"
                     " flag=2 coords=   51.500000   -0.120000\r\n"
                     " layout=3  symbol=9 # chars=4\r\n"
                     " Mill\r\n"
                     " 1:nuc=2\r\n"
                     " xy\r\n"
                     " 3:nuc=1\r\n"
                     " npins=2  pin_id=1  j=2\r\n"
                     " flag=0 coords=   51.566202   -0.114592\r\n"
                     " layout=0  symbol=5 # chars=3\r\n"
                     " Inn\r\n"
                     " 1:nuc=0\r\n"
                     " 2:nuc=2\r\n"
                     " ab\r\n");
}

}  // namespace
}  // namespace wms
