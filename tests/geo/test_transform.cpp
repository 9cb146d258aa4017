// Datum change and grid projection: the published figures, the search's pass
// counts, its safety on bad input, and the slot rules.

#include <cmath>
#include <limits>
#include <string>

#include "core/state.hpp"
#include "geo/constants.hpp"
#include "geo/grid_ref.hpp"
#include "geo/transform.hpp"
#include "tests/test_support.hpp"

namespace wms {
namespace {

constexpr double kMetres = 0.005;      // figures given to 2 decimals
constexpr double kDegrees = 0.5e-8;    // figures given to 8 decimals

class TransformTest : public test::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        InitCOORDS();
    }
    CoordinateSlot& conversion() { return CoordinateSlots[ConversionSlot]; }

    void Project(double latitude, double longitude) {
        conversion().latitude = latitude;
        conversion().longitude = longitude;
        LLtoCOORDS(ConversionSlot);
    }
    void Unproject(double easting, double northing) {
        conversion().easting = easting;
        conversion().northing = northing;
        COORDStoLL(ConversionSlot);
    }
};

TEST_F(TransformTest, ProjectionGivesTheKnownGridPositions) {
    Project(49.0, -2.0);  // the true origin
    EXPECT_NEAR(conversion().easting, 400000.00, kMetres);
    EXPECT_NEAR(conversion().northing, -100000.11, kMetres);

    Project(52.0 + 39.0 / 60 + 27.2531 / 3600, 1.0 + 43.0 / 60 + 4.5177 / 3600);
    EXPECT_NEAR(conversion().easting, 651409.58, kMetres);
    EXPECT_NEAR(conversion().northing, 313176.57, kMetres);
}

TEST_F(TransformTest, WritingPathFromWgs84ToReference) {
    double latitude = 51.5;
    double longitude = -0.1;
    WGS84toOSGB36(latitude, longitude, 0.0);
    EXPECT_NEAR(latitude, 51.49948829, kDegrees);
    EXPECT_NEAR(longitude, -0.09839068, kDegrees);

    Project(latitude, longitude);
    EXPECT_NEAR(conversion().easting, 531979.12, kMetres);
    EXPECT_NEAR(conversion().northing, 179606.40, kMetres);
    EXPECT_EQ(COORDStoOSREF(conversion().easting, conversion().northing).trimmed(), "TQ 31979 79606");
}

TEST_F(TransformTest, ReverseDatumChange) {
    double latitude = 51.49948829;
    double longitude = -0.09839068;
    OSGB36toWGS84(latitude, longitude);
    EXPECT_NEAR(latitude, 51.50000000, kDegrees);
    EXPECT_NEAR(longitude, -0.10000004, kDegrees);
}

// The height enters the forward datum change: at 1000 m the OSGB36 position
// moves by about 1e-7 degrees, so the figures are held to 1e-9 degrees.
TEST_F(TransformTest, HeightEntersTheForwardDatumChange) {
    constexpr double kClose = 1e-9;
    const struct {
        double latitude, longitude, height;
        double osgbLatitude, osgbLongitude;
    } cases[] = {
        {51.5, -0.1, 0.0, 51.49948828974702, -0.09839067638241702},
        {51.5, -0.1, 1000.0, 51.49948838099057, -0.09839095658666931},
        {57.0, -5.0, 0.0, 57.00020635497866, -4.998768010911609},
        {57.0, -5.0, 1000.0, 57.00020633402961, -4.998768231625963},
    };
    for (const auto& c : cases) {
        double latitude = c.latitude;
        double longitude = c.longitude;
        WGS84toOSGB36(latitude, longitude, c.height);
        EXPECT_NEAR(latitude, c.osgbLatitude, kClose) << c.latitude << " at " << c.height << " m";
        EXPECT_NEAR(longitude, c.osgbLongitude, kClose) << c.longitude << " at " << c.height << " m";
    }
}

TEST_F(TransformTest, SearchEndsWithinOneMetreInFivePasses) {
    Unproject(531979.12, 179606.40);
    EXPECT_EQ(LastCOORDStoLLPasses(), 5);
    EXPECT_NEAR(conversion().latitude, 51.49948833, kDegrees);
    EXPECT_NEAR(conversion().longitude, -0.09839074, kDegrees);
    // The search slot holds the same end point.
    EXPECT_EQ(CoordinateSlots[SearchSlot].latitude, conversion().latitude);
    EXPECT_EQ(CoordinateSlots[SearchSlot].longitude, conversion().longitude);
}

TEST_F(TransformTest, FarNorthWestOfSquareANeeds21Passes) {
    Unproject(-1000000, 1950000);
    EXPECT_EQ(LastCOORDStoLLPasses(), 21);
}

// Every 10 km across the 25 lettered squares: at most 21 passes, and projecting
// the result lands within a metre of where the search was asked to go.
TEST_F(TransformTest, SearchConvergesAcrossAllLetteredSquares) {
    int mostPasses = 0;
    double worstMiss = 0;
    for (double easting = -1000000; easting <= 1500000; easting += 10000) {
        for (double northing = -500000; northing <= 2000000; northing += 10000) {
            Unproject(easting, northing);
            mostPasses = std::max(mostPasses, LastCOORDStoLLPasses());
            LLtoCOORDS(ConversionSlot);
            worstMiss = std::max(worstMiss, std::abs(conversion().easting - easting) +
                                                std::abs(conversion().northing - northing));
        }
    }
    EXPECT_EQ(mostPasses, 21);
    EXPECT_LT(worstMiss, 1.0);
}

