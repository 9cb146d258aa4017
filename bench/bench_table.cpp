// The window's table with 1,000,000 entries: one frame of the table's widget
// scrolled to a new place (a page down, a jump across the table), the view
// sorted by a text and a number column, and the filter box matching a word.
// A frame must stay well under the 33 ms of 30 frames a second for the table to
// scroll without a pause; sorting and filtering happen once per click or key.
// Runs on Qt's offscreen platform unless another is set.
//
//   build/bin/wms_bench_table [--benchmark_filter=Scroll]

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <QUndoStack>
#include <memory>
#include <random>
#include <string>

#include "core/reporter.hpp"
#include "driver/session.hpp"
#include "ui/qt/poi_table_model.hpp"

namespace {

using namespace wms;

constexpr int kEntries = 1000000;

class QuietReporter final : public Reporter {
protected:
    void showFailure(const Failure&) override {}
    void showLogLine(std::string_view, bool) override {}
};

// One session of a million entries with names, comments and positions, and the
// model, view and widget over it; made once for every benchmark.
struct BigTable {
    QuietReporter reporter;
    Session session{reporter};
    QUndoStack undo;
    std::unique_ptr<PoiTableModel> model;
    std::unique_ptr<PoiTableView> view;
    std::unique_ptr<QTableView> widget;

    BigTable() {
        PoiTable& table = session.table();
        table.setCapacity(kEntries);
        std::mt19937 random(26);
        const char* words[] = {"Inn", "Church", "Station", "Bridge", "Farm", "Mill", "Lock", "Green"};
        for (int i = 0; i < kEntries; ++i) {
            PoiEntry& entry = *AddEntry(table, reporter);
            entry.name = std::string(words[random() % 8]) + " " + std::to_string(random() % 100000);
            entry.comment = std::string("near ") + words[random() % 8];
            entry.latitude = 50.0 + (random() % 860000) / 100000.0;
            entry.longitude = -6.0 + (random() % 780000) / 100000.0;
            entry.altitude = static_cast<std::int32_t>(random() % 1000);
            entry.textIsUtf8 = true;
        }
        model = std::make_unique<PoiTableModel>(session, undo);
        view = std::make_unique<PoiTableView>(*model);
        widget = std::make_unique<QTableView>();
        widget->setModel(view.get());
        widget->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        widget->verticalHeader()->setDefaultSectionSize(widget->fontMetrics().height() + 6);
        widget->resize(560, 600);
        widget->show();
        QApplication::processEvents();
    }
};

BigTable& Big() {
    static BigTable big;
    return big;
}

// One frame: the view moved by `step` rows and painted.
void Scroll(benchmark::State& state, int step) {
    BigTable& big = Big();
    QImage frame(big.widget->size(), QImage::Format_ARGB32_Premultiplied);
    QScrollBar* bar = big.widget->verticalScrollBar();
    int row = 0;
    for (auto _ : state) {
        row = (row + step) % kEntries;
        bar->setValue(row);
        QPainter painter(&frame);
        big.widget->render(&painter);
        benchmark::DoNotOptimize(frame.bits());
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
void BM_ScrollAPage(benchmark::State& state) { Scroll(state, 30); }
void BM_ScrollAcross(benchmark::State& state) { Scroll(state, 377777); }
BENCHMARK(BM_ScrollAPage)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollAcross)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SortByName(benchmark::State& state) {
    BigTable& big = Big();
    bool descending = false;
    for (auto _ : state) {
        big.view->sort(static_cast<int>(PoiColumn::Name), descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        descending = !descending;
    }
    big.view->sort(-1);
}
void BM_SortByLatitude(benchmark::State& state) {
    BigTable& big = Big();
    bool descending = false;
    for (auto _ : state) {
        big.view->sort(static_cast<int>(PoiColumn::Latitude), descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        descending = !descending;
    }
    big.view->sort(-1);
}
void BM_Filter(benchmark::State& state) {
    BigTable& big = Big();
    bool word = false;
    for (auto _ : state) {
        big.view->setFilterText(word ? "station 12" : "mill");
        word = !word;
    }
    big.view->setFilterText({});
}
BENCHMARK(BM_SortByName)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByLatitude)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Filter)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
