// The .gpi codec: files built here by the layout, random POI lists through the
// encoder and back, malformed files, bitmaps, and GPSBabel as a peer that reads
// our files and writes files for us to read.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "formats/gpi_codec.hpp"
#include "tests/formats/binary_bytes.hpp"
#include "tests/test_support.hpp"

namespace wms {
namespace {

using gpi::Poi;
using test::Byte;
using test::Int32Bytes;

// ---------------------------------------------------------------- building files by the layout

std::string U16(unsigned value) { return Byte(static_cast<int>(value)) + Byte(static_cast<int>(value >> 8)); }
// The sign is only a detour: the cast to a signed number keeps all 32 bits, so values of 2^31 and
// above come out as the same four bytes.
std::string U32(std::uint32_t value) { return Int32Bytes(static_cast<std::int32_t>(value)); }

// Degrees in the file's units, 2^31 to 180 degrees.
std::int32_t Units(double degrees) { return static_cast<std::int32_t>(std::lround(degrees * (2147483648.0 / 180.0))); }
// One step of the file's position numbers, about 8.4e-8 degrees. It is the tolerance wherever a
// decoded position is compared with the one that went in.
constexpr double kUnit = 180.0 / 2147483648.0;

// A record: without sub-records an 8-byte header, with them a 12-byte one that
// also gives the main part's size.
std::string Rec(unsigned type, const std::string& main, const std::string& sub = {}, bool hasSubRecords = false) {
    // The size field counts what follows the header, so a main part of 20 bytes gives 20 here and
    // a record of 28 bytes in all.
    if (sub.empty() && !hasSubRecords) return U16(type) + U16(0) + U32(static_cast<std::uint32_t>(main.size())) + main;
    // Flag 8 marks the long header. The first size covers main part and sub-records together but
    // not the second size field itself, so the next record starts 12 plus that size further on.
    // Passing hasSubRecords forces this form even when there are no sub-records, as groups,
    // addresses and contacts need.
    return U16(type) + U16(8) + U32(static_cast<std::uint32_t>(main.size() + sub.size())) +
           U32(static_cast<std::uint32_t>(main.size())) + main + sub;
}
// The length is in bytes, not characters, and no zero byte ends the text.
std::string ShortText(const std::string& text) { return U16(static_cast<unsigned>(text.size())) + text; }
// The leading size counts the language code, the short text's length field and the text: 2 + 2 +
// text. "Mine" gives a size of 8 and takes 12 bytes in all, a sum that the offsets in the tests
// below rely on.
std::string Translated(const std::string& text, const std::string& language = "EN") {
    return U32(static_cast<std::uint32_t>(4 + text.size())) + language + ShortText(text);
}

// The length must be given, because the literal holds zero bytes and would otherwise end after the
// two FF bytes. The result is a record header of type 0xFFFF with no flags and size 0.
const std::string kEnd("\xFF\xFF\0\0\0\0\0\0", 8);
constexpr std::int64_t kGarminEpoch = 631065600;  // 1989-12-31 00:00 UTC in Unix time

// With the default name the main part is 8 + 4 + 2 + 6 = 20 bytes and the record 28. The size does
// not depend on the creation time, so FileHeader().size() serves as an offset for other times too.
std::string FileHeader(std::uint32_t created = 1000, const std::string& name = "Mine") {
    return Rec(0, "GRMREC00" + U32(created) + std::string(2, '\0') + ShortText(name));
}
// The main part is 12 bytes with the code page at its byte 8, which puts the code page 16 bytes
// after the start of the record. The malformed-file test counts on that position.
std::string PoiHeader(unsigned codePage = 1252) { return Rec(1, std::string("POI\0\0\0", 6) + "00" + U16(codePage) + U16(0)); }

// Eleven bytes stand before the name: two positions of 4, a 16-bit field of 2 and the alert byte.
// Tests that damage the name's size field reach it at 8 + 11 from the start of a record with a
// short header.
std::string PoiMain(double latitude, double longitude, const std::string& name, bool alert = false) {
    return Int32Bytes(Units(latitude)) + Int32Bytes(Units(longitude)) + U16(1) + Byte(alert ? 1 : 0) + Translated(name);
}
// The corners go in the order north, east, south, west, and the main part is 23 bytes long.
// WalkArea reads the bounds back in the same order.
std::string AreaMain(double north, double east, double south, double west, bool alert = false) {
    return Int32Bytes(Units(north)) + Int32Bytes(Units(east)) + Int32Bytes(Units(south)) + Int32Bytes(Units(west)) +
           U32(0) + U16(1) + Byte(alert ? 1 : 0);
}
// Areas belong to the group's main part, right after its name, while category and bitmap records
// are its sub-records. The long header is forced so that a group without sub-records still states
// where its main part ends.
std::string Group(const std::string& name, const std::string& area, const std::string& sub = {}) {
    return Rec(9, Translated(name) + area, sub, true);
}
// A whole file around the records of one group.
std::string File(const std::string& group, unsigned codePage = 1252) { return FileHeader() + PoiHeader(codePage) + group + kEnd; }
// A file of one group whose one area holds these POI records.
std::string FileOfPois(const std::string& pois, const std::string& groupSub = {}) {
    return File(Group("Mine", Rec(8, AreaMain(60, 10, -60, -10), pois, true), groupSub));
}

// These values match the defaults of FileHeader: 1000 seconds after the epoch, and "Mine", which
// the encoder uses as file name, as group name and as the category of POIs that have none. Fixing
// the time makes the encoder's output the same bytes on every run.
gpi::EncodeOptions Options() {
    gpi::EncodeOptions options;
    options.defaultCategory = "Mine";
    options.creationTime = kGarminEpoch + 1000;
    return options;
}

Poi At(double latitude, double longitude, std::string name) {
    Poi poi;
    poi.latitude = latitude;
    poi.longitude = longitude;
    poi.name = std::move(name);
    return poi;
}

// The check does not stop the test, so the result is returned even after a failure. The error is
// dereferenced only when the check fails, since gtest evaluates the streamed text only then; on
// success there is no error to read.
gpi::Encoded EncodeOk(const std::vector<Poi>& pois, const gpi::EncodeOptions& options = Options()) {
    gpi::Encoded encoded = gpi::Encode(pois, options);
    EXPECT_FALSE(encoded.error) << *encoded.error;
    return encoded;
}

// As in EncodeOk, a failure is reported and the result still returned, so callers that index into
// the POIs check the count first or use at().
gpi::Decoded DecodeOk(std::string_view bytes) {
    gpi::Decoded decoded = gpi::Decode(bytes);
    EXPECT_FALSE(decoded.error) << decoded.error->message;
    return decoded;
}

// A small bitmap: 2 by 1 pixels, magenta and red, as the file holds it.
gpi::Bitmap TwoPixels() {
    // A row is padded to 4 bytes, so the two palette indexes 0 and 1 are followed by two zero
    // bytes. The string needs its length because it starts with a zero byte. Colours have red in
    // the lowest byte, so 0x0000FF is red.
    gpi::Bitmap bitmap{2, 1, 8, std::string("\0\1\0\0", 4), {0xFF00FF, 0x0000FF}};
    // The file holds 256 palette entries whatever the number of colours used, and a bitmap
    // compared with a decoded or converted one must have them too.
    bitmap.palette.resize(256, 0);
    return bitmap;
}

// ---------------------------------------------------------------- the layout

// Every record type the encoder writes, checked byte by byte against the layout.
TEST(GpiLayout, EveryRecordOfASmallFileIsAsTheLayoutStates) {
    // The name is UTF-8 here, as in every Poi, and the expected record further down has the single
    // byte E9, so the conversion to the code page is checked along with the layout.
    Poi poi = At(51.5, -0.125, "Caf\xC3\xA9");
    poi.comment = "Open late";
    poi.description = "By the bridge";
    poi.category = "Food";
    poi.proximity = 300;
    poi.speed = 13.89;
    poi.address.city = "London";
    poi.address.postalCode = "SW1";
    poi.contact.phone = "123";
    poi.contact.web = "x.org";
    gpi::EncodeOptions options = Options();
    options.categoryBitmaps.push_back({"Food", TwoPixels()});

    // Proximity is in whole metres and speed in hundredths of a metre per second: 13.89 becomes
    // 1389. The string with zero bytes needs its explicit length of 4.
    const std::string alert = Rec(3, U16(300) + U16(1389) + std::string("\x00\x01\x10\x00", 4) + "\x01\x01\x05\x10");
    // The mask tells which texts follow, in order of its bits: 0x1 for the city and 0x8 for the
    // postal code. Fields that are empty leave no trace but a clear bit. The city carries a
    // language, the postal code is a plain short text.
    const std::string address = Rec(11, U16(0x1 | 0x8), Translated("London") + ShortText("SW1"), true);
    // Same scheme as the address, with 0x1 for the phone and 0x10 for the web address, but here
    // both are short texts without a language.
    const std::string contact = Rec(12, U16(0x1 | 0x10), ShortText("123") + ShortText("x.org"), true);
    // The order of these sub-records is part of what is checked. It does not follow the type
    // numbers: icon index, category index, alert, comment, description, address, contact.
    const std::string fields = Rec(4, U16(0)) + Rec(6, U16(0)) + alert + Rec(10, Translated("Open late")) +
                               Rec(14, Byte(1) + Translated("By the bridge")) + address + contact;
    // The alert byte in the main part is set because the POI has a proximity and a speed, and the
    // area around it repeats the flag.
    const std::string poiRecord = Rec(2, PoiMain(51.5, -0.125, "Caf\xE9", true), fields);
    // An area is as tight as its POIs allow, so with a single POI north equals south and east
    // equals west.
    const std::string area = Rec(8, AreaMain(51.5, -0.125, 51.5, -0.125, true), poiRecord);
    // The fields start with the bitmap's index, then height 1, width 2, 4 bytes per row and 8 bits
    // per pixel. The two offsets count from the start of the record with its header: 8 + 36 bytes
    // of fields give 44 for the pixels, and 4 bytes of pixels later the palette is at 48.
    std::string bitmap = U16(0) + U16(1) + U16(2) + U16(4) + U16(8) + U16(0) + U32(4) + U32(44) + U32(256) +
                         U32(0xFF00FF) + U32(1) + U32(48) + std::string("\0\1\0\0", 4) + U32(0xFF00FF) + U32(0xFF);
    // Two palette entries are written out above; the other 254 are zero, at 4 bytes each.
    bitmap += std::string(254 * 4, '\0');
    const std::string categories = Rec(7, U16(0) + Translated("Food"));
    // Category records come before bitmap records among the sub-records of the group.
    const std::string expected = File(Group("Mine", area, categories + Rec(5, bitmap)));

    EXPECT_EQ(EncodeOk({poi}, options).bytes, expected);
}

TEST(GpiLayout, CreationTimeCountsFromTheLastDayOf1989AndTheCodePageIsNamed) {
    gpi::EncodeOptions options = Options();
    options.creationTime = kGarminEpoch + 123456;
    // The name is in lower case here and in upper case in the round trips: both spellings must
    // lead to code page 65001.
    options.codePage = "utf-8";
    const gpi::Encoded encoded = EncodeOk({At(1, 2, "x")}, options);
    EXPECT_EQ(encoded.bytes.substr(0, FileHeader().size()), FileHeader(123456));
    EXPECT_EQ(encoded.bytes.substr(FileHeader().size(), PoiHeader().size()), PoiHeader(65001));
    const gpi::Decoded decoded = DecodeOk(encoded.bytes);
    // The decoder gives the file's own count of seconds since the end of 1989, while the encoder's
    // option is in Unix time. A caller has to add kGarminEpoch to get from one to the other.
    EXPECT_EQ(decoded.createdAt, 123456u);
    EXPECT_EQ(decoded.codePage, 65001);
    EXPECT_EQ(decoded.fileName, "Mine");
}

// ---------------------------------------------------------------- round trips

// A random text from the characters given, up to 40 of them.
std::string RandomText(std::mt19937& rng, const std::vector<std::string>& alphabet) {
    // The length counts entries of the alphabet, not bytes: an entry may be a character of several
    // bytes, or two characters such as "@5". Whole entries are added, so the text is valid UTF-8.
    // A length of 0 is possible, so a field chosen to have text can still be empty.
    std::string text;
    const int length = std::uniform_int_distribution<int>(0, 40)(rng);
    for (int i = 0; i < length; ++i) text += alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(rng)];
    return text;
}

Poi RandomPoi(std::mt19937& rng, const std::vector<std::string>& alphabet) {
    // Each value drawn moves the generator on, so adding, removing or reordering draws in this
    // function changes the list that every seed stands for.
    std::uniform_real_distribution<double> latitude(-90.0, 90.0), longitude(-180.0, 180.0);
    std::uniform_int_distribution<int> percent(0, 99);
    // The number given is the chance in percent that a field gets a text at all, since percent
    // runs from 0 to 99. Otherwise the field stays empty and the encoder has to leave its record
    // or mask bit out.
    const auto text = [&](int percentSet) { return percent(rng) < percentSet ? RandomText(rng, alphabet) : std::string(); };
    Poi poi;
    // The edges of the world now and then, and repeated positions.
    poi.latitude = percent(rng) < 5 ? (percent(rng) < 50 ? 90.0 : -90.0) : percent(rng) < 10 ? 51.5 : latitude(rng);
    // At 180 degrees the position would be 2^31 units, one more than a signed 32-bit number holds.
    // The comparison allows one unit, so an encoder that stops at the largest number passes and
    // one that wraps round to -180 fails.
    poi.longitude = percent(rng) < 5 ? (percent(rng) < 50 ? 180.0 : -180.0) : percent(rng) < 10 ? -0.1 : longitude(rng);
    poi.name = text(95);
    poi.comment = text(60);
    poi.description = text(20);
    const std::vector<std::string> categories = {"", "Fuel", "Cameras", "Caf\xC3\xA9"};
    poi.category = categories[std::uniform_int_distribution<std::size_t>(0, categories.size() - 1)(rng)];
    // Whole metres and, below, whole hundredths of a metre per second fit the file's 16-bit fields
    // exactly. Nothing has to be rounded or limited, which is why the round trip can demand an
    // empty list of changes.
    if (percent(rng) < 40) poi.proximity = std::uniform_int_distribution<int>(1, 65535)(rng);
    if (percent(rng) < 30) poi.speed = std::uniform_int_distribution<int>(1, 65535)(rng) / 100.0;
    if (percent(rng) < 20) poi.address = {text(80), text(80), text(50), text(80), text(80), text(50)};
    if (percent(rng) < 20) poi.contact = {text(80), text(50), text(30), text(50), text(50)};
    return poi;
}

// Everything of a POI but its position, for sorting lists the area tree reorders.
std::string Key(const Poi& p) {
    // The separator keeps neighbouring fields apart: without it, name "ab" with comment "c" and
    // name "a" with comment "bc" would have the same key.
    std::string key = p.name + '\x1F' + p.comment + '\x1F' + p.description + '\x1F' + p.category + '\x1F';
    // A missing value becomes -1, which no random POI has, so missing and present values give
    // different keys.
    key += std::to_string(p.proximity.value_or(-1)) + '\x1F' + std::to_string(p.speed.value_or(-1)) + '\x1F';
    for (const std::string* s : {&p.address.city, &p.address.country, &p.address.state, &p.address.postalCode,
                                 &p.address.street, &p.address.houseNumber, &p.contact.phone, &p.contact.phone2,
                                 &p.contact.fax, &p.contact.email, &p.contact.web}) {
        key += *s + '\x1F';
    }
    // The position comes last and is rounded to a millionth of a degree, about 12 units of the
    // file. The small shift from coding therefore seldom changes the key, and it matters for the
    // order only when all other fields are equal.
    return key + std::to_string(std::lround(p.latitude * 1e6)) + ',' + std::to_string(std::lround(p.longitude * 1e6));
}

// Encoded and decoded lists are both brought into this order, so the same POIs end up at the same
// index whatever areas they passed through.
std::vector<Poi> SortedByKey(std::vector<Poi> pois) {
    std::stable_sort(pois.begin(), pois.end(), [](const Poi& a, const Poi& b) { return Key(a) < Key(b); });
    return pois;
}

// The POIs as the decoder should give them back: the default category filled in.
std::vector<Poi> AsWritten(std::vector<Poi> pois, const std::string& defaultCategory) {
    for (Poi& poi : pois) {
        // The encoder stores a category for each POI, so an empty one cannot come back empty.
        if (poi.category.empty()) poi.category = defaultCategory;
    }
    return pois;
}

// Compares decoded POIs with the ones encoded: positions within one unit of the
// file, everything else exactly.
void ExpectSamePois(std::vector<Poi> decoded, std::vector<Poi> expected, bool sameOrder) {
    // The loop below indexes both lists, so a different count has to end the comparison here. The
    // assertion leaves only this helper, not the test that called it; callers look at HasFailure()
    // when they need to stop.
    ASSERT_EQ(decoded.size(), expected.size());
    if (!sameOrder) {
        decoded = SortedByKey(std::move(decoded));
        expected = SortedByKey(std::move(expected));
    }
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        EXPECT_NEAR(decoded[i].latitude, expected[i].latitude, kUnit) << i;
        EXPECT_NEAR(decoded[i].longitude, expected[i].longitude, kUnit) << i;
        // Once the positions have been checked with their tolerance they are made equal, so that
        // the comparison of whole POIs below is about all other fields.
        decoded[i].latitude = expected[i].latitude;
        decoded[i].longitude = expected[i].longitude;
        // The decoder sets the index of an icon in the file. The POIs that went in have no such
        // index, so it is dropped before comparing.
        decoded[i].bitmap.reset();
        EXPECT_EQ(decoded[i], expected[i]) << i << ": " << Key(decoded[i]) << "\nexpected " << Key(expected[i]);
        // One wrong POI usually means that those after it are wrong as well, so the first failure
        // ends the comparison and keeps the output readable.
        if (testing::Test::HasFailure()) return;
    }
}