// The search as first written: project the search slot, step by the missing
// distance, repeat. COORDStoLL reuses work between passes; its results must stay
// bit for bit those of this loop.
struct PlainSearchResult {
    double latitude;
    double longitude;
    int passes;
};

PlainSearchResult PlainSearch(double easting, double northing) {
    const double degreesPerMetre = 1 / (geo::kProjectionA * geo::kDegreesToRadians);
    CoordinateSlot& point = CoordinateSlots[ConversionSlot];
    double latitude = 52;
    double longitude = -3;
    int passes = 0;
    for (;;) {
        ++passes;
        point.latitude = latitude;
        point.longitude = longitude;
        LLtoCOORDS(ConversionSlot);
        const double dE = easting - point.easting;
        const double dN = northing - point.northing;
        latitude = latitude + degreesPerMetre * dN;
        longitude = longitude + degreesPerMetre * dE / std::cos(latitude * geo::kDegreesToRadians);
        if (std::abs(dE) + std::abs(dN) < 1.0) break;
    }
    return {latitude, longitude, passes};
}

TEST_F(TransformTest, SearchIsBitIdenticalToThePlainLoop) {
    for (double easting = -1000000; easting < 1500000; easting += 37000.37) {
        for (double northing = -500000; northing < 2000000; northing += 41000.41) {
            const PlainSearchResult plain = PlainSearch(easting, northing);
            Unproject(easting, northing);
            ASSERT_EQ(conversion().latitude, plain.latitude) << easting << ", " << northing;
            ASSERT_EQ(conversion().longitude, plain.longitude) << easting << ", " << northing;
            ASSERT_EQ(LastCOORDStoLLPasses(), plain.passes) << easting << ", " << northing;
        }
    }
}

TEST_F(TransformTest, NonFiniteGridValuesEndTheSearch) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const auto& [easting, northing] : {std::pair{nan, 0.0}, {0.0, inf}, {-inf, inf}, {1e300, -1e300}}) {
        Unproject(easting, northing);
        EXPECT_EQ(LastCOORDStoLLPasses(), geo::kSearchPassLimit);
    }
    EXPECT_FALSE(QuitRequested());
    EXPECT_TRUE(backend().messageBoxes.empty());
}

TEST_F(TransformTest, NegativeSlotIsRefusedWithoutChangingAnything) {
    const CoordinateSlot search = CoordinateSlots[SearchSlot];
    const CoordinateSlot origin = CoordinateSlots[OriginSlot];
    for (const int slot : {SearchSlot, OriginSlot, -3}) {
        COORDStoLL(slot);
        EXPECT_EQ(LastCOORDStoLLPasses(), 0);
    }
    ASSERT_EQ(backend().messageBoxes.size(), 3u);
    const auto& box = backend().messageBoxes.front();
    EXPECT_EQ(box.title, "Error");
    EXPECT_EQ(box.text, "Bad index for COORDStoLL");
    EXPECT_EQ(box.icon, kIconExclamation);
    EXPECT_EQ(box.buttons, kButtonsOk);
    EXPECT_EQ(box.defaultButton, 1);
    EXPECT_TRUE(QuitRequested());
    EXPECT_EQ(CoordinateSlots[SearchSlot].latitude, search.latitude);
    EXPECT_EQ(CoordinateSlots[OriginSlot].northing, origin.northing);
}

// Projecting the origin slot would overwrite the values subtracted from every
// later projection; it is refused like a bad slot.
TEST_F(TransformTest, OriginSlotCannotBeProjectedOver) {
    LLtoCOORDS(OriginSlot);
    ASSERT_EQ(backend().messageBoxes.size(), 1u);
    EXPECT_EQ(backend().messageBoxes.front().text, "Bad index for LLtoCOORDS");
    EXPECT_TRUE(QuitRequested());
    const CoordinateSlot& origin = CoordinateSlots[OriginSlot];
    EXPECT_EQ(origin.latitude, 49.0);
    EXPECT_EQ(origin.longitude, -2.0);
    EXPECT_EQ(origin.northing, 5527056.0);
    EXPECT_EQ(origin.easting, -400000.0);
    Project(49.0, -2.0);
    EXPECT_NEAR(conversion().easting, 400000.00, kMetres);
}

TEST_F(TransformTest, InitCanBeRepeated) {
    Unproject(531979.12, 179606.40);
    const double latitude = conversion().latitude;
    conversion().easting = 123;
    InitCOORDS();
    EXPECT_EQ(conversion().easting, 0.0);
    EXPECT_EQ(CoordinateSlots[OriginSlot].northing, 5527056.0);
    Unproject(531979.12, 179606.40);
    EXPECT_EQ(conversion().latitude, latitude);
}

// The reading path of a grid record, end to end.
TEST_F(TransformTest, ReferenceToWgs84) {
    std::string reference = "tq 31979 79606";
    ASSERT_TRUE(OSREFtoCOORDS(reference, conversion().easting, conversion().northing));
    COORDStoLL(ConversionSlot);
    double latitude = conversion().latitude;
    double longitude = conversion().longitude;
    OSGB36toWGS84(latitude, longitude);
    // The reference is cut to the metre, so within about 1.5 m of 51.5 N, 0.1 W.
    EXPECT_NEAR(latitude, 51.5, 2e-5);
    EXPECT_NEAR(longitude, -0.1, 3e-5);
}

}  // namespace
}  // namespace wms
