// Datum change and grid projection: the published figures, the search's pass
// counts, its outcome on input it cannot reach, and that the operations share
// nothing between calls.

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "geo/constants.hpp"
#include "geo/grid_ref.hpp"
#include "geo/transform.hpp"
#include "tests/test_support.hpp"

namespace wms {
namespace {

constexpr double kMetres = 0.005;    // figures given to 2 decimals
constexpr double kDegrees = 0.5e-8;  // figures given to 8 decimals
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Transform, ProjectionGivesTheKnownGridPositions) {
    const struct {
        LatLon osgb36;
        GridPoint grid;
    } cases[] = {
        {{49.0, -2.0}, {400000.00, -100000.11}},  // the true origin
        {{52.0 + 39.0 / 60 + 27.2531 / 3600, 1.0 + 43.0 / 60 + 4.5177 / 3600}, {651409.58, 313176.57}},
        {{51.49948829, -0.09839068}, {531979.12, 179606.40}},
    };
    for (const auto& c : cases) {
        const GridPoint grid = LLtoCOORDS(c.osgb36);
        EXPECT_NEAR(grid.easting, c.grid.easting, kMetres) << c.osgb36.latitude << ", " << c.osgb36.longitude;
        EXPECT_NEAR(grid.northing, c.grid.northing, kMetres) << c.osgb36.latitude << ", " << c.osgb36.longitude;
    }
}

// The height enters the forward datum change: at 1000 m the OSGB36 position
// moves by about 1e-7 degrees, so the figures are held to 1e-9 degrees.
TEST(Transform, ForwardDatumChangeWithHeight) {
    constexpr double kClose = 1e-9;
    const struct {
        LatLon wgs84;
        double height;
        LatLon osgb36;
    } cases[] = {
        {{51.5, -0.1}, 0.0, {51.49948828974702, -0.09839067638241702}},
        {{51.5, -0.1}, 1000.0, {51.49948838099057, -0.09839095658666931}},
        {{57.0, -5.0}, 0.0, {57.00020635497866, -4.998768010911609}},
        {{57.0, -5.0}, 1000.0, {57.00020633402961, -4.998768231625963}},
    };
    for (const auto& c : cases) {
        const LatLon osgb36 = WGS84toOSGB36(c.wgs84, c.height);
        EXPECT_NEAR(osgb36.latitude, c.osgb36.latitude, kClose) << c.wgs84.latitude << " at " << c.height << " m";
        EXPECT_NEAR(osgb36.longitude, c.osgb36.longitude, kClose) << c.wgs84.longitude << " at " << c.height << " m";
    }
}

TEST(Transform, ReverseDatumChange) {
    const LatLon wgs84 = OSGB36toWGS84({51.49948829, -0.09839068});
    EXPECT_NEAR(wgs84.latitude, 51.50000000, kDegrees);
    EXPECT_NEAR(wgs84.longitude, -0.10000004, kDegrees);
}

TEST(Transform, SearchGivesTheKnownPositionsAndPasses) {
    const struct {
        GridPoint grid;
        int passes;
        std::optional<LatLon> osgb36;
    } cases[] = {
        {{531979.12, 179606.40}, 5, LatLon{51.49948833, -0.09839074}},
        {{-1000000, 1950000}, 21, std::nullopt},  // the far north-west of square A: the most passes
    };
    for (const auto& c : cases) {
        const GridSearch search = COORDStoLL(c.grid);
        EXPECT_EQ(search.outcome, SearchOutcome::converged);
        EXPECT_EQ(search.passes, c.passes);
        if (c.osgb36) {
            EXPECT_NEAR(search.position.latitude, c.osgb36->latitude, kDegrees);
            EXPECT_NEAR(search.position.longitude, c.osgb36->longitude, kDegrees);
        }
    }
}

// The search starts from the projection of 52 N, 3 W held as a constant; it must
// be that projection to the last bit in this build.
TEST(Transform, SearchStartIsTheProjectionOfItsPosition) {
    const GridPoint start = LLtoCOORDS({geo::kSearchStartLatitude, geo::kSearchStartLongitude});
    EXPECT_EQ(start.easting, geo::kSearchStartEasting);
    EXPECT_EQ(start.northing, geo::kSearchStartNorthing);
}

// Every 10 km across the 25 lettered squares: converged within 21 passes, and
// projecting the result lands within a metre of where the search was asked to go.
TEST(Transform, SearchConvergesAcrossAllLetteredSquares) {
    int mostPasses = 0;
    double worstMiss = 0;
    for (double easting = -1000000; easting <= 1500000; easting += 10000) {
        for (double northing = -500000; northing <= 2000000; northing += 10000) {
            const GridSearch search = COORDStoLL({easting, northing});
            ASSERT_EQ(search.outcome, SearchOutcome::converged) << easting << ", " << northing;
            mostPasses = std::max(mostPasses, search.passes);
            const GridPoint back = LLtoCOORDS(search.position);
            worstMiss = std::max(worstMiss, std::abs(back.easting - easting) + std::abs(back.northing - northing));
        }
    }
    EXPECT_EQ(mostPasses, 21);
    EXPECT_LT(worstMiss, 1.0);
}

// The search as first written: project the search point, step by the missing
// distance, repeat. COORDStoLL reuses work between passes and starts from a
// constant; its results must stay bit for bit those of this loop.
GridSearch PlainSearch(GridPoint grid) {
    const double degreesPerMetre = 1 / (geo::kProjectionA * geo::kDegreesToRadians);
    LatLon point{52, -3};
    int passes = 0;
    for (;;) {
        ++passes;
        const GridPoint projected = LLtoCOORDS(point);
        const double dE = grid.easting - projected.easting;
        const double dN = grid.northing - projected.northing;
        point.latitude = point.latitude + degreesPerMetre * dN;
        point.longitude = point.longitude + degreesPerMetre * dE / std::cos(point.latitude * geo::kDegreesToRadians);
        if (std::abs(dE) + std::abs(dN) < 1.0) break;
    }
    return {point, passes, SearchOutcome::converged};
}

TEST(Transform, SearchIsBitIdenticalToThePlainLoop) {
    for (double easting = -1000000; easting < 1500000; easting += 37000.37) {
        for (double northing = -500000; northing < 2000000; northing += 41000.41) {
            const GridSearch plain = PlainSearch({easting, northing});
            const GridSearch search = COORDStoLL({easting, northing});
            ASSERT_EQ(search.position.latitude, plain.position.latitude) << easting << ", " << northing;
            ASSERT_EQ(search.position.longitude, plain.position.longitude) << easting << ", " << northing;
            ASSERT_EQ(search.passes, plain.passes) << easting << ", " << northing;
        }
    }
}

TEST(Transform, UnreachableGridPointsEndAtThePassLimit) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    for (const GridPoint grid : {GridPoint{kNaN, 0.0}, GridPoint{0.0, kInfinity}, GridPoint{-kInfinity, kInfinity},
                                 GridPoint{1e300, -1e300}}) {
        const GridSearch search = COORDStoLL(grid);
        EXPECT_EQ(search.outcome, SearchOutcome::passLimitReached) << grid.easting << ", " << grid.northing;
        EXPECT_EQ(search.passes, geo::kSearchPassLimit);
    }
}