// The alphabet is in UTF-8 but may hold only characters that the code page has. Any other would be
// replaced and reported, and the test expects no changes.
struct RoundTripCase {
    std::string codePage;
    std::vector<std::string> alphabet;
};

class GpiRoundTrip : public testing::TestWithParam<RoundTripCase> {};

// Lists of every size around the area splits, in UTF-8 and in a Windows code
// page, come back as they went in; a list that fits one area keeps its order.
TEST_P(GpiRoundTrip, RandomPoiListsComeBackAsTheyWentIn) {
    // Alerts are not switched on, so names that happen to end in "@5" must come back without a
    // speed taken from them.
    gpi::EncodeOptions options = Options();
    options.codePage = GetParam().codePage;
    // The first nine seeds take these sizes in turn, from the empty list to one that needs many
    // areas; the remaining 31 draw a size from 0 to 300.
    const std::vector<std::size_t> sizes = {0, 1, 2, 127, 128, 129, 256, 257, 1000};
    for (int seed = 0; seed < 40; ++seed) {
        // A generator per seed makes each list independent of the ones before it, so a failing
        // seed named in the trace can be run by itself.
        std::mt19937 rng(static_cast<std::uint32_t>(seed));
        const std::size_t count = static_cast<std::size_t>(seed) < sizes.size()
                                      ? sizes[static_cast<std::size_t>(seed)]
                                      : std::uniform_int_distribution<std::size_t>(0, 300)(rng);
        std::vector<Poi> pois;
        for (std::size_t i = 0; i < count; ++i) pois.push_back(RandomPoi(rng, GetParam().alphabet));
        SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(count) + " POIs");

        const gpi::Encoded encoded = EncodeOk(pois, options);
        // Reading front() of an empty list would be an error, but gtest evaluates the message only
        // if the check fails, and then there is at least one change.
        EXPECT_TRUE(encoded.changes.empty()) << encoded.changes.front();
        const gpi::Decoded decoded = DecodeOk(encoded.bytes);
        EXPECT_TRUE(decoded.changes.empty()) << decoded.changes.front();
        // Up to kPoisPerArea the order must hold as well; above that the split into areas
        // rearranges the POIs and the lists are sorted before comparing.
        ExpectSamePois(decoded.pois, AsWritten(pois, "Mine"), count <= gpi::kPoisPerArea);
        // What was read back is written again as the same bytes (the category
        // records follow the POIs' order, which a split area changes).
        if (count <= gpi::kPoisPerArea) {
            // The options are the same, creation time included, so any difference must come from
            // something lost or altered in the decoded POIs.
            EXPECT_EQ(gpi::Encode(decoded.pois, options).bytes, encoded.bytes);
        }
        if (HasFailure()) return;
    }
}

