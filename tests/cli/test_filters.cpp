// The converter's filters over the table: duplicates, box, radius and order,
// with positions across the 180 meridian, at the poles and exactly at the
// tolerance; every filter against a plain pass on random tables whose sizes
// cross the table's blocks; and the option values they take.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <numbers>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "core/filters.hpp"
#include "fuzz/filter_check.hpp"
#include "tests/test_support.hpp"

namespace wms {

// A parsed box or circle compared and shown whole, so that a case states every
// field it expects.
static bool operator==(const GeoBox& a, const GeoBox& b) {
    return a.south == b.south && a.west == b.west && a.north == b.north && a.east == b.east;
}
static void PrintTo(const GeoBox& box, std::ostream* out) {
    *out << "box " << box.south << ',' << box.west << ',' << box.north << ',' << box.east;
}
static bool operator==(const GeoCircle& a, const GeoCircle& b) {
    return a.latitude == b.latitude && a.longitude == b.longitude && a.metres == b.metres;
}
static void PrintTo(const GeoCircle& circle, std::ostream* out) {
    *out << "circle " << circle.latitude << ',' << circle.longitude << ' ' << circle.metres << " m";
}

namespace {

struct Point {
    const char* name;
    float latitude, longitude;
};

// Fills the table with the points, in order. Entry i's comment is "entry i" and
// its altitude i - 1, which tell equal entries apart.
void FillTable(const std::vector<Point>& points) {
    RunTable().clear();
    for (std::size_t i = 0; i < points.size(); ++i) {
        PoiEntry& entry = test::AddAt(points[i].latitude, points[i].longitude, points[i].name);
        entry.comment = "entry " + std::to_string(i + 1);
        entry.altitude = static_cast<std::int32_t>(i);
    }
}

// The comments ("entry N") of the table's entries: which are left, in order.
std::vector<std::string> Left() {
    std::vector<std::string> left;
    for (int i = 1; i <= PoiCount(); ++i) left.push_back(Poi(i).comment.str());
    return left;
}

std::vector<std::string> Numbered(std::initializer_list<int> numbers) {
    std::vector<std::string> names;
    for (const int n : numbers) names.push_back("entry " + std::to_string(n));
    return names;
}

using FilterTest = test::ProgramTest;

constexpr double kMetresPerDegree = kEarthMeanRadiusMetres * std::numbers::pi / 180.0;  // 111195.08 m
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(GreatCircleMetres, KnownDistances) {
    struct Case {
        double lat1, lon1, lat2, lon2, metres, tolerance;
    } cases[] = {
        {0, 0, 0, 1, kMetresPerDegree, 1e-6},
        {51.5, -0.12, 51.5, -0.12, 0.0, 0.0},
        {0, 179.9995, 0, -179.9995, 0.001 * kMetresPerDegree, 1e-6},  // across the 180 meridian
        {90, 0, 90, 123, 0.0, 1e-6},                                    // one pole, any longitude
        {89.999, 0, 89.999, 180, 0.002 * kMetresPerDegree, 1e-5},       // over the pole
        {-90, 0, 90, 0, std::numbers::pi * kEarthMeanRadiusMetres, 1e-6},
        {0, 0, 0, 180, std::numbers::pi * kEarthMeanRadiusMetres, 1e-6},
        {0, 10, 90, -77, std::numbers::pi / 2 * kEarthMeanRadiusMetres, 1e-6},
        {51.4700, -0.4543, 40.6413, -73.7781, 5540019.0, 1.0},  // two airports, by the haversine formula
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(GreatCircleMetres(c.lat1, c.lon1, c.lat2, c.lon2), c.metres, c.tolerance)
            << c.lat1 << "," << c.lon1 << " to " << c.lat2 << "," << c.lon2;
        EXPECT_EQ(GreatCircleMetres(c.lat1, c.lon1, c.lat2, c.lon2), GreatCircleMetres(c.lat2, c.lon2, c.lat1, c.lon1));
    }
}

struct DedupeCase {
    const char* what;
    std::vector<Point> points;
    double metres;
    bool anyName;
    std::vector<std::string> left;
};

TEST_F(FilterTest, DropDuplicates) {
    const float east = 179.9999f, west = -179.9999f;  // 22 m apart across the 180 meridian
    const DedupeCase cases[] = {
        {"same name nearby", {{"Cam", 51.5f, -0.12f}, {"Cam", 51.5002f, -0.12f}, {"Cam", 51.51f, -0.12f}}, 50, false,
         Numbered({1, 3})},
        {"names compared without blanks and case",
         {{"The Crown", 51.5f, 0.0f}, {"  the CROWN  ", 51.5f, 0.0f}, {"The Crowns", 51.5f, 0.0f}}, 50, false,
         Numbered({1, 3})},
        {"any name", {{"A", 51.5f, 0.0f}, {"B", 51.5001f, 0.0f}, {"C", 51.6f, 0.0f}}, 50, true, Numbered({1, 3})},
        {"blank names are one name", {{"", 1.0f, 1.0f}, {"   ", 1.0f, 1.0f}, {"x", 1.0f, 1.0f}}, 50, false,
         Numbered({1, 3})},
        {"only kept entries remove: a chain 40 m apart",
         {{"A", 0.0f, 0.0f}, {"A", 0.0f, 40 / kMetresPerDegree}, {"A", 0.0f, 80 / kMetresPerDegree},
          {"A", 0.0f, 120 / kMetresPerDegree}},
         50, false, Numbered({1, 3})},
        {"across the 180 meridian", {{"Buoy", 10.0f, east}, {"Buoy", 10.0f, west}, {"Buoy", 10.0f, 180.0f},
                                     {"Buoy", 10.0f, -180.0f}}, 50, false, Numbered({1})},
        {"across the 180 meridian, farther than the tolerance", {{"Buoy", 0.0f, east}, {"Buoy", 0.0f, west}}, 20,
         false, Numbered({1, 2})},
        {"at the north pole every longitude is one point",
         {{"Pole", 90.0f, 0.0f}, {"Pole", 90.0f, 120.0f}, {"Pole", 90.0f, -179.0f}, {"Pole", 89.9999f, -60.0f},
          {"Pole", -90.0f, 0.0f}},
         50, false, Numbered({1, 5})},
        {"over the pole, 67 m apart", {{"Camp", 89.9997f, 0.0f}, {"Camp", 89.9997f, 180.0f}}, 50, false,
         Numbered({1, 2})},
        {"over the pole, within 70 m", {{"Camp", 89.9997f, 0.0f}, {"Camp", 89.9997f, 180.0f}}, 70, false,
         Numbered({1})},
        {"south pole", {{"S", -90.0f, 45.0f}, {"S", -89.99999f, -135.0f}}, 5, false, Numbered({1})},
        {"tolerance 0 removes only the same position",
         {{"P", 51.5f, -0.12f}, {"P", 51.5f, -0.12f}, {"P", std::nextafter(51.5f, 90.0f), -0.12f}}, 0, false,
         Numbered({1, 3})},
        {"a tolerance past half the Earth keeps one", {{"a", 90.0f, 0.0f}, {"b", -90.0f, 0.0f}, {"c", 0.0f, 180.0f}},
         3e7, true, Numbered({1})},
        {"positions that are not numbers are kept", {{"N", kNaN, 0.0f}, {"N", kNaN, 0.0f}, {"N", 0.0f, kNaN}}, 50,
         true, Numbered({1, 2, 3})},
        {"empty", {}, 50, false, {}},
    };
    for (const DedupeCase& c : cases) {
        SCOPED_TRACE(c.what);
        FillTable(c.points);
        const std::vector<PoiEntry> before = test::TableEntries();
        EXPECT_EQ(DropDuplicates(RunTable(), c.metres, c.anyName), c.left.size());
        EXPECT_EQ(Left(), c.left);
        // A kept entry is moved whole, never changed.
        for (int i = 1; i <= PoiCount(); ++i) {
            EXPECT_TRUE(fuzz::SameEntry(Poi(i), before[static_cast<std::size_t>(Poi(i).altitude)]));
        }
    }
}

// An entry exactly at the tolerance is a duplicate; one a hair beyond it is not.
TEST_F(FilterTest, DropDuplicatesCountsTheToleranceItself) {
    const std::vector<Point> pairs[] = {
        {{"a", 51.5f, -0.12f}, {"a", 51.5004f, -0.1196f}},
        {{"a", 0.0f, 179.9998f}, {"a", 0.0003f, -179.9999f}},
        {{"a", 89.9996f, 10.0f}, {"a", 89.9997f, -170.0f}},
    };
    for (const auto& pair : pairs) {
        const double d = GreatCircleMetres(pair[0].latitude, pair[0].longitude, pair[1].latitude, pair[1].longitude);
        SCOPED_TRACE(d);
        ASSERT_GT(d, 1.0);
        FillTable(pair);
        EXPECT_EQ(DropDuplicates(RunTable(), d, false), 1u);
        FillTable(pair);
        EXPECT_EQ(DropDuplicates(RunTable(), std::nextafter(d, 0.0), false), 2u);
    }
}

// The name as dedupe compares it: without trailing blanks, in lower case.
std::string NameKey(const PoiEntry& entry) {
    std::string key(entry.name.trimmed());
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

// The grid gives the answer of comparing every entry with every kept one, on
// clusters around the places where cells wrap or crowd.
TEST_F(FilterTest, DropDuplicatesMatchesTheQuadraticAnswer) {
    std::mt19937 random(20261216);
    const Point centres[] = {{"", 0, 180}, {"", 90, 0}, {"", -90, 0}, {"", 51.5f, -0.12f}, {"", 0, 0}};
    std::vector<PoiEntry> entries;
    const char* const names[] = {"Camera", "camera ", "Fuel", "Inn"};
    for (const Point& centre : centres) {
        std::normal_distribution<double> spread(0.0, 0.003);  // about 330 m
        for (int i = 0; i < 400; ++i) {
            PoiEntry entry;
            double latitude = centre.latitude + spread(random);
            if (latitude > 90) latitude = 180 - latitude;
            if (latitude < -90) latitude = -180 - latitude;
            double longitude = centre.longitude + spread(random) * (std::abs(centre.latitude) == 90 ? 3e4 : 1);
            longitude = std::remainder(longitude, 360.0);
            entry.latitude = static_cast<float>(latitude);
            entry.longitude = static_cast<float>(longitude);
            entry.name = names[random() % 4];
            entry.altitude = static_cast<std::int32_t>(entries.size());
            entries.push_back(entry);
        }
    }
    std::vector<std::string> keys;
    for (const PoiEntry& entry : entries) keys.push_back(NameKey(entry));
    for (const double metres : {0.0, 5.0, 50.0, 400.0, 5000.0}) {
        for (const bool anyName : {false, true}) {
            SCOPED_TRACE(std::to_string(metres) + (anyName ? " any name" : " same name"));
            std::vector<std::int32_t> expected;  // the altitudes of the kept entries
            std::vector<const PoiEntry*> kept;
            for (const PoiEntry& entry : entries) {
                bool duplicate = false;
                for (const PoiEntry* other : kept) {
                    const bool sameName = anyName || keys[static_cast<std::size_t>(entry.altitude)] ==
                                                         keys[static_cast<std::size_t>(other->altitude)];
                    if (sameName && GreatCircleMetres(entry.latitude, entry.longitude, other->latitude,
                                                      other->longitude) <= metres) {
                        duplicate = true;
                        break;
                    }
                }
                if (!duplicate) {
                    kept.push_back(&entry);
                    expected.push_back(entry.altitude);
                }
            }
            RunTable().clear();
            for (const PoiEntry& entry : entries) *AddEntry() = entry;
            const std::size_t count = DropDuplicates(RunTable(), metres, anyName);
            std::vector<std::int32_t> actual;
            for (int i = 1; i <= PoiCount(); ++i) actual.push_back(Poi(i).altitude);
            EXPECT_EQ(actual, expected);
            if (metres >= 50) {
                EXPECT_LT(count, entries.size() * 9 / 10);  // the clusters hold duplicates
            }
        }
    }
}

TEST_F(FilterTest, KeepInBox) {
    const std::vector<Point> points = {
        {"1", 51.5f, -0.12f}, {"2", 50.0f, 175.0f},  {"3", 50.0f, -175.0f}, {"4", 50.0f, 180.0f},
        {"5", 50.0f, -180.0f}, {"6", 50.0f, 169.9f}, {"7", 90.0f, 0.0f},   {"8", -90.0f, 0.0f},
        {"9", kNaN, 0.0f},     {"10", 50.0f, kNaN},
    };
    struct Case {
        GeoBox box;
        std::vector<std::string> left;
    } cases[] = {
        {{51.0f, -1.0f, 52.0f, 0.0f}, Numbered({1})},
        {{51.5f, -0.12f, 51.5f, -0.12f}, Numbered({1})},  // a box that is one point: its edges belong to it
        {{40.0f, 170.0f, 60.0f, -170.0f}, Numbered({2, 3, 4, 5})},  // across the 180 meridian
        {{40.0f, 170.0f, 60.0f, 180.0f}, Numbered({2, 4, 5})},      // -180 is the same meridian as 180
        {{40.0f, -180.0f, 60.0f, -170.0f}, Numbered({3, 4, 5})},
        {{-90.0f, -180.0f, 90.0f, 180.0f}, Numbered({1, 2, 3, 4, 5, 6, 7, 8})},
        {{89.0f, 10.0f, 90.0f, 20.0f}, Numbered({7})},  // the pole lies on every meridian
        {{-90.0f, -1.0f, -89.0f, 1.0f}, Numbered({8})},
        {{0.0f, 0.0f, 10.0f, 10.0f}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.box.south) + "," + std::to_string(c.box.west) + "," +
                     std::to_string(c.box.north) + "," + std::to_string(c.box.east));
        FillTable(points);
        EXPECT_EQ(KeepInBox(RunTable(), c.box), c.left.size());
        EXPECT_EQ(Left(), c.left);
    }
}

TEST_F(FilterTest, KeepWithin) {
    const std::vector<Point> points = {
        {"1", 51.5f, -0.12f}, {"2", 0.0f, 179.99f}, {"3", 0.0f, -179.99f}, {"4", 89.5f, 123.0f},
        {"5", 89.0f, 0.0f},   {"6", kNaN, 0.0f},
    };
    struct Case {
        GeoCircle circle;
        std::vector<std::string> left;
    } cases[] = {
        {{51.5f, -0.12f, 0.0}, Numbered({1})},  // radius 0 at the entry's own position
        {{0.0f, 180.0f, 1200.0}, Numbered({2, 3})},  // 1112 m each side of the 180 meridian
        {{0.0f, 180.0f, 1000.0}, {}},
        {{90.0f, 0.0f, 100000.0}, Numbered({4})},  // 56 km and 111 km from the pole
        {{90.0f, -45.0f, 112000.0}, Numbered({4, 5})},
        {{0.0f, 0.0f, 2.1e7}, Numbered({1, 2, 3, 4, 5})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.circle.latitude) + "," + std::to_string(c.circle.longitude) + "," +
                     std::to_string(c.circle.metres));
        FillTable(points);
        EXPECT_EQ(KeepWithin(RunTable(), c.circle), c.left.size());
        EXPECT_EQ(Left(), c.left);
    }
}

TEST_F(FilterTest, SortEntriesOrdersStablyByEachKey) {
    const std::vector<Point> points = {
        {"  beta", 10.0f, 5.0f}, {"Alpha", kNaN, -5.0f}, {"alpha ", -10.0f, kNaN}, {"BETA", 10.0f, 5.0f},
        {"\xE9t\xE9", 0.0f, -180.0f}, {"Zed", -90.0f, 180.0f}, {"", 90.0f, 0.0f},
    };
    struct Case {
        SortKey key;
        std::vector<std::string> order;
    } cases[] = {
        // Byte order: blank first, letters without case, byte E9 after z.
        {SortKey::kName, Numbered({7, 2, 3, 1, 4, 6, 5})},
        {SortKey::kLatitude, Numbered({6, 3, 5, 1, 4, 7, 2})},
        {SortKey::kLongitude, Numbered({5, 2, 7, 1, 4, 6, 3})},
    };
    for (const Case& c : cases) {
        FillTable(points);
        const std::vector<PoiEntry> before = test::TableEntries();
        SortEntries(RunTable(), c.key);
        EXPECT_EQ(Left(), c.order);
        for (int i = 1; i <= PoiCount(); ++i) {
            EXPECT_TRUE(fuzz::SameEntry(Poi(i), before[static_cast<std::size_t>(Poi(i).altitude)]));
        }
    }
}

// An entry read from the same text as an edge of the box, or as its point, lies
// on it, whether a text format read it (single precision) or an overlay (whole
// units, in double precision).
TEST_F(FilterTest, AnEdgeHoldsEntriesReadFromItsTextInEitherPrecision) {
    const double latitude = 51.50001, longitude = 144.76525;  // neither a float
    ASSERT_NE(latitude, static_cast<double>(static_cast<float>(latitude)));
    ASSERT_NE(longitude, static_cast<double>(static_cast<float>(longitude)));
    const auto fill = [&] {
        RunTable().clear();
        test::AddAt(static_cast<float>(latitude), static_cast<float>(longitude), "text");
        test::AddAt(0.0f, 0.0f, "overlay");
        Poi(2).latitude = latitude;
        Poi(2).longitude = longitude;
    };
    for (const char* box : {"51.50001,144,52,145", "51,144,51.50001,145", "51,144.76525,52,145", "51,144,52,144.76525"}) {
        fill();
        EXPECT_EQ(KeepInBox(RunTable(), *ParseBox(box)), 2u) << box;
    }
    fill();
    EXPECT_EQ(KeepWithin(RunTable(), *ParseCircle("51.50001,144.76525,0")), 2u);
}

// Every filter, and runs of a few, against the plain pass over one array, on
// random tables at the ends of the table's blocks and at random sizes up to
// 5000: no entry lost, invented, changed or out of its place.
TEST_F(FilterTest, EveryFilterMatchesAPlainPassAtEverySize) {
    std::mt19937 random(23051);
    std::vector<std::size_t> sizes = fuzz::BlockEdgeSizes();
    for (int k = 0; k < 24; ++k) sizes.push_back(random() % 5001);
    std::vector<std::uint8_t> bytes;
    const auto randomBytes = [&](std::size_t count) {
        bytes.resize(count);
        for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
        return fuzz::ByteSource(bytes);
    };
    for (const std::size_t size : sizes) {
        for (int kind = 0; kind < fuzz::kFilterKinds; ++kind) {
            fuzz::ByteSource source = randomBytes(size * 24 + 256);
            const std::vector<PoiEntry> entries = fuzz::RandomEntries(source, size);
            std::vector<fuzz::FilterStep> steps = {fuzz::RandomStep(source, entries, static_cast<fuzz::FilterKind>(kind))};
            for (const fuzz::FilterStep& more : fuzz::RandomSteps(source, entries)) steps.push_back(more);
            EXPECT_EQ(fuzz::CheckFilters(entries, steps), "");
        }
    }
    // Whole cases made from random bytes, as the fuzz target makes them.
    for (int k = 0; k < 16; ++k) {
        randomBytes(random() % 60000);
        EXPECT_EQ(fuzz::CheckFiltersOnBytes(bytes, 5000), "");
    }
}

// Each of texts is refused by parse.
template <typename Parse>
void ExpectRefused(Parse parse, std::initializer_list<const char*> texts) {
    for (const char* text : texts) EXPECT_FALSE(parse(text)) << '"' << text << '"';
}

TEST(FilterOptionValues, Distance) {
    EXPECT_EQ(ParseDistance("50"), 50.0);
    EXPECT_EQ(ParseDistance("0"), 0.0);
    EXPECT_EQ(ParseDistance("12.5"), 12.5);
    ExpectRefused(ParseDistance, {"", "-1", "abc", "50m", "50 60", "1e999", "nan", "inf", "5,0"});
}

TEST(FilterOptionValues, Box) {
    EXPECT_EQ(ParseBox("50.5, -1, 52,0.25"), (GeoBox{50.5f, -1.0f, 52.0f, 0.25f}));
    EXPECT_EQ(ParseBox("-90,170,90,-170"), (GeoBox{-90.0f, 170.0f, 90.0f, -170.0f}));
    EXPECT_EQ(ParseBox("10,5,10,5"), (GeoBox{10.0f, 5.0f, 10.0f, 5.0f}));
    ExpectRefused(ParseBox, {"", "1,2,3", "1,2,3,4,5", "52,0,50,1", "-91,0,0,1", "0,0,91,1", "0,-181,1,1",
                             "0,0,1,180.5", "a,b,c,d", "1,,2,3", "1,2,3,4,", "nan,0,1,1"});
}

TEST(FilterOptionValues, Circle) {
    EXPECT_EQ(ParseCircle("51.5,-0.12,2.5"), (GeoCircle{51.5, -0.12, 2500.0}));
    ExpectRefused(ParseCircle, {"", "51.5,-0.12", "51.5,-0.12,-1", "91,0,1", "0,181,1", "0,0,1e306", "0,0,1,2"});
}

TEST(FilterOptionValues, SortKey) {
    EXPECT_EQ(ParseSortKey("name"), SortKey::kName);
    EXPECT_EQ(ParseSortKey("LAT"), SortKey::kLatitude);
    EXPECT_EQ(ParseSortKey("lon"), SortKey::kLongitude);
    ExpectRefused(ParseSortKey, {"", "size", "names", "latitude"});
}

}  // namespace
}  // namespace wms
