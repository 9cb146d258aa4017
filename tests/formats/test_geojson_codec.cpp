// The GeoJSON codec: random point lists through the encoder and back, the forms
// a document may take, malformed and hostile documents, the saved-places export
// of a map service, and GDAL's ogr2ogr as a peer that reads our documents and
// writes documents for us to read.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "formats/geojson_codec.hpp"
#include "tests/test_support.hpp"

namespace wms {
namespace {

using geojson::Decoded;
using geojson::Point;

// Decodes a document the caller expects to be accepted. The expectation is not fatal, so a failing
// test goes on with whatever points were read. The text streamed after it is evaluated only on
// failure, so the error is dereferenced only when there is one.
Decoded DecodeOk(std::string text) {
    Decoded decoded = geojson::Decode(std::move(text));
    EXPECT_FALSE(decoded.error) << geojson::Describe(*decoded.error);
    return decoded;
}

// Encodes points the caller knows to be writable as they stand: every position in range and every
// text UTF-8. A repair reported by the encoder counts as a failure here too, since a comparison
// after the round trip would then be made against altered points. As in DecodeOk, the streamed
// operands are evaluated only when the check fails.
std::string EncodeOk(const std::vector<Point>& points) {
    geojson::Encoded encoded = geojson::Encode(points);
    EXPECT_FALSE(encoded.error) << *encoded.error;
    EXPECT_TRUE(encoded.changes.empty()) << encoded.changes.front();
    return encoded.text;
}

// Sets only a position and a name. The elevation stays unset and the other texts empty, so a point
// built here also states that the decoder must not have found any of those.
Point At(float longitude, float latitude, std::string name = "") {
    Point point;
    point.longitude = longitude;
    point.latitude = latitude;
    point.name = std::move(name);
    return point;
}

// Both arguments are pasted in as raw JSON, unchecked, so a test can pass null or something
// malformed. The text before the geometry is 29 bytes long, so the geometry starts at column 30;
// the table of malformed documents counts on that.
std::string Feature(const std::string& geometry, const std::string& properties = "{}") {
    return R"({"type":"Feature","geometry":)" + geometry + R"(,"properties":)" + properties + "}";
}
std::string Collection(const std::vector<std::string>& features) {
    std::string text = R"({"type":"FeatureCollection","features":[)";
    for (std::size_t i = 0; i < features.size(); ++i) text += (i ? ",\n" : "\n") + features[i];
    return text + "\n]}";
}
// The coordinates are raw JSON and start at column 31 of the geometry, their first number at
// column 32. Inside Feature the geometry itself starts at column 30, which moves the coordinates
// to column 60.
std::string PointAt(const std::string& coordinates) { return R"({"type":"Point","coordinates":)" + coordinates + "}"; }

// ---------------------------------------------------------------- random points

// Texts made of the characters a writer gets wrong: quotes, backslashes, every
// control character, the slash, DEL, characters of two to four bytes, the line
// separators JavaScript minds, and long runs.
std::string AwkwardText(std::mt19937& random) {
    // Built once, on the first call, and shared by later calls. The piece that spells a backslash,
    // u and 0041 is six plain characters and must come back as those six, not as the letter A; the
    // e followed by a combining accent must not be merged into one character.
    static const std::vector<std::string> pieces = [] {
        std::vector<std::string> made = {"\"",     "\\",       "/",          "\x7F",          "Caf\xC3\xA9",
                                         "\xE2\x80\xA8", "\xE2\x80\xA9", "\xF0\x9F\x8D\xBA", "\xE6\x9D\xB1\xE4\xBA\xAC",
                                         "e\xCC\x81", "\\u0041", "{\"a\":[1]}", " ", "The Red Lion", "@50"};
        // The constructor taking a count and a character makes a one-byte string even for c = 0.
        // Built from a C string, the NUL would end the text and the piece would be empty.
        for (int c = 0; c < 0x20; ++c) made.emplace_back(1, static_cast<char>(c));
        return made;
    }();
    // A count of 0 gives an empty text, so empty names and comments occur as well. About one text
    // in twenty also gets a run of 100 to 3000 bytes, long enough to outgrow a small buffer.
    std::string text;
    const int count = std::uniform_int_distribution<int>(0, 12)(random);
    for (int i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
    if (random() % 20 == 0) text += std::string(std::uniform_int_distribution<int>(100, 3000)(random), 'x');
    return text;
}

// A float in [low, high], often one of the values at the edges.
float RandomFloat(std::mt19937& random, float low, float high) {
    // Five of the eight outcomes are fixed or tiny values and three draw from the whole range. The
    // range must hold 0 and 0.5, as every caller's does, because cases 2 and 4 ignore the limits:
    // case 4 gives powers of two from 2^-1 down to 2^-140, which are denormal below 2^-126.
    switch (random() % 8) {
        case 0: return low;
        case 1: return high;
        case 2: return 0.0f;
        case 3: return std::nextafter(high, 0.0f);
        case 4: return std::ldexp(1.0f, -std::uniform_int_distribution<int>(1, 140)(random));  // tiny, denormal too
        default: return std::uniform_real_distribution<float>(low, high)(random);
    }
}

// Every value stays within what the encoder takes without a change: positions in range, finite
// elevations and valid UTF-8. EncodeOk needs that. Half the points leave out the elevation, and
// category and symbol are each left empty at least half the time, so the optional parts occur in
// all combinations.
std::vector<Point> RandomPoints(std::mt19937& random, std::size_t count) {
    std::vector<Point> points(count);
    for (Point& point : points) {
        point.longitude = RandomFloat(random, -180.0f, 180.0f);
        point.latitude = RandomFloat(random, -90.0f, 90.0f);
        if (random() % 2) point.elevation = RandomFloat(random, -1e30f, 1e30f);
        point.name = AwkwardText(random);
        point.comment = AwkwardText(random);
        if (random() % 2) point.category = AwkwardText(random);
        if (random() % 2) point.symbol = AwkwardText(random);
    }
    return points;
}

// Compares representations, not values. With == a lost sign would pass, since 0.0f == -0.0f is
// true while their bits are 0x00000000 and 0x80000000.
bool SameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

// An ASSERT in a helper leaves only the helper, so the calling test continues after a mismatch.
// The size check comes first because the loop indexes both lists by the length of the first.
void ExpectSamePoints(const std::vector<Point>& got, const std::vector<Point>& expected) {
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("point " + std::to_string(i + 1));
        EXPECT_TRUE(SameBits(got[i].longitude, expected[i].longitude)) << got[i].longitude << " " << expected[i].longitude;
        EXPECT_TRUE(SameBits(got[i].latitude, expected[i].latitude)) << got[i].latitude << " " << expected[i].latitude;
        // Fatal because the lines below dereference both elevations after testing only one of
        // them.
        ASSERT_EQ(got[i].elevation.has_value(), expected[i].elevation.has_value());
        if (got[i].elevation) {
            EXPECT_TRUE(SameBits(*got[i].elevation, *expected[i].elevation)) << *got[i].elevation;
        }
        EXPECT_EQ(got[i].name, expected[i].name);
        EXPECT_EQ(got[i].comment, expected[i].comment);
        EXPECT_EQ(got[i].category, expected[i].category);
        EXPECT_EQ(got[i].symbol, expected[i].symbol);
    }
}

// Every list the encoder writes reads back to the same points: positions and
// elevations to the same bits, texts byte for byte.
TEST(GeoJsonRoundTrip, RandomPointListsReadBackAsWritten) {
    // The fixed seed makes a failure repeatable. One generator runs through all nine counts and
    // six rounds, so the 54 documents differ from one another, but changing an earlier count also
    // changes the data of every later one.
    std::mt19937 random(27);
    for (std::size_t count : {0, 1, 2, 7, 64, 255, 256, 257, 1000}) {
        for (int round = 0; round < 6; ++round) {
            SCOPED_TRACE("count " + std::to_string(count) + ", round " + std::to_string(round));
            const std::vector<Point> points = RandomPoints(random, count);
            const std::string text = EncodeOk(points);
            const Decoded decoded = DecodeOk(text);
            ExpectSamePoints(decoded.points, points);
            EXPECT_TRUE(decoded.changes.empty());
        }
    }
}

// Documents of several megabytes, whose parser index is allocated and hinted
// before the parse: read back whole, and a fault near their end (a bad
// coordinate, then bytes that are not UTF-8) still named at its line with the
// points before it kept (none for text that is no UTF-8: that is found first).
TEST(GeoJsonRoundTrip, LargeDocumentsReadBackAndNameTheirFaults) {
    std::mt19937 random(2700);
    std::vector<Point> points = RandomPoints(random, 6000);
    // Adds 400 to 999 bytes to each comment, roughly 700 on average, so 6000 points make a little
    // over 4 MiB together with their other texts. The assertion below holds the test to that size:
    // with fewer points or shorter comments it fails instead of quietly testing a small document.
    for (Point& point : points) point.comment += std::string(400 + random() % 600, 'c');
    const std::string text = EncodeOk(points);
    ASSERT_GT(text.size(), std::size_t{4} << 20);
    ExpectSamePoints(DecodeOk(text).points, points);

    const std::size_t lastLine = points.size() + 1;  // one feature a line after the collection's first
    const std::size_t lastFeature = text.rfind("\n{") + 1;
    std::string bad = text;
    // The search starts at the last feature and meets the geometry's own coordinates key first,
    // since the encoder writes the geometry before the properties that hold random text. The new
    // number becomes the first coordinate, so the array reads [1e400,longitude,latitude.
    bad.insert(text.find("[", text.find("coordinates", lastFeature)) + 1, "1e400,");
    const Decoded refused = geojson::Decode(bad);
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->line, lastLine) << geojson::Describe(*refused.error);
    EXPECT_NE(refused.error->message.find("Feature 6000: the coordinate \"1e400\" is out of range"), std::string::npos)
        << refused.error->message;
    // The fault lies in the last feature, so the 5999 points before it must all have been
    // delivered intact.
    ExpectSamePoints(refused.points, std::vector<Point>(points.begin(), points.end() - 1));