// Each alphabet suits its page: é, ß and the euro sign for 1252, Ł, ź and č for 1250, and for
// UTF-8 characters of one to four bytes. The quote, line break and tab check that no text is
// treated as markup or trimmed.
INSTANTIATE_TEST_SUITE_P(
    CodePages, GpiRoundTrip,
    testing::Values(RoundTripCase{"UTF-8", {"a", "Z", " ", "@5", "\xC3\xA9", "\xC5\x81", "\xE6\x97\xA5", "\xF0\x9F\x9A\x97", "\"", "\n"}},
                    RoundTripCase{"WINDOWS-1252", {"a", "Z", " ", "@5", "\xC3\xA9", "\xC3\x9F", "\xE2\x82\xAC", "\t"}},
                    RoundTripCase{"CP1250", {"a", "q", "\xC5\x81", "\xC5\xBA", "\xC4\x8D", "1"}}),
    [](const testing::TestParamInfo<RoundTripCase>& info) {
        // A gtest parameter name may not contain a hyphen, so "UTF-8" becomes "UTF8". Two cases
        // whose names differ only in hyphens would collide.
        std::string name = info.param.codePage;
        name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
        return name;
    });

// A record walker of the test's own, for the area tree.
struct Walked {
    // Counts areas of both kinds, those that hold POIs and those that hold further areas.
    int areas = 0;
    // The most POIs standing directly in one area; POIs of inner areas do not count for the outer
    // one.
    std::size_t largestLeaf = 0;
    // Starts true and cannot become true again once a POI has been found outside its bounds.
    bool boundsHold = true;
};

// Walks the area at `at` and returns the positions (in units) of the POIs under it.
std::vector<std::pair<std::int32_t, std::int32_t>> WalkArea(const std::string& bytes, std::size_t at, Walked& walked) {
    // The walk reads records with the long header only. That suits the encoder's areas and POIs:
    // areas have sub-records in them, and each POI has at least its category index.
    const std::size_t size = static_cast<std::uint32_t>(test::Int32At(bytes, at + 4));
    const std::size_t mainSize = static_cast<std::uint32_t>(test::Int32At(bytes, at + 8));
    // The size counts from the end of the 12-byte header, so the sub-records run from main +
    // mainSize up to this end.
    const std::size_t main = at + 12, end = main + size;
    const std::int32_t north = test::Int32At(bytes, main), east = test::Int32At(bytes, main + 4);
    const std::int32_t south = test::Int32At(bytes, main + 8), west = test::Int32At(bytes, main + 12);
    ++walked.areas;
    std::vector<std::pair<std::int32_t, std::int32_t>> positions;
    std::size_t leafPois = 0;
    for (std::size_t sub = main + mainSize; sub < end;) {
        const unsigned type = static_cast<unsigned char>(bytes[sub]) | static_cast<unsigned char>(bytes[sub + 1]) << 8;
        const std::size_t subSize = static_cast<std::uint32_t>(test::Int32At(bytes, sub + 4));
        if (type == 8) {
            // The inner positions are added to those of the outer area, so a POI three levels down
            // is checked against the bounds of all three areas and not just the innermost.
            const auto inner = WalkArea(bytes, sub, walked);
            positions.insert(positions.end(), inner.begin(), inner.end());
        } else if (type == 2) {
            // Latitude and longitude are the first two numbers of a POI's main part, right behind
            // its 12-byte header.
            positions.emplace_back(test::Int32At(bytes, sub + 12), test::Int32At(bytes, sub + 16));
            ++leafPois;
        }
        sub += 12 + subSize;
    }
    walked.largestLeaf = std::max(walked.largestLeaf, leafPois);
    for (const auto& [latitude, longitude] : positions) {
        // The comparison is in whole file units and includes the edges, because a tight area has
        // POIs lying exactly on its bounds. No tolerance is needed.
        walked.boundsHold = walked.boundsHold && latitude <= north && latitude >= south && longitude <= east && longitude >= west;
    }
    return positions;
}

TEST(GpiAreas, LargeListsSplitIntoAreasWhoseBoundsHoldTheirPois) {
    // A fixed seed keeps the list, and with it the area tree, the same on every run.
    std::mt19937 rng(7);
    std::vector<Poi> pois;
    for (int i = 0; i < 3000; ++i) pois.push_back(RandomPoi(rng, {"a", "b"}));
    // Many POIs on one spot still split: the split never waits for distinct positions.
    for (int i = 0; i < 400; ++i) pois.push_back(At(10, 10, "same"));
    const std::string bytes = EncodeOk(pois).bytes;
    // The one area of the group follows the file and POI headers, the group's
    // header and name.
    const std::size_t area = FileHeader().size() + PoiHeader().size() + 12 + Translated("Mine").size();
    Walked walked;
    // Comparing the count of positions with the count of POIs shows that no POI was lost or
    // written twice in the splits.
    EXPECT_EQ(WalkArea(bytes, area, walked).size(), pois.size());
    EXPECT_TRUE(walked.boundsHold);
    EXPECT_LE(walked.largestLeaf, gpi::kPoisPerArea);
    // Leaves of at most kPoisPerArea POIs number at least the quotient, and the areas above them
    // come on top, so the total must be greater.
    EXPECT_GT(walked.areas, static_cast<int>(pois.size() / gpi::kPoisPerArea));
}

// ---------------------------------------------------------------- categories, alerts, limits

TEST(GpiEncoding, CategoriesGetRecordsInFirstSeenOrderAndIconsTheirOwnOrTheDefault) {
    // The second POI keeps its empty category and so falls under "Mine". First seen are then Zoo,
    // Mine and Art, with indexes 0, 1 and 2, and the second "Zoo" adds no record.
    std::vector<Poi> pois = {At(1, 1, "a"), At(2, 2, "b"), At(3, 3, "c"), At(4, 4, "d")};
    pois[0].category = "Zoo";
    pois[2].category = "Art";
    pois[3].category = "Zoo";
    gpi::EncodeOptions options = Options();
    gpi::Bitmap other = TwoPixels();
    // One changed pixel is enough to make a bitmap differ from the default and get a record of its
    // own.
    other.pixels[0] = '\1';
    options.defaultBitmap = TwoPixels();
    options.categoryBitmaps = {{"Art", other}, {"Mine", TwoPixels()}};  // same icon as the default: one record
    const std::string bytes = EncodeOk(pois, options).bytes;

    // Searching for the three records as one string checks their order, their indexes and that
    // nothing stands between them.
    EXPECT_NE(bytes.find(Rec(7, U16(0) + Translated("Zoo")) + Rec(7, U16(1) + Translated("Mine")) +
                         Rec(7, U16(2) + Translated("Art"))),
              std::string::npos);
    const gpi::Decoded decoded = DecodeOk(bytes);
    std::vector<std::pair<std::string, int>> got;
    for (const Poi& poi : decoded.pois) got.emplace_back(poi.category, poi.bitmap.value_or(-1));
    // Zoo has no icon of its own and takes the default, index 0. Mine has one equal to the default
    // and shares index 0, and Art's different one gets index 1.
    const std::vector<std::pair<std::string, int>> expected = {{"Zoo", 0}, {"Mine", 0}, {"Art", 1}, {"Zoo", 0}};
    EXPECT_EQ(got, expected);
}

