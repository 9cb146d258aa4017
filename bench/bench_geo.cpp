// Per-record cost of the coordinate work the TomTom ASCII reader and writer do:
//   reading a grid record:  OSREFtoCOORDS, COORDStoLL, OSGB36toWGS84
//   writing a grid record:  WGS84toOSGB36, LLtoCOORDS, COORDStoOSREF
//   reading a Long/Lat record: ParseAngleField in each of its three forms.

#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "geo/angle.hpp"
#include "geo/grid_ref.hpp"
#include "geo/transform.hpp"

namespace {

using namespace wms;

// WGS84 positions on a lattice over Great Britain.
std::vector<LatLon> BritishPositions() {
    std::vector<LatLon> positions;
    for (double latitude = 50.05; latitude < 58.6; latitude += 0.37) {
        for (double longitude = -5.9; longitude < 1.7; longitude += 0.41) {
            positions.push_back({latitude, longitude});
        }
    }
    return positions;
}

// The references the writer makes of those positions.
std::vector<std::string> BritishReferences() {
    std::vector<std::string> references;
    for (const LatLon& p : BritishPositions()) {
        references.push_back(COORDStoOSREF(LLtoCOORDS(WGS84toOSGB36(p, 0.0)))->str());
    }
    return references;
}

void BM_ReadGridRecord(benchmark::State& state) {
    const std::vector<std::string> references = BritishReferences();
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string& reference = references[i];
        i = (i + 1 == references.size()) ? 0 : i + 1;
        const LatLon position = OSGB36toWGS84(COORDStoLL(*OSREFtoCOORDS(reference)).position);
        benchmark::DoNotOptimize(position);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadGridRecord);

// The read path's main cost on its own, with the passes it made on average.
void BM_COORDStoLL(benchmark::State& state) {
    std::vector<GridPoint> grid;
    for (const std::string& reference : BritishReferences()) grid.push_back(*OSREFtoCOORDS(reference));
    std::size_t i = 0;
    long passes = 0;
    for (auto _ : state) {
        const GridSearch search = COORDStoLL(grid[i]);
        i = (i + 1 == grid.size()) ? 0 : i + 1;
        passes += search.passes;
        benchmark::DoNotOptimize(search);
    }
    state.counters["passes"] = static_cast<double>(passes) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_COORDStoLL);

void BM_WriteGridRecord(benchmark::State& state) {
    const std::vector<LatLon> positions = BritishPositions();
    std::size_t i = 0;
    for (auto _ : state) {
        const LatLon& position = positions[i];
        i = (i + 1 == positions.size()) ? 0 : i + 1;
        std::optional<FixedText<20>> reference = COORDStoOSREF(LLtoCOORDS(WGS84toOSGB36(position, 0.0)));
        benchmark::DoNotOptimize(reference);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteGridRecord);

void BM_ParseAngleField(benchmark::State& state, const char* longitude, const char* latitude) {
    for (auto _ : state) {
        AngleParseResult lon = ParseAngleField(longitude, Axis::Longitude);
        AngleParseResult lat = ParseAngleField(latitude, Axis::Latitude);
        benchmark::DoNotOptimize(lon);
        benchmark::DoNotOptimize(lat);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_ParseAngleField, decimal, "-0.12345", "51.50722");
BENCHMARK_CAPTURE(BM_ParseAngleField, apostrophe, "-0'7\"24.4", "51'30\"26");
BENCHMARK_CAPTURE(BM_ParseAngleField, colon, "-0:7:24.4", "51:30:26");

}  // namespace

BENCHMARK_MAIN();