    bad = text;
    // 0xFF cannot occur anywhere in UTF-8. Put in front of the last feature's brace, it is the
    // first byte of that line, hence column 1 in the expected place.
    bad.insert(lastFeature, "\xFF");
    const Decoded notUtf8 = geojson::Decode(bad);
    ASSERT_TRUE(notUtf8.error);
    EXPECT_EQ(geojson::Describe(*notUtf8.error), "line " + std::to_string(lastLine) + ", column 1: The text is not UTF-8");
    EXPECT_TRUE(notUtf8.points.empty());
}

// The numbers alone, over many random bit patterns of each axis's range: the
// shortest text the encoder writes reads back to the very same float.
TEST(GeoJsonRoundTrip, EveryFloatReadsBackToTheSameBits) {
    std::mt19937 random(4326);
    std::vector<Point> points;
    // The finite test is needed for the elevation, which has no limit of its own, and it also
    // states that NaN and the infinities are unwanted on the axes. Elevations are checked only for
    // being finite, in the loop below.
    const auto inRange = [](float value, float limit) { return std::isfinite(value) && std::fabs(value) <= limit; };
    while (points.size() < 20000) {
        // Random bits spread the values over all exponents, so tiny and denormal floats come up
        // far more often than in a uniform draw over degrees. The cast keeps 32 bits, as the
        // generator's result type may be wider and bit_cast needs equal sizes.
        const float longitude = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        const float latitude = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        const float elevation = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        if (!inRange(longitude, 180) || !inRange(latitude, 90) || !std::isfinite(elevation)) continue;
        Point point = At(longitude, latitude);
        point.elevation = elevation;
        points.push_back(point);
    }
    ExpectSamePoints(DecodeOk(EncodeOk(points)).points, points);
}

// Decimals as other programs write them, from one digit to more than a double
// holds (plain decimals of up to 15 digits take a shorter way than the rest):
// each reads to the float of its correctly rounded double, -0 keeping its sign.
TEST(GeoJsonDecode, DecimalsOfEveryLengthReadAsCorrectlyRounded) {
    // Every text is used as a longitude, so it must stay within 180 degrees. The whole part is at
    // most 179 and up to 18 decimals follow; even 179.999999999999999999, which rounds to 180 as a
    // double, is still in range. Together with the whole part that gives 1 to 21 digits, on both
    // sides of the 15-digit limit.
    std::mt19937 random(1946);
    std::vector<std::string> texts = {"0", "-0", "-0.0", "180", "-180.000000000000", "0.1", "0.30000000000000004",
                                      "89.999999999999999", "1.000000000000001", "123.456789012345", "0.000000000000001"};
    while (texts.size() < 20000) {
        std::string text = random() % 2 ? "-" : "";
        text += std::to_string(random() % 180);
        const int decimals = static_cast<int>(random() % 19);
        if (decimals > 0) text += '.';
        for (int i = 0; i < decimals; ++i) text += static_cast<char>('0' + random() % 10);
        texts.push_back(text);
    }
    // One MultiPoint carries all the texts, each with latitude 0. Its positions come back in the
    // order written, so point i can be compared with text i.
    std::string document = R"({"type":"MultiPoint","coordinates":[)";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        document += (i ? ",[" : "[") + texts[i] + ",0]";
    }
    const Decoded decoded = DecodeOk(document + "]}");
    ASSERT_EQ(decoded.points.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // The expected value is rounded twice, first to double and then to float, as the decoder
        // does. Parsing straight to float could differ in the last bit for a decimal close to the
        // midpoint between two floats, and would then fail a correct result.
        double expected = 0;
        std::from_chars(texts[i].data(), texts[i].data() + texts[i].size(), expected);
        ASSERT_TRUE(SameBits(decoded.points[i].longitude, static_cast<float>(expected))) << texts[i];
    }
}