struct AlertCase {
    std::string label;
    bool alerts;
    // An empty optional means that the value is not set, which differs from a set value of 0.
    std::optional<double> ownProximity, ownSpeed, defaultProximity;
    std::string name;
    gpi::SpeedUnit unit;
    std::optional<double> proximity, speed;  // as decoded
};

TEST(GpiEncoding, AlertsTakeThePoisOwnValuesElseTheDefaultAndTheNamesSpeed) {
    using enum gpi::SpeedUnit;
    // Without alerts only the POI's own values are written. With them, a missing proximity comes
    // from the default and a missing speed from the name. The expected speeds are rounded to the
    // file's hundredths: 50 km/h is 13.888... and gives 13.89, 30 mph is 13.4112 and gives 13.41.
    const std::vector<AlertCase> cases = {
        {"own values without alerts", false, 120, 10, 500, "Cam@50", KilometresPerHour, 120, 10},
        {"no defaults without alerts", false, {}, {}, 500, "Cam@50", KilometresPerHour, {}, {}},
        {"defaults with alerts", true, {}, {}, 500, "Cam@50", KilometresPerHour, 500, 13.89},
        {"own values win", true, 120, 10, 500, "Cam@50", KilometresPerHour, 120, 10},
        {"miles per hour", true, {}, {}, {}, "Cam@30", MilesPerHour, {}, 13.41},
        {"blanks after the speed", true, {}, {}, {}, "Cam@30  ", KilometresPerHour, {}, 8.33},
        {"no speed in the name", true, {}, {}, 250, "Cam 30", KilometresPerHour, 250, {}},
        {"a zero speed", true, {}, {}, {}, "Cam@0", KilometresPerHour, {}, {}},
    };
    for (const AlertCase& c : cases) {
        Poi poi = At(1, 1, c.name);
        poi.proximity = c.ownProximity;
        poi.speed = c.ownSpeed;
        gpi::EncodeOptions options = Options();
        options.alerts = c.alerts;
        options.defaultProximity = c.defaultProximity;
        options.speedUnit = c.unit;
        // at(0) throws if the file came back without POIs, so the test fails there and does not
        // read a missing element.
        const Poi decoded = DecodeOk(EncodeOk({poi}, options).bytes).pois.at(0);
        EXPECT_EQ(decoded.proximity, c.proximity) << c.label;
        EXPECT_EQ(decoded.speed, c.speed) << c.label;
        EXPECT_EQ(decoded.name, c.name) << c.label << ": the speed stays in the name";
    }
}

TEST(GpiEncoding, SpeedOfANameIsATrailingAtAndDigits) {
    using enum gpi::SpeedUnit;
    // The last @ counts, and from it to the end there may be only digits: "a@b@30" gives 30,
    // "Camera@50x" nothing. Three digits are accepted and five are not, and a speed of 0 counts as
    // none. Results are in metres per second and not yet rounded, hence 50 / 3.6.
    const std::vector<std::pair<std::string, std::optional<double>>> cases = {
        {"Camera@50", 50 / 3.6}, {"@120", 120 / 3.6}, {"a@b@30", 30 / 3.6}, {"Camera@", {}},
        {"Camera@50x", {}},      {"Camera@12345", {}}, {"Camera", {}},       {"Camera@-5", {}},
        {"Camera @ 50", {}},     {"Camera@0", {}},
    };
    for (const auto& [name, speed] : cases) EXPECT_EQ(gpi::SpeedOfName(name, KilometresPerHour), speed) << name;
    EXPECT_DOUBLE_EQ(*gpi::SpeedOfName("x@10", MilesPerHour), 4.4704);
}

// Every value the file cannot hold as given is changed and reported.
TEST(GpiEncoding, WhatTheFileCannotHoldIsChangedAndReported) {
    // Each case holds a POI with one value that cannot be stored, the start of the message
    // expected and a check of what the decoder then finds.
    struct Case {
        std::string label;
        Poi poi;
        std::string codePage;
        std::string reported;
        std::function<void(const Poi&)> check;
    };
    Poi far = At(1, 1, "far");
    far.proximity = 70000;
    Poi fractional = At(1, 1, "fractional");
    fractional.proximity = 100.4;
    Poi fast = At(1, 1, "fast");
    fast.speed = 700;
    // The letter d is written as \x64 because a hex escape takes in every hex digit after it:
    // "\xB3d" would be read as one escape of three digits. In code page 1252 the ó exists, Ł and ź
    // fall back to L and z, and the last character becomes a question mark.
    Poi polish = At(1, 1, "\xC5\x81\xC3\xB3\x64\xC5\xBA \xE6\x97\xA5");  // Łódź 日
    // One byte less than the limit, so the two-byte character appended next would straddle it. The
    // encoder must drop that character whole, which leaves just these bytes, though the message
    // names the limit. The check holds this string by reference, so it has to live as long as the
    // cases.
    std::string longName(gpi::kMaxTextBytes - 1, 'x');
    Poi cutInCharacter = At(1, 1, longName + "\xC3\xA9\xC3\xA9");
    const std::vector<Case> cases = {
        {"proximity", far, "UTF-8", "1 proximity limited to 65535 metres.",
         [](const Poi& p) { EXPECT_EQ(p.proximity, 65535); }},
        {"fraction", fractional, "UTF-8", "1 proximity rounded to whole metres.",
         [](const Poi& p) { EXPECT_EQ(p.proximity, 100); }},
        {"speed", fast, "UTF-8", "1 alert speed limited to 655.35 metres per second.",
         [](const Poi& p) { EXPECT_EQ(p.speed, 655.35); }},
        {"characters", polish, "WINDOWS-1252", "1 text with characters the code page lacks",
         [](const Poi& p) { EXPECT_EQ(p.name, "L\xC3\xB3\x64z ?"); }},
        {"length", cutInCharacter, "UTF-8", "1 text cut to 32763 bytes.",
         [&](const Poi& p) { EXPECT_EQ(p.name, longName); }},
    };
    for (const Case& c : cases) {
        gpi::EncodeOptions options = Options();
        options.codePage = c.codePage;
        const gpi::Encoded encoded = EncodeOk({c.poi}, options);
        // The number of changes is an assertion because the next line reads the first one; it also
        // shows that a single fault is not reported twice.
        ASSERT_EQ(encoded.changes.size(), 1u) << c.label;
        // Only the start is compared, so a case may give just the part of the message that
        // matters.
        EXPECT_EQ(encoded.changes[0].substr(0, c.reported.size()), c.reported) << c.label;
        c.check(DecodeOk(encoded.bytes).pois.at(0));
    }
}

TEST(GpiEncoding, RefusesWhatNoFileCanHold) {
    // The code page and category cases have no POIs, so options must be checked even for an empty
    // list. POIs are counted from 1 in messages, hence "POI 2" for the second. NaN needs its own
    // case because it compares false with both limits and would slip through a test for values
    // outside them.
    const std::vector<std::tuple<std::string, std::vector<Poi>, std::function<void(gpi::EncodeOptions&)>, std::string>> cases = {
        {"code page", {}, [](gpi::EncodeOptions& o) { o.codePage = "ISO-8859-1"; }, "cannot be named in a POI file"},
        {"category", {}, [](gpi::EncodeOptions& o) { o.defaultCategory.clear(); }, "must not be empty"},
        {"latitude", {At(1, 1, "a"), At(91, 0, "b")}, [](gpi::EncodeOptions&) {}, "POI 2 has no position"},
        {"not a number", {At(NAN, 0, "a")}, [](gpi::EncodeOptions&) {}, "POI 1 has no position"},
        {"icon", {At(0, 0, "a")}, [](gpi::EncodeOptions& o) { o.defaultBitmap = gpi::Bitmap{25, 1, 8, {}, {}}; },
         "An icon must be 1 to 24 pixels"},
    };
    for (const auto& [label, pois, change, message] : cases) {
        gpi::EncodeOptions options = Options();
        change(options);
        const gpi::Encoded encoded = gpi::Encode(pois, options);
        ASSERT_TRUE(encoded.error) << label;
        EXPECT_NE(encoded.error->find(message), std::string::npos) << *encoded.error;
        // An error comes with no bytes at all, so a caller cannot write half a file by mistake.
        EXPECT_TRUE(encoded.bytes.empty()) << label;
    }
}

// ---------------------------------------------------------------- decoding files of other writers