// The reading path of a grid record, end to end.
TEST(Transform, ReferenceToWgs84) {
    const std::optional<GridPoint> grid = OSREFtoCOORDS("tq 31979 79606");
    ASSERT_TRUE(grid);
    const GridSearch search = COORDStoLL(*grid);
    ASSERT_EQ(search.outcome, SearchOutcome::converged);
    const LatLon wgs84 = OSGB36toWGS84(search.position);
    // The reference is cut to the metre, so within about 1.5 m of 51.5 N, 0.1 W.
    EXPECT_NEAR(wgs84.latitude, 51.5, 2e-5);
    EXPECT_NEAR(wgs84.longitude, -0.1, 3e-5);
}

// The writing path, end to end.
TEST(Transform, Wgs84ToReference) {
    const std::optional<FixedText<20>> reference = COORDStoOSREF(LLtoCOORDS(WGS84toOSGB36({51.5, -0.1}, 0.0)));
    ASSERT_TRUE(reference);
    EXPECT_EQ(reference->trimmed(), "TQ 31979 79606");
}

// Both paths on four threads at once give what they give on one: the operations
// keep nothing between calls (the sanitizer suite runs this under its checks).
TEST(Transform, ThreadsGetTheSameResultsAsOneAtATime) {
    std::vector<GridPoint> grid;
    for (double easting = -900000; easting < 1500000; easting += 123456.7) {
        for (double northing = -400000; northing < 2000000; northing += 98765.4) grid.push_back({easting, northing});
    }
    const auto run = [&grid](std::vector<GridPoint>& out) {
        for (const GridPoint& g : grid) {
            const LatLon wgs84 = OSGB36toWGS84(COORDStoLL(g).position);
            out.push_back(LLtoCOORDS(WGS84toOSGB36(wgs84, 0.0)));
        }
    };
    std::vector<GridPoint> alone;
    run(alone);
    std::vector<std::vector<GridPoint>> results(4);
    std::vector<std::thread> threads;
    for (auto& result : results) threads.emplace_back(run, std::ref(result));
    for (auto& thread : threads) thread.join();
    for (const auto& result : results) EXPECT_EQ(result, alone);
}

}  // namespace
}  // namespace wms