TEST(GeoJsonEncode, WritesOneFeatureCollectionWithOnlyThePropertiesHeld) {
    Point full = At(-0.125f, 51.5f, "Caf\xC3\xA9 \"Q\"\\\n\x01");
    full.elevation = 12.5f;
    full.comment = "Open late";
    full.category = "Pubs";
    full.symbol = "Bar";
    const std::string text = EncodeOk({full, At(7.0f, -45.25f)});
    EXPECT_EQ(text,
              "{\"type\":\"FeatureCollection\",\"features\":[\n"
              "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[-0.125,51.5,12.5]},"
              "\"properties\":{\"name\":\"Caf\xC3\xA9 \\\"Q\\\"\\\\\\n\\u0001\",\"description\":\"Open late\","
              "\"category\":\"Pubs\",\"symbol\":\"Bar\"}},\n"
              "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[7,-45.25]},\"properties\":{}}\n"
              "]}\n");
}

TEST(GeoJsonEncode, RefusesPositionsNoDocumentCanHoldAndRepairsTexts) {
    // The four bad positions are NaN, infinity, and a value just outside each axis's range. A good
    // point precedes each one, so the message must count from 1 and say Point 2, and the empty
    // text shows that the good point is not written out as half a document.
    for (const Point& bad : {At(std::nanf(""), 0), At(0, std::numeric_limits<float>::infinity()), At(180.5f, 0),
                             At(0, -90.001f)}) {
        const geojson::Encoded encoded = geojson::Encode(std::vector<Point>{At(1, 1), bad});
        ASSERT_TRUE(encoded.error);
        EXPECT_NE(encoded.error->find("Point 2 "), std::string::npos) << *encoded.error;
        EXPECT_TRUE(encoded.text.empty());
    }
    // The name is split into two literals because a hex escape takes every hex digit that follows
    // it: without the split the letter b would become part of the escape. The last byte, 0xC3,
    // begins a two-byte character whose second byte is missing.
    Point broken = At(1, 2, "a\xFF" "b\xC3");
    broken.elevation = std::numeric_limits<float>::infinity();
    const geojson::Encoded encoded = geojson::Encode(std::vector<Point>{broken});
    ASSERT_FALSE(encoded.error);
    // The point needs three repairs, two bad bytes and an infinite elevation, but only two changes
    // are reported. Each bad byte becomes U+FFFD, the bytes EF BF BD, and the elevation is dropped
    // while the point itself is kept.
    ASSERT_EQ(encoded.changes.size(), 2u);
    const Decoded decoded = DecodeOk(encoded.text);
    ASSERT_EQ(decoded.points.size(), 1u);
    EXPECT_EQ(decoded.points[0].name, "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
    EXPECT_FALSE(decoded.points[0].elevation);
}

// ---------------------------------------------------------------- reading forms

struct FormCase {
    // One accepted document and all that must come of it. The two counts default to 0, so a case
    // that does not name them also requires that nothing was left out.
    const char* what;
    std::string text;
    std::vector<Point> points;
    std::size_t otherGeometries = 0;
    std::size_t withoutPosition = 0;
};

// Overwrites all four fields, including those left to their defaults. An elevation set on the
// point beforehand is cleared unless it is passed here.
Point With(Point point, const char* comment, const char* category = "", const char* symbol = "",
           std::optional<float> elevation = std::nullopt) {
    point.comment = comment;
    point.category = category;
    point.symbol = symbol;
    point.elevation = elevation;
    return point;
}

// Which property wins depends on its key, not on its place in the object: name gives n although
// Title, title and Name come before it. An empty or unusable value counts as absent, so an empty
// name falls through to the title, and the number 12.50 keeps its last zero because its text is
// taken as written. A case with several features also checks that the points come out in document
// order.
TEST(GeoJsonDecode, TakesThePointsOfEveryForm) {
    const std::vector<FormCase> cases = {
        {"a bare Point", PointAt("[1.5,2.5]"), {At(1.5f, 2.5f)}},
        {"a third number is the elevation, more are ignored", PointAt("[1,2,300.5,7,8]"),
         {With(At(1, 2), "", "", "", 300.5f)}},
        {"a Feature", Feature(PointAt("[-3,4]"), R"({"name":"Mill"})"), {At(-3, 4, "Mill")}},
        {"members in any order",
         R"({"properties":{"name":"B"},"geometry":{"coordinates":[5,6],"type":"Point"},"type":"Feature"})",
         {At(5, 6, "B")}},
        {"a MultiPoint gives each position the feature's texts",
         Feature(R"({"type":"MultiPoint","coordinates":[[1,2],[3,4,5]]})", R"({"name":"Twin","category":"C"})"),
         {With(At(1, 2, "Twin"), "", "C"), With(At(3, 4, "Twin"), "", "C", "", 5.0f)}},
        {"nested GeometryCollections",
         R"({"type":"GeometryCollection","geometries":[)" + PointAt("[1,1]") +
             R"(,{"type":"GeometryCollection","geometries":[)" + PointAt("[2,2]") + "]}]}",
         {At(1, 1), At(2, 2)}},
        {"other geometries are counted",
         Collection({Feature(R"({"type":"LineString","coordinates":[[0,0],[1,1]]})"),
                     Feature(R"({"type":"Polygon","coordinates":[[[0,0],[1,0],[1,1],[0,0]]]})"),
                     Feature(PointAt("[9,9]"))}),
         {At(9, 9)}, 2, 0},
        {"null geometries, empty coordinates and a missing geometry are counted",
         Collection({Feature("null"), Feature(PointAt("[]")), Feature(R"({"type":"MultiPoint","coordinates":[]})"),
                     R"({"type":"Feature","properties":{"name":"nowhere"}})", Feature(PointAt("[1,1]"))}),
         {At(1, 1)}, 0, 4},
        {"an empty collection", Collection({}), {}},
        {"the first of each list of properties wins",
         Feature(PointAt("[1,1]"), R"({"Title":"T","title":"t","Name":"N","name":"n","desc":"d","description":"D",)"
                                   R"("cmt":"c","sym":"s","marker-symbol":"m","symbol":"S","category":"K"})"),
         {With(At(1, 1, "n"), "D", "K", "S")}},
        {"later lists fill in", Feature(PointAt("[1,1]"), R"({"Title":"T","cmt":"c","marker-symbol":"m"})"),
         {With(At(1, 1, "T"), "c", "", "m")}},
        {"numbers as texts, other types and empty strings ignored",
         Feature(PointAt("[1,1]"), R"({"name":"","title":12.50,"description":true,"desc":null,"category":[1],"symbol":{}})"),
         {At(1, 1, "12.50")}},
        {"ele as a number or as text; the position's own elevation wins",
         Collection({Feature(PointAt("[1,1]"), R"({"ele":" 42.5 "})"), Feature(PointAt("[2,2]"), R"({"ele":-3})"),
                     Feature(PointAt("[3,3,7]"), R"({"ele":99})"), Feature(PointAt("[4,4]"), R"({"ele":""})")}),
         {With(At(1, 1), "", "", "", 42.5f), With(At(2, 2), "", "", "", -3.0f), With(At(3, 3), "", "", "", 7.0f),
          At(4, 4)}},
        {"escapes in keys and strings",
         Feature(PointAt("[1,1]"), R"({"n\u0061me":"\u00e9\ud83c\udf7a\/\"\\\b\f\n\r\t","x\"y":1})"),
         {At(1, 1, "\xC3\xA9\xF0\x9F\x8D\xBA/\"\\\b\f\n\r\t")}},
        {"a byte order mark and white space around", "\xEF\xBB\xBF \r\n\t" + PointAt("[1,1]") + " \n", {At(1, 1)}},
        {"the edges of the ranges", Collection({Feature(PointAt("[-180,-90]")), Feature(PointAt("[180,90]")),
                                                Feature(PointAt("[-0.0,1e-45]"))}),
         {At(-180, -90), At(180, 90), At(-0.0f, 1e-45f)}},
        {"a WGS84 crs", R"({"type":"FeatureCollection","crs":{"type":"name","properties":{"name":"urn:ogc:def:crs:OGC:1.3:CRS84"}},"features":[)" +
                            Feature(PointAt("[1,1]")) + "]}",
         {At(1, 1)}},
        {"foreign members and bbox are passed over",
         R"({"type":"Feature","id":7,"bbox":[1,1,1,1],"extra":{"a":[true,false,null,-1.5e3]},"geometry":)" +
             PointAt("[1,1]") + R"(,"properties":{"location":"not an object","ele":{"x":1}}})",
         {At(1, 1)}},
    };
    for (const FormCase& form : cases) {
        SCOPED_TRACE(form.what);
        const Decoded decoded = DecodeOk(form.text);
        ExpectSamePoints(decoded.points, form.points);
        EXPECT_EQ(decoded.otherGeometries, form.otherGeometries);
        EXPECT_EQ(decoded.withoutPosition, form.withoutPosition);
    }
}