TEST(GpiDecoding, UnknownRecordTypesAreSkippedByTheirSizeWhereverTheyStand) {
    // The second unknown record has a well-formed POI inside it. Skipping must go over the whole
    // record: a decoder that looked into it would return "hidden" as well.
    const std::string unknown = Rec(0x77, "whatever") + Rec(0x78, "main", Rec(2, PoiMain(0, 0, "hidden")));
    // Extra bytes after the name mean that sub-records have to be found by the main part's stated
    // size, not by where reading the known fields stopped.
    const std::string poi = Rec(2, PoiMain(1, 2, "kept") + "more main bytes", unknown + Rec(10, Translated("note")));
    const std::string area = Rec(8, AreaMain(60, 10, -60, -10), unknown + poi);
    // Unknown records stand between the headers, inside the group's main part, among its
    // sub-records and behind the group. What follows the end record is not read as records at all.
    const std::string bytes = FileHeader() + unknown + PoiHeader() + unknown +
                              Group("G", unknown + area, unknown + Rec(7, U16(3) + Translated("Unused"))) + unknown + kEnd +
                              "bytes after the end record";
    const gpi::Decoded decoded = DecodeOk(bytes);
    ASSERT_EQ(decoded.pois.size(), 1u);
    EXPECT_EQ(decoded.pois[0].name, "kept");
    EXPECT_EQ(decoded.pois[0].comment, "note");
    // The POI refers to no category, so it gets the group's name; the category record numbered 3
    // has no effect.
    EXPECT_EQ(decoded.pois[0].category, "G");
    EXPECT_NEAR(decoded.pois[0].latitude, 1, kUnit);
    EXPECT_NEAR(decoded.pois[0].longitude, 2, kUnit);
}

// The forms that other writers use: several groups with areas side by side, a
// category by group name or by reference, a description as a short text, the
// address texts inside the main part, a text in two languages.
TEST(GpiDecoding, FormsOfOtherWritersAreRead) {
    // The 5 refers to the number inside a category record, not to its place: group A has a single
    // category record, and it is numbered 5. The leading 2 announces a short text, where our
    // encoder writes 1 and a text with a language.
    const std::string first = Rec(2, PoiMain(1, 1, "one"), Rec(6, U16(5)) + Rec(14, Byte(2) + ShortText("short")));
    // The address record has a short header, so its mask and texts are its main part. Bit 0x10 is
    // the street, with a language, and 0x20 the house number, without one.
    const std::string second = Rec(2, PoiMain(2, 2, "two"), Rec(11, U16(0x10 | 0x20) + Translated("High St") + ShortText("4")));
    // With 0 in the 16-bit field the alert byte is absent and the name follows at once. A decoder
    // that skipped a byte regardless would read the name's size wrongly.
    const std::string third = Rec(2, Int32Bytes(Units(3)) + Int32Bytes(Units(3)) + U16(0) + Translated("three"),
                                  Rec(12, U16(0x4 | 0x8), ShortText("fax") + ShortText("a@b"), true));
    // The size covers both languages: 4 + 4 for "EN" with "four" and 4 + 5 for "DE" with "vier!",
    // 17 in all. The reader has to go on by this size, not by the end of the first text.
    const std::string twoLanguages = U32(4 + 4 + 4 + 5) + "EN" + ShortText("four") + "DE" + ShortText("vier!");
    const std::string fourth = Rec(2, Int32Bytes(Units(4)) + Int32Bytes(Units(4)) + U16(1) + Byte(0) + twoLanguages);
    // The category record stands behind the areas, so in file order a POI's reference comes before
    // the name it refers to.
    const std::string groupA = Group("A", Rec(8, AreaMain(2, 2, 1, 1), first) + Rec(8, AreaMain(2, 2, 2, 2), second),
                                     Rec(7, U16(5) + Translated("Five")));
    const std::string groupB = Group("B", Rec(8, AreaMain(4, 4, 3, 3), third + fourth));
    const gpi::Decoded decoded = gpi::Decode(FileHeader() + PoiHeader() + groupA + groupB + kEnd);
    ASSERT_FALSE(decoded.error) << decoded.error->message;
    ASSERT_EQ(decoded.pois.size(), 4u);
    EXPECT_EQ(decoded.pois[0].category, "Five");
    EXPECT_EQ(decoded.pois[0].description, "short");
    EXPECT_EQ(decoded.pois[1].category, "A");
    EXPECT_EQ(decoded.pois[1].address.street, "High St");
    EXPECT_EQ(decoded.pois[1].address.houseNumber, "4");
    EXPECT_EQ(decoded.pois[2].category, "B");
    EXPECT_EQ(decoded.pois[2].name, "three");
    EXPECT_EQ(decoded.pois[2].contact.fax, "fax");
    EXPECT_EQ(decoded.pois[2].contact.email, "a@b");
    EXPECT_EQ(decoded.pois[3].name, "four");
    // Exact equality shows that the other forms above are read without a remark, and that only the
    // dropped second language is reported.
    EXPECT_EQ(decoded.changes, std::vector<std::string>{"1 text in more than one language: only the first language was kept."});
}

TEST(GpiDecoding, TextsAreConvertedFromTheFilesCodePage) {
    struct Case {
        unsigned codePage;
        std::string raw, utf8;
        bool changed;
    };
    // Page 0 is read like 1252 for the é tried here. The byte 81 has no character in 1252 and FF
    // cannot occur in UTF-8; each becomes one question mark, and the change is reported.
    const std::vector<Case> cases = {
        {1252, "Caf\xE9 \x80", "Caf\xC3\xA9 \xE2\x82\xAC", false},
        {1250, "\xA3\xF3\x64\x9F", "\xC5\x81\xC3\xB3\x64\xC5\xBA", false},
        {0, "Caf\xE9", "Caf\xC3\xA9", false},
        {65001, "Caf\xC3\xA9", "Caf\xC3\xA9", false},
        {1252, "a\x81z", "a?z", true},
        {65001, "a\xFFz", "a?z", true},
    };
    for (const Case& c : cases) {
        const gpi::Decoded decoded = DecodeOk(File(Group("G", Rec(8, AreaMain(0, 0, 0, 0), Rec(2, PoiMain(0, 0, c.raw)))), c.codePage));
        ASSERT_EQ(decoded.pois.size(), 1u);
        EXPECT_EQ(decoded.pois[0].name, c.utf8) << c.codePage;
        EXPECT_EQ(decoded.changes.size(), c.changed ? 1u : 0u) << c.codePage;
    }
}

// ---------------------------------------------------------------- malformed files

struct BadCase {
    std::string label;
    std::string bytes;
    // Counted from the start of the file. It points at the record, text or field at fault, which
    // need not be the exact byte that was damaged.
    std::uint64_t offset;
    std::string says;
    // POIs read before the fault are kept beside the error, so a case with a good POI ahead of the
    // bad one expects 1.
    std::size_t poisBefore = 0;
};

