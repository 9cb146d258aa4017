// Per-record cost of the coordinate work the TomTom ASCII reader and writer do:
//   reading a grid record:  OSREFtoCOORDS, COORDStoLL, OSGB36toWGS84
//   writing a grid record:  WGS84toOSGB36, LLtoCOORDS, COORDStoOSREF
//   reading a Long/Lat record: ParseAngleField in each of its three forms.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "driver/reset.hpp"
#include "geo/angle.hpp"
#include "geo/grid_ref.hpp"
#include "geo/transform.hpp"

namespace {

using namespace wms;

struct Position {
    double latitude;
    double longitude;
};

// WGS84 positions on a lattice over Great Britain.
std::vector<Position> BritishPositions() {
    std::vector<Position> positions;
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
    for (const Position& p : BritishPositions()) {
        double latitude = p.latitude;
        double longitude = p.longitude;
        WGS84toOSGB36(latitude, longitude, 0.0);
        CoordinateSlots[ConversionSlot].latitude = latitude;
        CoordinateSlots[ConversionSlot].longitude = longitude;
        LLtoCOORDS(ConversionSlot);
        references.push_back(
            COORDStoOSREF(CoordinateSlots[ConversionSlot].easting, CoordinateSlots[ConversionSlot].northing).str());
    }
    return references;
}

void BM_ReadGridRecord(benchmark::State& state) {
    ResetProgramState();
    std::vector<std::string> references = BritishReferences();
    CoordinateSlot& slot = CoordinateSlots[ConversionSlot];
    std::size_t i = 0;
    for (auto _ : state) {
        std::string& reference = references[i];
        i = (i + 1 == references.size()) ? 0 : i + 1;
        OSREFtoCOORDS(reference, slot.easting, slot.northing);
        COORDStoLL(ConversionSlot);
        double latitude = slot.latitude;
        double longitude = slot.longitude;
        OSGB36toWGS84(latitude, longitude);
        benchmark::DoNotOptimize(latitude);
        benchmark::DoNotOptimize(longitude);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadGridRecord);

// The read path's main cost on its own, with the passes it made on average.
void BM_COORDStoLL(benchmark::State& state) {
    ResetProgramState();
    std::vector<std::pair<double, double>> grid;
    for (const std::string& reference : BritishReferences()) {
        std::string text = reference;
        double easting = 0;
        double northing = 0;
        OSREFtoCOORDS(text, easting, northing);
        grid.emplace_back(easting, northing);
    }
    CoordinateSlot& slot = CoordinateSlots[ConversionSlot];
    std::size_t i = 0;
    long passes = 0;
    for (auto _ : state) {
        slot.easting = grid[i].first;
        slot.northing = grid[i].second;
        i = (i + 1 == grid.size()) ? 0 : i + 1;
        COORDStoLL(ConversionSlot);
        passes += LastCOORDStoLLPasses();
        benchmark::DoNotOptimize(slot.latitude);
    }
    state.counters["passes"] = static_cast<double>(passes) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_COORDStoLL);

void BM_WriteGridRecord(benchmark::State& state) {
    ResetProgramState();
    const std::vector<Position> positions = BritishPositions();
    CoordinateSlot& slot = CoordinateSlots[ConversionSlot];
    std::size_t i = 0;
    for (auto _ : state) {
        slot.latitude = positions[i].latitude;
        slot.longitude = positions[i].longitude;
        i = (i + 1 == positions.size()) ? 0 : i + 1;
        WGS84toOSGB36(slot.latitude, slot.longitude, 0.0);
        LLtoCOORDS(ConversionSlot);
        FixedText<20> reference = COORDStoOSREF(slot.easting, slot.northing);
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
