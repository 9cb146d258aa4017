// The converter's filters over tables of 100,000 to 1,000,000 points of interest
// over Great Britain (the command line's --max-entries raises the table's limit
// that far and beyond), named like a national list of cameras and stations, a
// tenth of them written twice a few metres apart (as when two lists are merged).
// The time per entry of --dedupe should stay flat as the table grows.
//
// Each iteration filters a fresh copy of the entries in the table; the copy is
// not timed.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/filters.hpp"
#include "core/state.hpp"
#include "core/reporter.hpp"

namespace {

using namespace wms;

constexpr std::size_t kMostEntries = 1000000;

// Built once: every run is a prefix of it, so a longer run is the same area
// filled more densely.
const std::vector<PoiEntry>& AllEntries() {
    static const std::vector<PoiEntry> entries = [] {
        std::vector<PoiEntry> built(kMostEntries);
        std::mt19937_64 random(16122026);
        std::uniform_real_distribution<double> latitude(50.1, 58.5), longitude(-5.6, 1.7);
        std::uniform_int_distribution<int> nameNumber(1, 5000), earlier(0, 1 << 30);
        std::uniform_real_distribution<double> nudge(-0.00015, 0.00015);  // up to about 17 m
        const char* const kinds[] = {"Speed camera ", "Fuel station ", "Red light camera ", "Charging point "};
        for (std::size_t i = 0; i < built.size(); ++i) {
            PoiEntry& entry = built[i];
            if (i > 0 && i % 10 == 0) {  // the same point again from another list
                entry = built[static_cast<std::size_t>(earlier(random)) % i];
                entry.latitude = static_cast<float>(entry.latitude + nudge(random));
                entry.longitude = static_cast<float>(entry.longitude + nudge(random));
                continue;
            }
            entry.latitude = static_cast<float>(latitude(random));
            entry.longitude = static_cast<float>(longitude(random));
            const int number = nameNumber(random);
            entry.name = std::string(kinds[number % 4]) + std::to_string(number);
            entry.comment = "A" + std::to_string(1 + number % 999) + " northbound";
        }
        return built;
    }();
    return entries;
}

// Runs `filter` over the table holding a fresh copy of the first state.range(0) entries.
template <typename Filter>
void RunFilter(benchmark::State& state, Filter filter) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::vector<PoiEntry>& all = AllEntries();
    PoiTable table;
    SilentReporter reporter;
    table.setCapacity(static_cast<std::int32_t>(kMostEntries));
    std::size_t kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        table.clear();
        for (std::size_t i = 0; i < count; ++i) *AddEntry(table, reporter) = all[i];
        state.ResumeTiming();
        kept = filter(table);
        benchmark::DoNotOptimize(kept);
    }
    state.SetComplexityN(state.range(0));
    state.counters["kept"] = static_cast<double>(kept);
    state.counters["per_entry_ns"] = benchmark::Counter(static_cast<double>(count) * 1e-9,
                                                        benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (const long n : {100000L, 200000L, 400000L, 700000L, 1000000L}) b->Arg(n);
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Complexity(benchmark::oN);
}

void BM_Dedupe50SameName(benchmark::State& state) {
    RunFilter(state, [](PoiTable& table) { return DropDuplicates(table, 50.0, false); });
}
BENCHMARK(BM_Dedupe50SameName)->Apply(Sizes);

void BM_Dedupe50AnyName(benchmark::State& state) {
    RunFilter(state, [](PoiTable& table) { return DropDuplicates(table, 50.0, true); });
}
BENCHMARK(BM_Dedupe50AnyName)->Apply(Sizes);

void BM_Box(benchmark::State& state) {
    RunFilter(state, [](PoiTable& table) { return KeepInBox(table, {51.0f, -1.0f, 52.5f, 0.5f}); });
}
BENCHMARK(BM_Box)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Within(benchmark::State& state) {
    RunFilter(state, [](PoiTable& table) { return KeepWithin(table, {51.5f, -0.12f, 50000.0}); });
}
BENCHMARK(BM_Within)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SortByName(benchmark::State& state) {
    RunFilter(state, [](PoiTable& table) {
        SortEntries(table, SortKey::kName);
        return static_cast<std::size_t>(table.PoiCount());
    });
}
BENCHMARK(BM_SortByName)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