TEST(GpiDecoding, MalformedFilesAreErrorsThatNameTheByteOffset) {
    const std::string head = FileHeader() + PoiHeader();
    const std::string good = Rec(2, PoiMain(1, 1, "good"));
    // The offsets are built from the same helpers as the files: 28 + 20 for the headers and 12 +
    // 12 for the group's header and name give 72.
    const std::size_t areaStart = head.size() + 12 + Translated("Mine").size();
    // Another 12 + 23 bytes for the area's header and main part put the first POI at 107. That is
    // valid for files from FileOfPois, whose group is named "Mine".
    const std::size_t firstPoi = areaStart + 12 + AreaMain(0, 0, 0, 0).size();
    // A POI whose size runs 1 byte past the end of the area holding it.
    std::string overlong = Rec(2, PoiMain(2, 2, "bad"));
    // The size field is at byte 4 of the record. The right value would be the length less the
    // 8-byte header; one more makes it reach past the end of the area, as this POI is the last in
    // it.
    overlong.replace(4, 4, U32(static_cast<std::uint32_t>(overlong.size() - 8 + 1)));
    std::string mainTooLong = Rec(2, PoiMain(2, 2, "bad"), Rec(10, Translated("x")));
    // Byte 8 holds the main part's size in the long header, which this record has because of its
    // comment. The total size stays correct, so only the relation between the two is broken.
    mainTooLong.replace(8, 4, U32(1000));
    std::string textTooLong = Rec(2, PoiMain(2, 2, "bad"));
    // The name's size field follows the 8-byte header and the 11 bytes before it. The error points
    // 4 bytes further on, at the text behind that field.
    textTooLong.replace(8 + 11, 4, U32(1000));
    std::string deep = good;
    // Each round wraps the record in one more area, adding 35 bytes in front. Counting the area of
    // FileOfPois as the first level, the area at firstPoi is the second, so the one 63 steps
    // further in is the 65th and the first beyond the limit.
    for (int i = 0; i < 100; ++i) deep = Rec(8, AreaMain(0, 0, 0, 0), deep);
    // The second of the two bytes after the creation time is 5 where readable files have 0. The
    // error names the start of that pair, 8 + 12 bytes into the file.
    const std::string scrambled = Rec(0, "GRMREC00" + U32(0) + Byte(0) + Byte(5) + ShortText("x")) + PoiHeader() + kEnd;
    const std::string notPoiHead = Rec(0, "GRMREC00" + U32(0) + Byte(0) + Byte(0) + ShortText("x"));
    // The record has the right type and the right size of 12 bytes, so only its opening letters
    // give it away.
    const std::string notPoi = notPoiHead + Rec(1, "XYZ" + std::string(9, '\0')) + kEnd;
    const std::string codePage = FileHeader() + PoiHeader(4242) + kEnd;
    // At 91 degrees the number still fits 32 bits, as the range reaches to 180. The file can
    // therefore state it, and the decoder has to test the range itself.
    const std::string badLatitude = Rec(2, Int32Bytes(Units(91)) + Int32Bytes(0) + U16(1) + Byte(0) + Translated("n"));

    const std::vector<BadCase> cases = {
        {"not a POI file", "GIF89a and more bytes", 0, "does not start with the header of a Garmin POI file"},
        {"empty", "", 0, "does not start with the header"},
        {"POI header missing", notPoi, notPoiHead.size(), "The POI header (\"POI\") does not follow"},
        {"group before the POI header", FileHeader() + Group("G", Rec(8, AreaMain(0, 0, 0, 0))) + PoiHeader() + kEnd,
         FileHeader().size(), "The POI header (\"POI\") does not follow"},
        {"size past the parent", FileOfPois(good + overlong), firstPoi + good.size(),
         "record of type 2 at byte offset " + std::to_string(firstPoi + good.size()) + " says it holds", 1},
        {"main part past the record", FileOfPois(mainTooLong), firstPoi, "says its main part holds 1000"},
        {"text past its record", FileOfPois(good + textTooLong), firstPoi + good.size() + 8 + 11 + 4,
         "text at byte offset " + std::to_string(firstPoi + good.size() + 8 + 11 + 4), 1},
        {"nested too deep", FileOfPois(deep), firstPoi + 63 * (12 + AreaMain(0, 0, 0, 0).size()),
         "nested more than 64 records deep"},
        {"scrambled", scrambled, 8 + 12, "The file is scrambled"},
        {"code page", codePage, FileHeader().size() + 8 + 8, "The code page 4242"},
        {"no end record", head + Group("Mine", Rec(8, AreaMain(0, 0, 0, 0), good)), (head + Group("Mine", Rec(8, AreaMain(0, 0, 0, 0), good))).size(),
         "without its end record", 1},
        {"latitude", FileOfPois(badLatitude), firstPoi, "has a latitude outside -90 to 90"},
    };
    for (const BadCase& c : cases) {
        const gpi::Decoded decoded = gpi::Decode(c.bytes);
        ASSERT_TRUE(decoded.error) << c.label;
        EXPECT_EQ(decoded.error->offset, c.offset) << c.label << ": " << decoded.error->message;
        EXPECT_NE(decoded.error->message.find(c.says), std::string::npos) << c.label << ": " << decoded.error->message;
        // Errors at offset 0 concern the file as a whole, and their messages are not required to
        // name a position.
        if (c.offset > 0) {
            EXPECT_NE(decoded.error->message.find("byte offset " + std::to_string(c.offset)), std::string::npos)
                << c.label << ": " << decoded.error->message;
        }
        // Also checks that the bad POI itself is not among those returned.
        EXPECT_EQ(decoded.pois.size(), c.poisBefore) << c.label;
    }
}

// Every shorter start of a file is an error somewhere inside it, never a crash
// and never a POI that was not in the file.
void ExpectEveryCutFails(const std::string& bytes) {
    // The file must end right at its end record. With further bytes behind it, a cut among those
    // would decode without an error and fail the test.
    const std::size_t total = DecodeOk(bytes).pois.size();
    // The longest cut lacks just the last byte of the end record, and that too must be an error.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        const gpi::Decoded decoded = gpi::Decode(std::string_view(bytes).substr(0, n));
        ASSERT_TRUE(decoded.error) << "cut at " << n;
        EXPECT_LE(decoded.error->offset, n) << "cut at " << n;
        EXPECT_LE(decoded.pois.size(), total) << "cut at " << n;
    }
}

TEST(GpiDecoding, EveryCutOfAWrittenFileIsAnError) {
    // Few POIs with many kinds of record: each cut is decoded from the start, so the time grows
    // with the square of the file's size.
    Poi poi = At(51.5, -0.1, "Caf\xC3\xA9");
    poi.comment = "c";
    poi.description = "d";
    poi.proximity = 100;
    poi.address.city = "x";
    poi.contact.phone = "1";
    gpi::EncodeOptions options = Options();
    options.defaultBitmap = TwoPixels();
    ExpectEveryCutFails(EncodeOk({poi, At(1, 2, "b"), At(3, 4, "c")}, options).bytes);
}

TEST(GpiDecoding, EveryCutOfTheFixturesIsAnError) {
    const std::vector<std::string> fixtures = test::FixturesOf("gpi");
    // A wrong folder would give an empty list and a loop that checks nothing. Two is the number of
    // fixtures that the peer tests below read by name.
    ASSERT_GE(fixtures.size(), 2u);
    for (const std::string& fixture : fixtures) {
        SCOPED_TRACE(fixture);
        ExpectEveryCutFails(test::ReadWholeFile(fixture));
    }
}

// Random bytes in place of a written file's: never a crash, never a read outside
// the input (the sanitizer suite checks that), and an error or POIs.
TEST(GpiDecoding, CorruptedFilesNeverCrash) {
    std::mt19937 rng(11);
    std::vector<Poi> pois;
    for (int i = 0; i < 100; ++i) pois.push_back(RandomPoi(rng, {"a", "\xC3\xA9"}));
    const std::string bytes = EncodeOk(pois).bytes;
    for (int round = 0; round < 500; ++round) {
        std::string corrupted = bytes;
        // With at most eight bytes replaced, most of the structure survives, so the decoder gets
        // deep into the file before it meets the damage.
        const int flips = std::uniform_int_distribution<int>(1, 8)(rng);
        for (int i = 0; i < flips; ++i) {
            corrupted[std::uniform_int_distribution<std::size_t>(0, corrupted.size() - 1)(rng)] =
                static_cast<char>(std::uniform_int_distribution<int>(0, 255)(rng));
        }
        const gpi::Decoded decoded = gpi::Decode(corrupted);
        if (decoded.error) {
            EXPECT_LE(decoded.error->offset, corrupted.size());
        }
        // A changed type or size can make other bytes look like a POI, so a few more than were
        // written are allowed, but not a number out of proportion.
        EXPECT_LE(decoded.pois.size(), pois.size() + 10);
    }
}

// ---------------------------------------------------------------- bitmaps

// A Windows BMP: rows bottom first (unless topFirst), each padded to 4 bytes.
std::string Bmp(int width, int height, int bits, const std::vector<std::uint32_t>& palette,
                const std::vector<std::uint32_t>& pixels, bool topFirst = false, std::uint32_t compression = 0) {
    std::string paletteBytes;
    // Blue, green, red of a colour given as 0xRRGGBB.
    const auto bgr = [](std::uint32_t colour) {
        // Byte keeps the lowest 8 bits, so the shifts alone pick out each colour part.
        return Byte(static_cast<int>(colour)) + Byte(static_cast<int>(colour >> 8)) + Byte(static_cast<int>(colour >> 16));
    };
    for (std::uint32_t colour : palette) paletteBytes += bgr(colour) + Byte(0);
    // Rounds up to a multiple of 4: three pixels of 8 bits take 3 bytes and give 4, three of 24
    // bits take 9 and give 12.
    const int rowBytes = (width * bits / 8 + 3) / 4 * 4;
    std::string rows;
    for (int r = 0; r < height; ++r) {
        // The pixels are given top row first. For the usual order the rows are taken from the last
        // to the first, so both kinds of file show the same picture.
        const int y = topFirst ? r : height - 1 - r;
        std::string row;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t value = pixels[static_cast<std::size_t>(y * width + x)];
            // At 8 bits a pixel is an index into the palette, otherwise a colour. The cases with 4
            // and 32 bits also take the second path, which is enough because only their headers
            // matter.
            row += bits == 8 ? Byte(static_cast<int>(value)) : bgr(value);
        }
        row.resize(static_cast<std::size_t>(rowBytes), '\0');
        rows += row;
    }
    // The pixels follow a file header of 14 bytes, an info header of 40 and the palette.
    const std::uint32_t pixelsAt = 14 + 40 + static_cast<std::uint32_t>(paletteBytes.size());
    // A negative height is how a BMP says that its rows start at the top.
    const std::string info = U32(40) + Int32Bytes(width) + Int32Bytes(topFirst ? -height : height) + U16(1) +
                             U16(static_cast<unsigned>(bits)) + U32(compression) + U32(static_cast<std::uint32_t>(rows.size())) +
                             U32(2835) + U32(2835) + U32(static_cast<std::uint32_t>(palette.size())) + U32(0);
    return "BM" + U32(pixelsAt + static_cast<std::uint32_t>(rows.size())) + U32(0) + U32(pixelsAt) + info + paletteBytes + rows;
}

