// Frames a second of the map with 100,000 points: one paint of the widget
// into an image (base map, dots, selection) at the zoom of the whole world, of
// Great Britain, of a county and of a few streets, standing still and while
// panning as a drag does (the base map's picture is drawn anew whenever the
// view leaves it). Frames a second are counted in wall-clock time, as a user
// sees them. Runs on Qt's offscreen platform unless another is set.
//
//   build/bin/wms_bench_map [--benchmark_filter=Pan]

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QString>
#include <memory>
#include <random>
#include <vector>

#include "ui/qt/base_map.hpp"
#include "ui/qt/map_projection.hpp"
#include "ui/qt/map_view.hpp"

namespace {

using namespace wms;

constexpr int kPoints = 100000;
constexpr int kSelected = 1000;

// Most points over Great Britain, where most users' points are, the rest
// anywhere in the world; always the same ones.
class BenchPoints : public MapPoints {
public:
    BenchPoints() {
        std::mt19937 random(26);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        for (int i = 0; i < kPoints; ++i) {
            if (i % 5 != 0) {
                places_.push_back({50.0 + 8.6 * unit(random), -6.0 + 7.8 * unit(random)});
            } else {
                places_.push_back({-80.0 + 160.0 * unit(random), -180.0 + 360.0 * unit(random)});
            }
        }
    }
    int count() const override { return static_cast<int>(places_.size()); }
    double latitude(int row) const override { return places_[static_cast<size_t>(row)].latitude; }
    double longitude(int row) const override { return places_[static_cast<size_t>(row)].longitude; }
    QString name(int row) const override { return QString::number(row); }

private:
    struct Place {
        double latitude;
        double longitude;
    };
    std::vector<Place> places_;
};

struct Zoom {
    const char* name;
    double latitude;
    double longitude;
    double worldWidth;
};
const Zoom kZooms[] = {
    {"world", 20.0, 0.0, 1024.0},
    {"Great Britain", 54.5, -3.0, 24000.0},
    {"county", 51.4, -2.6, 400000.0},
    {"streets", 51.45, -2.59, 16000000.0},
};

// One map, its points and the image it paints into, made once for every benchmark.
struct Bench {
    Bench() : baseMap(BaseMap::load(QString::fromLatin1(kInstalledBaseMapFolder), &problem)) {}

    MapView& view(bool withBaseMap) {
        auto& map = withBaseMap ? mapWithBase : mapWithout;
        if (map == nullptr) {
            map = std::make_unique<MapView>(withBaseMap ? baseMap : nullptr, problem);
            map->resize(1024, 768);
            map->setPoints(&points);
            QList<int> selected;
            for (int row = 0; row < kPoints; row += kPoints / kSelected) selected.push_back(row);
            map->setSelectedRows(selected);
        }
        return *map;
    }

    QString problem;
    std::shared_ptr<const BaseMap> baseMap;
    BenchPoints points;
    std::unique_ptr<MapView> mapWithBase;
    std::unique_ptr<MapView> mapWithout;
    QImage frame{1024, 768, QImage::Format_ARGB32_Premultiplied};
};

// Made and ended by main, so that its widgets go before the application does.
Bench* g_bench = nullptr;
Bench& TheBench() { return *g_bench; }

void Paint(benchmark::State& state, bool pan, bool withBaseMap) {
    Bench& bench = TheBench();
    if (withBaseMap && bench.baseMap == nullptr) {
        state.SkipWithError(("no base map: " + bench.problem).toStdString().c_str());
        return;
    }
    const Zoom& zoom = kZooms[state.range(0)];
    state.SetLabel(zoom.name);
    MapView& map = bench.view(withBaseMap);
    const QPointF centre = WorldOfLatLon(zoom.latitude, zoom.longitude);
    map.setView(centre, zoom.worldWidth);
    map.render(&bench.frame);  // the base map's picture for this zoom
    int step = 0;
    for (auto _ : state) {
        if (pan) {
            // A drag of 6 pixels a frame that turns back after 400 frames, as a
            // hand does; every 80 frames or so the view leaves the cached picture.
            const int direction = (step / 400) % 2 == 0 ? 1 : -1;
            map.setView(map.centre() + QPointF(6.0, 2.0) * direction / map.worldWidth(), map.worldWidth());
            ++step;
        }
        map.render(&bench.frame);
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_PaintStill(benchmark::State& state) { Paint(state, false, true); }
void BM_PaintPanning(benchmark::State& state) { Paint(state, true, true); }
void BM_PaintPanningWithoutBaseMap(benchmark::State& state) { Paint(state, true, false); }

BENCHMARK(BM_PaintStill)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PaintPanning)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PaintPanningWithoutBaseMap)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadBaseMap(benchmark::State& state) {
    for (auto _ : state) {
        QString problem;
        auto map = BaseMap::load(QString::fromLatin1(kInstalledBaseMapFolder), &problem);
        if (map == nullptr) {
            state.SkipWithError(("no base map: " + problem).toStdString().c_str());
            return;
        }
        benchmark::DoNotOptimize(map);
    }
}
BENCHMARK(BM_LoadBaseMap)->Unit(benchmark::kMillisecond);

void BM_ReadPoints(benchmark::State& state) {
    Bench& bench = TheBench();
    MapView& map = bench.view(false);
    for (auto _ : state) map.pointsChanged();
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_ReadPoints)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Bench bench;
    g_bench = &bench;
    benchmark::RunSpecifiedBenchmarks();
    g_bench = nullptr;
    benchmark::Shutdown();
    return 0;
}