TEST(GeoJsonDecode, SaysWhatWasLeftOut) {
    const Decoded decoded = DecodeOk(Collection({
        Feature(R"({"type":"LineString","coordinates":[[0,0],[1,1]]})"),
        Feature(R"({"type":"LineString","coordinates":[[0,0],[1,1]]})"),
        Feature(R"({"type":"MultiPolygon","coordinates":[]})"),
        Feature("null"),
        Feature(PointAt("[1,1]"), R"({"ele":"high","name":"a\ud800"})"),
        Feature(PointAt("[2,2]"), R"({"ele":"1e999"})"),
    }));
    EXPECT_EQ(decoded.points.size(), 2u);
    EXPECT_EQ(decoded.changes, (std::vector<std::string>{
                                   "3 geometries that are not points were left out (2 LineString, 1 MultiPolygon)",
                                   "1 feature or geometry without a position was left out (a null geometry or empty coordinates)",
                                   "2 ele properties are not a number and left out (the first at line 6)",
                                   "1 string holds an unpaired surrogate escape, replaced by U+FFFD",
                               }));
    EXPECT_EQ(decoded.points[0].name, "a\xEF\xBF\xBD");
}

// The callback stores the point before it answers, so the one it refuses, p2, is still among those
// taken and seven are left unread. A stop is not an error. The result's own list stays empty
// because the points go to the callback instead.
TEST(GeoJsonDecode, DecodeEachStopsWhenAsked) {
    std::vector<Point> points;
    for (int i = 0; i < 10; ++i) points.push_back(At(static_cast<float>(i), 0, "p" + std::to_string(i)));
    std::vector<std::string> taken;
    const Decoded decoded = geojson::DecodeEach(EncodeOk(points), [&](const Point& point) {
        taken.push_back(point.name);
        return taken.size() < 3;
    });
    EXPECT_TRUE(decoded.stopped);
    EXPECT_FALSE(decoded.error);
    EXPECT_EQ(taken, (std::vector<std::string>{"p0", "p1", "p2"}));
    EXPECT_TRUE(decoded.points.empty());
}