TEST(GpiBitmaps, BmpFilesBecomeIconsTopRowFirstWithAPaletteOf256) {
    // 3 by 2, palette red, green, blue; rows: 0 1 2 / 2 1 0.
    const std::vector<std::uint32_t> palette = {0xFF0000, 0x00FF00, 0x0000FF};  // as 0xRRGGBB
    const std::vector<std::uint32_t> pixels = {0, 1, 2, 2, 1, 0};
    // The palette with red and blue exchanged: the icon keeps red in the lowest byte, while the
    // test's colours have blue there.
    std::vector<std::uint32_t> asStored = {0x0000FF, 0x00FF00, 0xFF0000};  // red | green << 8 | blue << 16
    asStored.resize(256, 0);
    // Rows of three pixels are padded to 4 bytes, so a zero follows 0 1 2 and another follows 2 1
    // 0.
    const gpi::Bitmap expected{3, 2, 8, std::string("\0\1\2\0\2\1\0\0", 8), asStored};
    for (bool topFirst : {false, true}) {
        const gpi::BitmapOrError result = gpi::BitmapFromBmp(Bmp(3, 2, 8, palette, pixels, topFirst));
        ASSERT_TRUE(result.bitmap) << result.error;
        EXPECT_EQ(*result.bitmap, expected) << topFirst;
    }
    // The same picture in 24 bits takes a palette of its colours in order of use.
    std::vector<std::uint32_t> truePixels;
    // The colours first appear as red, green, blue, the order of the palette above, so the 24-bit
    // file must give exactly the same icon.
    for (std::uint32_t index : pixels) truePixels.push_back(palette[index]);
    const gpi::BitmapOrError fromTrue = gpi::BitmapFromBmp(Bmp(3, 2, 24, {}, truePixels));
    ASSERT_TRUE(fromTrue.bitmap) << fromTrue.error;
    EXPECT_EQ(*fromTrue.bitmap, expected);
}

TEST(GpiBitmaps, MoreThan256ColoursAreKeptIn32Bits) {
    std::vector<std::uint32_t> pixels;
    // Multiples of 29 up to 16675 are 576 different colours, more than a palette of 256 can take.
    for (std::uint32_t i = 0; i < 24 * 24; ++i) pixels.push_back(i * 29);
    const gpi::BitmapOrError result = gpi::BitmapFromBmp(Bmp(24, 24, 24, {}, pixels));
    ASSERT_TRUE(result.bitmap) << result.error;
    EXPECT_EQ(result.bitmap->bitsPerPixel, 32);
    EXPECT_TRUE(result.bitmap->palette.empty());
    ASSERT_EQ(result.bitmap->pixels.size(), 24u * 24u * 4u);
    // Pixel (1, 0) of the top row: blue, green, red, zero.
    const std::uint32_t colour = pixels[1];
    // Four bytes per pixel put the second pixel at byte 4. Its colour is 29, so the bytes are 1D
    // 00 00 00.
    EXPECT_EQ(result.bitmap->pixels.substr(4, 4), Byte(static_cast<int>(colour)) + Byte(static_cast<int>(colour >> 8)) +
                                                      Byte(static_cast<int>(colour >> 16)) + Byte(0));
    // And the file holds it whole.
    gpi::EncodeOptions options = Options();
    options.defaultBitmap = *result.bitmap;
    const std::string bytes = EncodeOk({At(0, 0, "a")}, options).bytes;
    // A row of 24 pixels takes 96 bytes and 24 rows take 2304. The pixels again start 44 bytes
    // into the record, and the palette count is 0.
    EXPECT_NE(bytes.find(U16(24) + U16(24) + U16(96) + U16(32) + U16(0) + U32(2304) + U32(44) + U32(0)), std::string::npos);
    EXPECT_NE(bytes.find(result.bitmap->pixels), std::string::npos);
}

TEST(GpiBitmaps, BitmapsTheFormatCannotHoldAreRefusedSayingWhatTheyMustBe) {
    const std::vector<std::uint32_t> one = {0};
    std::string cutPixels = Bmp(4, 4, 8, {0}, std::vector<std::uint32_t>(16, 0));
    // One byte less than the headers promise is already too little.
    cutPixels.resize(cutPixels.size() - 1);
    std::string bigPalette = Bmp(1, 1, 8, {0}, one);
    // Byte 46 of the file, 14 + 32, is the info header's count of palette colours. It now claims
    // more than the 256 that 8 bits can address, while the file holds one.
    bigPalette.replace(46, 4, U32(257));
    const std::vector<std::pair<std::string, std::string>> cases = {
        {Bmp(25, 24, 24, {}, std::vector<std::uint32_t>(25 * 24, 0)), "this one is 25 by 24 pixels"},
        {Bmp(24, 25, 24, {}, std::vector<std::uint32_t>(24 * 25, 0)), "this one is 24 by 25 pixels"},
        {Bmp(0, 1, 24, {}, {}), "this one is 0 by 1 pixels"},
        {Bmp(2, 2, 32, {}, std::vector<std::uint32_t>(4, 0)), "this one has 32 bits per pixel"},
        {Bmp(2, 2, 4, {0}, std::vector<std::uint32_t>(4, 0)), "this one has 4 bits per pixel"},
        {Bmp(1, 1, 8, {0}, one, false, 1), "this one is compressed"},
        {"GIF89a" + std::string(100, '\0'), "this is not a BMP file"},
        {"BM", "this is not a BMP file"},
        {cutPixels, "its pixels are cut short"},
        {bigPalette, "its palette is cut short"},
    };
    for (const auto& [bmp, why] : cases) {
        const gpi::BitmapOrError result = gpi::BitmapFromBmp(bmp);
        ASSERT_FALSE(result.bitmap) << why;
        // The whole message is compared: the opening that states what is accepted is the same for
        // all cases, and only the reason after it differs.
        EXPECT_EQ(result.error,
                  "A POI bitmap must be a Windows BMP file, uncompressed, of 8 or 24 bits per pixel and at most 24 by 24 "
                  "pixels; " + why + ".");
    }
}

// ---------------------------------------------------------------- GPSBabel as a peer

// A waypoint as GPSBabel's GPX gives it.
struct PeerWaypoint {
    double latitude = 0, longitude = 0;
    std::string name, comment;
    // Stays empty when the GPX gives no proximity, so that a missing value is not confused with 0.
    std::optional<double> proximity;
};

std::string XmlText(std::string text) {
    // The ampersand must come last. Done first, it would turn "&amp;lt;" into "&lt;" and the next
    // step would make that "<", though the text meant was "&lt;".
    const std::vector<std::pair<std::string, std::string>> entities = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [entity, character] : entities) {
        for (std::size_t at; (at = text.find(entity)) != std::string::npos;) text.replace(at, entity.size(), character);
    }
    return text;
}

std::vector<PeerWaypoint> WaypointsOfGpx(const std::string& gpx) {
    std::vector<PeerWaypoint> waypoints;
    // The body is matched with [\s\S] because a dot does not match line breaks in this kind of
    // regex, and lazily, so that it ends at the first closing tag and not at the last one in the
    // file.
    const std::regex wpt(R"re(<wpt lat="([^"]+)" lon="([^"]+)">([\s\S]*?)</wpt>)re");
    // Gives nothing when the tag is absent, unlike an empty text for an empty element. It finds
    // only opening tags without attributes.
    const auto element = [](const std::string& body, const std::string& tag) -> std::optional<std::string> {
        std::smatch m;
        if (!std::regex_search(body, m, std::regex("<" + tag + ">([\\s\\S]*?)</" + tag + ">"))) return std::nullopt;
        return XmlText(m[1]);
    };
    for (auto it = std::sregex_iterator(gpx.begin(), gpx.end(), wpt); it != std::sregex_iterator(); ++it) {
        const std::string body = (*it)[3];
        PeerWaypoint w{std::stod((*it)[1]), std::stod((*it)[2]), element(body, "name").value_or(""),
                       element(body, "cmt").value_or(""), std::nullopt};
        // The proximity is one of the Garmin extensions, which GPSBabel writes only when asked
        // with garminextensions=1, as the command below does.
        if (const auto proximity = element(body, "gpxx:Proximity")) w.proximity = std::stod(*proximity);
        waypoints.push_back(w);
    }
    return waypoints;
}

// Our POIs, sorted by name, with what GPSBabel makes of an empty comment: it
// fills in the description, else the name.
void ExpectPeerSaw(std::vector<PeerWaypoint> seen, std::vector<Poi> ours) {
    ASSERT_EQ(seen.size(), ours.size());
    // The area split may have changed the order. The names in PeerPois are all different, so
    // sorting both lists by name pairs them up without doubt.
    std::sort(seen.begin(), seen.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    std::sort(ours.begin(), ours.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // About a metre on the ground, wide enough for the decimals that GPX text keeps.
        EXPECT_NEAR(seen[i].latitude, ours[i].latitude, 1e-5) << ours[i].name;
        EXPECT_NEAR(seen[i].longitude, ours[i].longitude, 1e-5) << ours[i].name;
        EXPECT_EQ(seen[i].name, ours[i].name);
        const std::string& filled = ours[i].description.empty() ? ours[i].name : ours[i].description;
        EXPECT_EQ(seen[i].comment, ours[i].comment.empty() ? filled : ours[i].comment) << ours[i].name;
        EXPECT_EQ(seen[i].proximity, ours[i].proximity) << ours[i].name;
    }
}

// POIs for the peer: four of all kinds and `more` plain ones. The fixtures hold
// a few; the live peer tests take more than one area's worth.
constexpr int kFixtureMore = 4;
constexpr int kLiveMore = 300;

// The order matters to callers: the fixture test addresses the camera as element 1. Any change
// here also changes what both stored fixtures must contain.
std::vector<Poi> PeerPois(int more) {
    std::vector<Poi> pois = {At(51.50073, -0.12463, "Caf\xC3\xA9 du Pont"), At(-33.85678, 151.21530, "Camera@50"),
                             At(40.68925, -74.04450, "Liberty"), At(0, 0, "Null Island")};
    // The markup characters check the escaping on the way into GPX and the unescaping on the way
    // out.
    pois[0].comment = "Open <late> & early";
    pois[0].category = "Food";
    pois[0].proximity = 250;
    pois[1].comment = "Fixed camera";
    pois[1].category = "Cameras";
    pois[2].description = "On the island";
    pois[2].proximity = 1000;
    for (int i = 0; i < more; ++i) {
        // The steps keep 300 POIs within the world: the last is at 50.63 north and 167.87 east.
        // Starting the numbers at 1000 gives names of equal length.
        Poi poi = At(-60.0 + i * 0.37, -170.0 + i * 1.13, "P" + std::to_string(1000 + i));
        if (i % 3 == 0) poi.comment = "note " + std::to_string(i);
        // Whole metres, so the value passes through the file and back without rounding and can be
        // compared exactly.
        if (i % 4 == 0) poi.proximity = 10 + i;
        pois.push_back(poi);
    }
    return pois;
}

gpi::EncodeOptions PeerOptions() {
    gpi::EncodeOptions options = Options();
    // With alerts on, the encoder takes a speed from the name "Camera@50", which tests of decoded
    // files have to expect.
    options.alerts = true;
    options.defaultBitmap = TwoPixels();
    return options;
}

TEST(GpiPeer, GpsBabelReadsOurFilesAsWeWroteThem) {
    if (!test::HavePeer("gpsbabel")) GTEST_SKIP() << "gpsbabel not installed: the peer test is skipped";
    const test::TestFolder folder;
    // The é in the first POI's name exists in all three code pages, so the peer should see the
    // same text from each file.
    for (const std::string codePage : {"WINDOWS-1252", "UTF-8", "WINDOWS-1250"}) {
        gpi::EncodeOptions options = PeerOptions();
        options.codePage = codePage;
        const std::string path = folder.write("ours.gpi", EncodeOk(PeerPois(kLiveMore), options).bytes);
        // The output name "-" sends the GPX to standard output, where it is picked up without a
        // second file.
        const std::string gpx = test::CommandOutput("gpsbabel -i garmin_gpi -f '" + path + "' -o gpx,garminextensions=1 -F -");
        SCOPED_TRACE(codePage);
        ExpectPeerSaw(WaypointsOfGpx(gpx), PeerPois(kLiveMore));
    }
}

TEST(GpiPeer, OurFixtureIsWhatTheEncoderWrites) {
    const std::string fixture = test::ReadWholeFile(WMS_FIXTURES_FOLDER "/gpi/ours.gpi");
    // Byte equality is possible because the options fix the creation time. A deliberate change to
    // the encoder's output makes this fail until the fixture is written again.
    EXPECT_EQ(fixture, EncodeOk(PeerPois(kFixtureMore), PeerOptions()).bytes) << "rewrite tests/fixtures/gpi/ours.gpi";
    std::vector<Poi> expected = AsWritten(PeerPois(kFixtureMore), "Mine");
    expected[1].speed = 13.89;  // with alerts on, the speed of "Camera@50": 50 km/h
    // Eight POIs fit one area, so their order must be kept too.
    ExpectSamePois(DecodeOk(fixture).pois, expected, true);
}

// The GPX that the GPSBabel fixture was made from, for the test that reads that
// fixture and for a fresh conversion by the installed GPSBabel.
std::string PeerGpx(int more) {
    std::string gpx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"test\" "
                      "xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
    for (const Poi& poi : PeerPois(more)) {
        // to_string gives six decimals, at most half a millionth of a degree off and so well
        // within the tolerance of 1e-5 used on reading back.
        gpx += "<wpt lat=\"" + std::to_string(poi.latitude) + "\" lon=\"" + std::to_string(poi.longitude) + "\"><name>";
        // Here the ampersand has to be replaced first; the other way round, the "&" of a fresh
        // "&lt;" would be escaped again.
        gpx += std::regex_replace(std::regex_replace(poi.name, std::regex("&"), "&amp;"), std::regex("<"), "&lt;") + "</name>";
        const std::string comment = std::regex_replace(std::regex_replace(poi.comment, std::regex("&"), "&amp;"), std::regex("<"), "&lt;");
        // Description and proximity are left out of the GPX altogether. That is why the check
        // below expects the name for an empty comment, and 500 metres even for POIs with a
        // proximity of their own.
        if (!comment.empty()) gpx += "<cmt>" + comment + "</cmt>";
        gpx += "</wpt>\n";
    }
    return gpx + "</gpx>\n";
}

// Decodes a file GPSBabel wrote from PeerGpx(more) with alerts=1, category=Peer,
// proximity=500m and a bitmap, and checks it against the POIs.
void ExpectGpsBabelsFile(const std::string& bytes, int more) {
    const gpi::Decoded decoded = DecodeOk(bytes);
    std::vector<Poi> expected = PeerPois(more);
    // Both lists are indexed together below, so their sizes must agree first.
    ASSERT_EQ(decoded.pois.size(), expected.size());
    std::vector<Poi> got = decoded.pois;
    const auto byName = [](const Poi& a, const Poi& b) { return a.name < b.name; };
    std::sort(got.begin(), got.end(), byName);
    std::sort(expected.begin(), expected.end(), byName);
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].latitude, expected[i].latitude, 1e-5) << expected[i].name;
        EXPECT_NEAR(got[i].longitude, expected[i].longitude, 1e-5) << expected[i].name;
        EXPECT_EQ(got[i].name, expected[i].name);
        // GPSBabel fills an empty comment with the name.
        EXPECT_EQ(got[i].comment, expected[i].comment.empty() ? expected[i].name : expected[i].comment) << expected[i].name;
        EXPECT_EQ(got[i].proximity, 500.0) << expected[i].name << ": GPSBabel's proximity= applies to every POI";
        EXPECT_EQ(got[i].category, "Peer") << expected[i].name;
        EXPECT_EQ(got[i].bitmap, 0) << expected[i].name;
    }
    const auto camera = std::find_if(got.begin(), got.end(), [](const Poi& p) { return p.name == "Camera@50"; });
    // The lookup is asserted because the next line dereferences the result.
    ASSERT_NE(camera, got.end());
    // Speeds are stored in steps of 0.01 metres per second, or 0.036 km/h, so 50 km/h comes back
    // as 50.004 when rounded and 49.968 when cut off. The tolerance accepts both.
    EXPECT_NEAR(camera->speed.value_or(0) * 3.6, 50, 0.05) << "the speed of the name's @50, in km/h";
}

// ExpectGpsBabelsFile has the category and the proximity of these options written into it, so the
// two must be changed together, along with the stored fixture.
const std::string kPeerOptions = "alerts=1,category=Peer,proximity=500m";

TEST(GpiPeer, GpsBabelsFilesReadAsItWroteThem) {
    SCOPED_TRACE("the fixture made by GPSBabel 1.8");
    ExpectGpsBabelsFile(test::ReadWholeFile(WMS_FIXTURES_FOLDER "/gpi/gpsbabel.gpi"), kFixtureMore);
    // The skip comes after the stored file has been checked, so that part runs on machines without
    // GPSBabel as well.
    if (!test::HavePeer("gpsbabel")) GTEST_SKIP() << "gpsbabel not installed: only its stored file was read";
    SCOPED_TRACE("a file made by the installed GPSBabel");
    const test::TestFolder folder;
    const std::string gpx = folder.write("peer.gpx", PeerGpx(kLiveMore));
    const std::vector<std::uint32_t> palette = {0xFF00FF, 0xFF0000};
    const std::string bmp = folder.write("icon.bmp", Bmp(2, 2, 8, palette, {0, 1, 1, 0}));
    const std::string gpi = folder.pathIn("peer.gpi");
    // The command's output is of no interest; the result is the file it leaves at the given path.
    // Paths stand in single quotes so that the shell takes them as they are.
    test::CommandOutput("gpsbabel -i gpx -f '" + gpx + "' -o garmin_gpi," + kPeerOptions + ",bitmap='" + bmp + "' -F '" + gpi + "'");
    ExpectGpsBabelsFile(test::ReadWholeFile(gpi), kLiveMore);
}

}  // namespace
}  // namespace wms