// Text in the caller's own buffer is read where it is when it has the room the
// parser needs after it, and refused without.
TEST(GeoJsonDecode, TextInTheCallersBufferIsReadInPlace) {
    const std::string text = EncodeOk({At(1, 2, "a"), At(3, 4, "b")});
    // The spare bytes are filled with closing braces, so a parser that took them for part of the
    // text would find more JSON after the end and fail, where zeros might go unnoticed.
    std::vector<char> buffer(text.size() + geojson::kPadding, '}');
    std::copy(text.begin(), text.end(), buffer.begin());
    std::vector<Point> points;
    const auto take = [&](const Point& point) {
        points.push_back(point);
        return true;
    };
    EXPECT_FALSE(geojson::DecodeEach(buffer.data(), text.size(), buffer.size(), take).error);
    ExpectSamePoints(points, {At(1, 2, "a"), At(3, 4, "b")});
    // The buffer is unchanged and only the stated capacity is one byte smaller. This pins the
    // limit exactly: kPadding bytes after the text are enough and kPadding - 1 are not.
    const Decoded cramped = geojson::DecodeEach(buffer.data(), text.size(), buffer.size() - 1, take);
    ASSERT_TRUE(cramped.error);
    EXPECT_EQ(cramped.error->message, "The text has no room for the parser after it");
}

// The end of a string is searched for eight bytes at a time: names of every
// length across those steps, with an escaped quote, backslash or bracket at
// every place, and keys written with escapes, read as written; the spare bytes
// after the text hold quotes and backslashes, which must never be taken for the
// text's own.
TEST(GeoJsonDecode, EscapesAtEveryPlaceOfAStringAreRead) {
    // The text goes into a buffer with exactly kPadding bytes after it, filled with a backslash
    // and a quote in turn, starting with a backslash. A search running past the end of the text
    // would find a string end or an escape there and give a wrong result.
    const auto decodeInBuffer = [](const std::string& text) {
        std::vector<char> buffer(text.begin(), text.end());
        for (std::size_t i = 0; i < geojson::kPadding; ++i) buffer.push_back(i % 2 ? '"' : '\\');
        std::vector<Point> points;
        const Decoded decoded = geojson::DecodeEach(buffer.data(), text.size(), buffer.size(), [&](const Point& point) {
            points.push_back(point);
            return true;
        });
        EXPECT_FALSE(decoded.error) << geojson::Describe(*decoded.error) << "\n" << text;
        return points;
    };
    const std::pair<std::string, std::string> escapes[] = {{"\\\"", "\""}, {"\\\\", "\\"}, {"\\u005d", "]"}};
    for (std::size_t length = 0; length <= 20; ++length) {
        const std::string plain(length, 'p');
        for (std::size_t at = 0; at <= length; ++at) {
            for (const auto& [written, meant] : escapes) {
                SCOPED_TRACE("length " + std::to_string(length) + ", escape at " + std::to_string(at));
                const std::string raw = std::string(at, 'a') + written + std::string(length - at, 'b');
                const std::vector<Point> points = decodeInBuffer(
                    Feature(PointAt("[1,2]"), R"({"na\u006de":")" + raw + R"(","sym":")" + plain + R"("})"));
                ASSERT_EQ(points.size(), 1u);
                EXPECT_EQ(points[0].name, std::string(at, 'a') + meant + std::string(length - at, 'b'));
                EXPECT_EQ(points[0].symbol, plain);
            }
        }
    }
}

// ---------------------------------------------------------------- the saved-places export

// The export of a map service's saved places, in its current form (location
// object) and its earlier one (Title and Location object): the place's name, its
// address as the comment, and places without a position (0, 0) left out.
TEST(GeoJsonDecode, ReadsSavedPlacesExports) {
    // The third place has a position but neither name nor address, and is kept: only a missing
    // position drops a place. The folder is a string literal joined to the file name when the test
    // is compiled.
    const Decoded current = DecodeOk(test::ReadWholeFile(WMS_FIXTURES_FOLDER "/geojson/saved-places.geojson"));
    ExpectSamePoints(current.points, {With(At(-0.1276f, 51.5072f, "Trafalgar Square"), "Trafalgar Sq, London WC2N 5DS, UK"),
                                      With(At(2.2945f, 48.8584f, "Tour Eiffel"), "Champ de Mars, 75007 Paris, France"),
                                      At(-3.1883f, 55.9533f)});
    EXPECT_EQ(current.withoutPosition, 1u);
    EXPECT_EQ(current.changes,
              (std::vector<std::string>{"1 saved place was left out: the export gives no position for them (0, 0)"}));

    const Decoded earlier = DecodeOk(test::ReadWholeFile(WMS_FIXTURES_FOLDER "/geojson/saved-places-earlier.geojson"));
    ExpectSamePoints(earlier.points, {With(At(-1.2577f, 51.752f, "Radcliffe Camera"), "Radcliffe Sq, Oxford OX1 3BG, UK"),
                                      With(At(-0.1195f, 52.2043f, "King's College Chapel"), "King's Parade, Cambridge CB2 1ST, UK")});
}

// The counterpart of the saved places above: there (0, 0) means that no position is known, but in
// an ordinary document it is a real position. The rule must therefore depend on the document
// having the export's properties, not on the coordinates alone.
TEST(GeoJsonDecode, APlainPointAtZeroZeroIsKept) {
    const Decoded decoded = DecodeOk(Collection({Feature(PointAt("[0,0]"), R"({"name":"Null Island"})")}));
    ExpectSamePoints(decoded.points, {At(0, 0, "Null Island")});
}

// ---------------------------------------------------------------- malformed documents

struct BadCase {
    // The message is matched as a part, so a case need not repeat the whole wording, while line
    // and column must match exactly. Both count from 1.
    const char* what;
    std::string text;
    std::string message;  // a part of the message
    std::uint64_t line, column;
};

// Repeats the brackets directly, without recursion, so that a million levels can be built without
// using up the test's own stack.
std::string Deep(int levels, const std::string& inner) {
    return std::string(static_cast<std::size_t>(levels), '[') + inner + std::string(static_cast<std::size_t>(levels), ']');
}
// Each round wraps the text in one more collection, which opens two levels, an object and an
// array, after 43 bytes. So 32 collections use up 64 levels, and the brace of the 33rd is refused
// at column 32 * 43 + 1 = 1377, the column given in the table.
std::string NestedCollections(int levels) {
    std::string text = PointAt("[1,1]");
    for (int i = 0; i < levels; ++i) text = R"({"type":"GeometryCollection","geometries":[)" + text + "]}";
    return text;
}

// Every fault gives an error naming its line and column, and the points read
// before it; the table states the place of each.
TEST(GeoJsonDecode, MalformedDocumentsAreRefusedAtTheirPlace) {
    const std::string first = Feature(PointAt("[1,1]")) + ",\n";
    const std::vector<BadCase> cases = {
        {"empty", "", "empty", 1, 1},
        {"only white space", " \n ", "empty", 2, 2},
        {"an array", "[1,2]", "is an array, not a GeoJSON object", 1, 1},
        {"a string", "\"x\"", "is a string", 1, 1},
        {"no type", R"({"features":[]})", "has no type", 1, 1},
        {"another top-level type", R"( {"type":"Topology"})", "\"Topology\" is not GeoJSON", 1, 2},
        {"type not a string", R"({"type":7})", "type is a number, not a string", 1, 9},
        {"no features", R"({"type":"FeatureCollection"})", "has no features", 1, 1},
        {"features not an array", R"({"type":"FeatureCollection","features":{}})", "features are an object", 1, 40},
        {"a feature not an object", Collection({"3"}), "Feature 1: the feature is a number", 2, 1},
        {"a member not a Feature", Collection({R"({"type":"Point","coordinates":[1,1]})"}),
         "Feature 1: a member of the features is a \"Point\"", 2, 9},
        {"geometry a string", Collection({first + Feature("\"Point\"")}), "Feature 2: the geometry is a string", 3, 30},
        {"geometry without type", Feature(R"({"coordinates":[1,1]})"), "geometry has no type", 1, 30},
        {"Point without coordinates", Feature(R"({"type":"Point"})"), "Point has no coordinates", 1, 30},
        {"coordinates an object", PointAt("{}"), "coordinates are an object", 1, 31},
        {"a coordinate as text", PointAt("[\"1\",2]"), "coordinate is a string, not a number", 1, 32},
        {"one number", PointAt("[1]"), "needs two numbers", 1, 31},
        {"a MultiPoint position not an array", R"({"type":"MultiPoint","coordinates":[1,2]})", "position is a number", 1, 37},
        {"longitude out of range", Collection({first + Feature(PointAt("[180.0001,0]"))}),
         "Feature 2: the longitude 180.0001 is out of range", 3, 60},
        {"latitude out of range", PointAt("[0,-90.5]"), "latitude -90.5 is out of range", 1, 31},
        {"elevation beyond a float", PointAt("[0,0,1e39]"), "elevation 1e+39 is out of range", 1, 31},
        {"a huge number", PointAt("[1e400,0]"), "\"1e400\" is out of range", 1, 32},
        {"NaN", PointAt("[NaN,0]"), "no string, number, true, false or null", 1, 32},
        {"Infinity", PointAt("[1,-Infinity]"), "malformed", 1, 34},
        {"a leading zero", PointAt("[01,0]"), "\"01\" is malformed", 1, 32},
        {"a leading zero before a point", PointAt("[0,-01.5]"), "\"-01.5\" is malformed", 1, 34},
        {"two zeros", PointAt("[00,0]"), "\"00\" is malformed", 1, 32},
        {"no digit before the point", PointAt("[-.5,0]"), "\"-.5\" is malformed", 1, 32},
        {"no digit after the point", PointAt("[1.,0]"), "\"1.\" is malformed", 1, 32},
        {"two points", PointAt("[1.5.5,0]"), "\"1.5.5\" is malformed", 1, 32},
        {"a bare word in a passed-over member", R"({"type":"Point","coordinates":[1,1],"x":nul})", "no string, number", 1, 41},
        {"a bad number in a passed-over member", R"({"type":"Point","coordinates":[1,1],"x":[1.]})", "\"1.\" is malformed", 1, 42},
        {"a missing comma", PointAt("[1 2]"), "comma, colon, bracket or brace", 1, 34},
        {"cut short", Collection({first}).substr(0, 106), "ends before its arrays and objects are closed", 2, 66},
        {"cut inside a string", Collection({first}).substr(0, 60), "string is not closed", 2, 19},
        {"text after the end", PointAt("[1,1]") + "\n}", "more text after the end", 2, 1},
        {"two documents", PointAt("[1,1]") + PointAt("[2,2]"), "more text after the end", 1, 37},
        {"not UTF-8", "{\"type\":\"Point\",\n\"coordinates\":[1,1],\"x\":\"\xC3\x28\"}", "not UTF-8", 2, 26},
        {"a raw control character", "{\"type\":\"Point\",\"x\":\"a\nb\",\"coordinates\":[1,1]}", "control character", 1, 23},
        {"an unclosed string", "{\"type\":\"Point\",\n \"coordinates\":[1,1],\"x\":\"ab}", "not closed", 2, 26},
        {"a bad escape", Feature(PointAt("[1,1]"), R"({"name":"a\xb"})"), "escape JSON does not allow", 1, 90},
        {"a bad escape in a key", Feature(PointAt("[1,1]"), R"({"a\u12":1})"), "escape JSON does not allow", 1, 83},
        {"nesting beyond the limit in a passed-over member",
         R"({"type":"Point","coordinates":[1,1],"x":)" + Deep(100, "") + "}", "more than 64 levels deep", 1, 104},
        {"collections nested beyond the limit", NestedCollections(40), "more than 64 levels deep", 1, 1377},
        {"a crs that is not WGS84",
         R"({"type":"FeatureCollection","crs":{"type":"name","properties":{"name":"urn:ogc:def:crs:EPSG::27700"}},"features":[]})",
         "\"urn:ogc:def:crs:EPSG::27700\": only WGS84", 1, 35},
    };
    for (const BadCase& bad : cases) {
        SCOPED_TRACE(bad.what);
        const Decoded decoded = geojson::Decode(bad.text);
        // Fatal, because the lines below dereference the error. A document wrongly accepted
        // therefore ends the whole test, and the cases after it are not run.
        ASSERT_TRUE(decoded.error);
        EXPECT_NE(decoded.error->message.find(bad.message), std::string::npos) << decoded.error->message;
        EXPECT_EQ(decoded.error->line, bad.line) << geojson::Describe(*decoded.error);
        EXPECT_EQ(decoded.error->column, bad.column) << geojson::Describe(*decoded.error);
    }
}

TEST(GeoJsonDecode, ThePointsBeforeAnErrorAreKept) {
    const Decoded decoded =
        geojson::Decode(Collection({Feature(PointAt("[1,1]"), R"({"name":"a"})"), Feature(PointAt("[2,2]")),
                                    Feature(PointAt("[300,3]"))}));
    ASSERT_TRUE(decoded.error);
    EXPECT_EQ(geojson::Describe(*decoded.error),
              "line 4, column 60: Feature 3: the longitude 300 is out of range: it must be -180 to 180");
    ExpectSamePoints(decoded.points, {At(1, 1, "a"), At(2, 2)});
}

// A document cut at every length is refused (except whole, or cut only in its
// trailing white space), and never crashes; the same for every fixture.
TEST(GeoJsonDecode, EveryFixtureCutAtEveryLengthIsRefusedOrWhole) {
    const std::vector<std::string> fixtures = test::FixturesOf("geojson");
    // Without this, a missing or empty fixture folder would leave the loop with nothing to do and
    // the test would pass without checking anything.
    ASSERT_GE(fixtures.size(), 3u);
    for (const std::string& path : fixtures) {
        SCOPED_TRACE(path);
        const std::string text = test::ReadWholeFile(path);
        const Decoded whole = DecodeOk(text);
        // One past the closing brace, so trailing white space is not cut into. The loop stops at
        // end - 1, which still lacks that brace, so none of the cuts can be a complete document.
        // Each cut is decoded from the start, so the time grows with the square of a fixture's
        // size; keep the fixtures small.
        const std::size_t end = text.find_last_not_of(" \t\r\n") + 1;
        for (std::size_t length = 0; length < end; ++length) {
            const Decoded cut = geojson::Decode(text.substr(0, length));
            ASSERT_TRUE(cut.error) << "cut at " << length;
            EXPECT_GE(cut.error->line, 1u);
            EXPECT_LE(cut.points.size(), whole.points.size());
        }
    }
}

// Random damage to a valid document: each byte replaced in turn by the
// characters that change JSON's structure. Whatever comes out, the decoder
// never crashes and every point it gives has a position in range.
TEST(GeoJsonDecode, DamagedDocumentsNeverGivePointsOutOfRange) {
    std::mt19937 random(7946);
    const std::string text = EncodeOk(RandomPoints(random, 20));
    const std::string damage = "{}[]\",:\\0-e.n \x80\xFF";
    // Damages every third byte, one at a time, each in a fresh copy, so faults do not add up. The
    // replacement is drawn at random and may equal the byte it replaces, which leaves the document
    // valid; the test therefore accepts both outcomes.
    for (std::size_t i = 0; i < text.size(); i += 3) {
        std::string damaged = text;
        damaged[i] = damage[random() % damage.size()];
        const Decoded decoded = geojson::Decode(damaged);
        // The points are checked whether or not an error was found, since those read before a
        // fault are handed out too. A NaN would fail these checks as well, because comparisons
        // with it are false.
        for (const Point& point : decoded.points) {
            ASSERT_LE(std::fabs(point.longitude), 180.0f);
            ASSERT_LE(std::fabs(point.latitude), 90.0f);
        }
        if (decoded.error) {
            ASSERT_GE(decoded.error->line, 1u);
        }
    }
}

TEST(GeoJsonDecode, HostileSizesAreReadOrRefusedWithAMessage) {
    // A 10 MB name is read whole; the caller cuts it to its field.
    const std::string longName(10'000'000, 'n');
    const Decoded decoded = DecodeOk(Feature(PointAt("[1,1]"), R"({"name":")" + longName + "\"}"));
    ASSERT_EQ(decoded.points.size(), 1u);
    EXPECT_EQ(decoded.points[0].name.size(), longName.size());

    // Deep nesting that the walk never enters is refused too, without recursion.
    const Decoded deep = geojson::Decode(Deep(1'000'000, ""));
    // No message is checked here, because an array at the top is refused for that reason alone and
    // either fault could be the one named. The next document hides the same nesting in a member
    // the decoder passes over, where only the depth limit can refuse it.
    ASSERT_TRUE(deep.error);
    const Decoded deepMember = geojson::Decode(R"({"type":"Point","coordinates":[1,1],"x":)" + Deep(1'000'000, "") + "}");
    ASSERT_TRUE(deepMember.error);
    EXPECT_NE(deepMember.error->message.find("64 levels"), std::string::npos) << deepMember.error->message;

    // Beyond the size limit nothing is parsed.
    const Decoded huge = geojson::Decode(std::string(geojson::kMaxTextBytes + 1, ' '));
    ASSERT_TRUE(huge.error);
    // The size is judged before the content, so there is no place to name: the line is 0 and the
    // description leaves out line and column. The limit of 256 MiB is 268435456 bytes, and this
    // text is one byte longer.
    EXPECT_EQ(huge.error->line, 0u);
    EXPECT_EQ(geojson::Describe(*huge.error), "The document is 268435457 bytes; at most 256 MiB of GeoJSON is read");
}

// ---------------------------------------------------------------- GDAL's ogr2ogr as a peer

// The records of CSV text (RFC 4180: quoted fields, doubled quotes, line breaks
// inside quotes).
std::vector<std::vector<std::string>> CsvRecords(const std::string& text) {
    // Starts with one record of one empty field, so there is a current field to append to from the
    // first character. Each comma adds a field and each line break outside quotes adds a record
    // that again holds one empty field.
    std::vector<std::vector<std::string>> records(1, std::vector<std::string>(1));
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        std::string& field = records.back().back();
        if (quoted) {
            // Looks one character ahead to tell a doubled quote from a closing one and skips the
            // second of the pair, so "a""b" in quotes gives a"b. This test must come before the
            // one for a single quote, which would otherwise end the field at the first of the two.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            records.back().emplace_back();
        } else if (c == '\n') {
            records.emplace_back(1);
        } else if (c != '\r') {
            field += c;
        }
    }
    // The line break after the last record has already opened another one, which is removed here.
    // Only the last record is looked at: an empty line in the middle stays as a record with one
    // empty field.
    if (records.back().size() == 1 && records.back()[0].empty()) records.pop_back();
    return records;
}

// Points whose texts GDAL's CSV keeps as they are (it drops nothing printable,
// but a CSV cell cannot tell an empty text from none).
std::vector<Point> PeerPoints() {
    std::mt19937 random(84);
    std::vector<Point> points = RandomPoints(random, 40);
    for (Point& point : points) {
        // Goes over pointers to the four texts so that each is replaced in the point itself.
        for (std::string* text : {&point.name, &point.comment, &point.category, &point.symbol}) {
            std::string kept;
            for (char c : *text) {
                // Drops the control characters other than line break and tab. The cast matters
                // where char is signed: bytes from 0x80 up would be negative there, fail the
                // comparison and take every character outside ASCII with them.
                if (static_cast<unsigned char>(c) >= 0x20 || c == '\n' || c == '\t') kept += c;
            }
            *text = kept;
        }
        if (!point.elevation) point.elevation = 0.0f;  // GDAL gives 2D points a Z of 0
    }
    return points;
}

// Whether GDAL kept a number: to the same float, or within the fixed decimals
// it writes (a value as small as 3e-14 becomes 0; 1e-12 degree is 0.1 um).
bool PeerKept(double seen, float ours) { return SameBits(static_cast<float>(seen), ours) || std::fabs(seen - ours) < 1e-12; }

TEST(GeoJsonPeer, Ogr2ogrReadsOurDocumentsAsWeWroteThem) {
    if (!test::HavePeer("ogr2ogr")) GTEST_SKIP() << "ogr2ogr (gdal-bin) not installed: the peer test is skipped";
    const test::TestFolder folder;
    const std::vector<Point> points = PeerPoints();
    const std::string path = folder.write("ours.geojson", EncodeOk(points));
    // AS_XYZ puts the position into three columns ahead of the properties, which gives the seven
    // columns checked below. Error output is merged in, so a complaint from ogr2ogr shows up as an
    // unexpected record or header instead of being lost.
    const auto records =
        CsvRecords(test::CommandOutput("ogr2ogr -f CSV /vsistdout/ '" + path + "' -lco GEOMETRY=AS_XYZ 2>&1"));
    // One more than the points, for the header record. Fatal, as is the check for seven fields,
    // because the loop indexes the records and their fields without further tests.
    ASSERT_EQ(records.size(), points.size() + 1);
    ASSERT_EQ(records[0], (std::vector<std::string>{"X", "Y", "Z", "name", "description", "category", "symbol"}));
    for (std::size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE("point " + std::to_string(i + 1));
        const std::vector<std::string>& record = records[i + 1];
        ASSERT_EQ(record.size(), 7u);
        EXPECT_TRUE(PeerKept(std::strtod(record[0].c_str(), nullptr), points[i].longitude)) << record[0];
        EXPECT_TRUE(PeerKept(std::strtod(record[1].c_str(), nullptr), points[i].latitude)) << record[1];
        EXPECT_TRUE(PeerKept(std::strtod(record[2].c_str(), nullptr), *points[i].elevation)) << record[2];
        EXPECT_EQ(record[3], points[i].name);
        EXPECT_EQ(record[4], points[i].comment);
        EXPECT_EQ(record[5], points[i].category);
        EXPECT_EQ(record[6], points[i].symbol);
    }
}

// GDAL's own GeoJSON (indented, properties before geometry, a crs member)
// made from ours reads back to the same points.
TEST(GeoJsonPeer, Ogr2ogrsDocumentsReadAsItWroteThem) {
    if (!test::HavePeer("ogr2ogr")) GTEST_SKIP() << "ogr2ogr (gdal-bin) not installed: the peer test is skipped";
    const test::TestFolder folder;
    const std::vector<Point> points = PeerPoints();
    const std::string path = folder.write("ours.geojson", EncodeOk(points));
    // Unlike the CSV test, this leaves error output apart, because a warning mixed into the text
    // would make it invalid JSON.
    const std::string theirs = test::CommandOutput("ogr2ogr -f GeoJSON /vsistdout/ '" + path + "'");
    // Makes sure the document really carries a crs member, so that the decoder's acceptance of the
    // one GDAL writes is tested and not skipped unnoticed.
    ASSERT_NE(theirs.find("\"crs\""), std::string::npos) << theirs.substr(0, 300);
    const std::vector<Point> read = DecodeOk(theirs).points;
    ASSERT_EQ(read.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE("point " + std::to_string(i + 1));
        EXPECT_TRUE(PeerKept(read[i].longitude, points[i].longitude)) << read[i].longitude;
        EXPECT_TRUE(PeerKept(read[i].latitude, points[i].latitude)) << read[i].latitude;
        // A missing elevation counts as 0 here, so it passes only where ours was 0 or within the
        // tolerance of it. Ours can be dereferenced because PeerPoints gives every point an
        // elevation.
        EXPECT_TRUE(PeerKept(read[i].elevation.value_or(0), *points[i].elevation)) << read[i].elevation.value_or(0);
        EXPECT_EQ(read[i].name, points[i].name);
        EXPECT_EQ(read[i].comment, points[i].comment);
        EXPECT_EQ(read[i].category, points[i].category);
        EXPECT_EQ(read[i].symbol, points[i].symbol);
    }
}

}  // namespace
}  // namespace wms
