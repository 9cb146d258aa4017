// Reading and writing every format at the table's full size: 10000 entries with
// realistic names and positions spread over Great Britain, so that the grid
// reference path of the TomTom ASCII format is exercised too.
//
// Writers are timed through the same OutputFile path as a real save (temporary
// file, checked writes, fsync, rename); readers through InputFile.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/state.hpp"
#include "core/file_io.hpp"
#include "core/reporter.hpp"
#include "formats/format_table.hpp"
#include "geo/transform.hpp"

namespace {

using namespace wms;

constexpr int kEntries = kDefaultPoiCapacity;


std::filesystem::path WorkFolder() {
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() / ("wms-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

const char* const kPlaces[] = {"The Red Lion", "The Crown", "The Royal Oak", "The White Hart", "The Plough",
                               "The Swan", "The Bell", "The Kings Arms", "The Ship", "The George"};
const char* const kTowns[] = {"Amesbury", "Banbury", "Chester", "Durham", "Ely", "Frome", "Grantham",
                              "Hexham", "Ipswich", "Keswick", "Ludlow", "Malton", "Newark", "Oakham"};

// The one run the benchmarks read and write with.
struct BenchRun {
    PoiTable table;
    ConverterSettings settings;
    SilentReporter reporter;
};
BenchRun& Run() {
    static BenchRun run;
    return run;
}

// Fills a fresh table with kEntries pubs on a lattice over Great Britain.
void FillTable() {
    Run().table.clear();
    Run().settings = ConverterSettings{};
    for (int i = 0; i < kEntries; ++i) {
        PoiEntry* entry = AddEntry(Run().table, Run().reporter);
        entry->latitude = static_cast<float>(50.1 + 8.4 * ((i * 7919) % kEntries) / kEntries);
        entry->longitude = static_cast<float>(-5.6 + 7.3 * ((i * 104729) % kEntries) / kEntries);
        entry->name = std::string(kPlaces[i % 10]) + ", " + kTowns[i % 14];
        entry->comment = std::to_string(1 + i % 250) + " High Street, " + kTowns[(i / 3) % 14];
    }
}

std::string Path(std::string_view name) { return (WorkFolder() / name).string(); }

void WriteFileOnce(const WriterFormat& writer, const std::string& path, bool grid) {
    FillTable();
    Run().settings.AscCoordMode = grid;
    OutputFile out(path, Run().reporter);
    writer.write(Run().table, out, Run().settings, Run().reporter);
}

// variant: the grid reference form of .asc, the index of .ov2.
void BM_Write(benchmark::State& state, std::string extension, bool variant) {
    const WriterFormat* writer = FindWriter(extension);
    FillTable();
    Run().settings.AscCoordMode = variant && extension == "asc";
    Run().settings.OverlayIndex = variant && extension == "ov2";
    const std::string path = Path("out." + extension);
    for (auto _ : state) {
        OutputFile out(path, Run().reporter);
        writer->write(Run().table, out, Run().settings, Run().reporter);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

// The MapSource and pushpin formats have no writer: their inputs are made here.
void MakeMapSourceText(const std::string& path) {
    FillTable();
    std::ofstream out(path, std::ios::binary);
    out << "Grid\tLat/Lon hddd.ddddd\r\n\r\nHeader\tName\tDescription\tType\tPosition\tAltitude\tDepth\tProximity\r\n\r\n";
    char position[64];
    for (int i = 1; i <= Run().table.PoiCount(); ++i) {
        const PoiEntry& e = Run().table.Poi(i);
        std::snprintf(position, sizeof position, "%c%.5f %c%.5f", e.latitude < 0 ? 'S' : 'N', std::fabs(e.latitude),
                      e.longitude < 0 ? 'W' : 'E', std::fabs(e.longitude));
        out << "Waypoint\tPUB" << i << '\t' << e.name.trimmed() << "\tUser Waypoint\t" << position << '\t'
            << (i % 300) << " m\t\t" << (i % 50) << " m\r\n";
    }
}

void PutText16(std::string& bytes, std::string_view text) {
    for (char c : text) {
        bytes.push_back(c);
        bytes.push_back('\0');
    }
}

void MakePushpins(const std::string& path) {
    FillTable();
    std::string bytes(32, '\0');
    const std::int32_t count = Run().table.PoiCount();
    std::memcpy(&bytes[12], &count, 4);
    for (int i = 1; i <= Run().table.PoiCount(); ++i) {
        const PoiEntry& e = Run().table.Poi(i);
        const std::int32_t id = i, layout = 1, symbol = 3;
        const double latitude = e.latitude / 57.295780181884766, longitude = e.longitude / 57.295780181884766;
        bytes.append(reinterpret_cast<const char*>(&id), 4);
        bytes.push_back('\0');
        bytes.append(reinterpret_cast<const char*>(&latitude), 8);
        bytes.append(reinterpret_cast<const char*>(&longitude), 8);
        bytes.append(reinterpret_cast<const char*>(&layout), 4);
        bytes.append(reinterpret_cast<const char*>(&symbol), 4);
        // A text's length is a signed byte: at most 127 characters.
        const std::string_view name = e.name.trimmed().substr(0, 127), comment = e.comment.trimmed().substr(0, 127);
        bytes.push_back(static_cast<char>(name.size()));
        PutText16(bytes, name);
        bytes.push_back(static_cast<char>(comment.size()));
        PutText16(bytes, comment);
        bytes.push_back('\0');
    }
    std::ofstream(path, std::ios::binary) << bytes;
}

void BM_Read(benchmark::State& state, std::string extension, bool grid) {
    const ReaderFormat* reader = FindReader(extension);
    const std::string path = Path(std::string(grid ? "grid." : "in.") + extension);
    if (extension == "txt") {
        MakeMapSourceText(path);
    } else if (extension == "psp") {
        MakePushpins(path);
    } else if (const WriterFormat* writer = FindWriter(extension)) {
        WriteFileOnce(*writer, path, grid);
    } else {
        state.SkipWithError("no input for this reader: add a maker for it here");
        return;
    }
    for (auto _ : state) {
        Run().table.clear();
        Run().reporter.resetRun();
        InputFile in(path, Run().reporter);
        reader->read(in, Run().table, Run().settings, Run().reporter);
        if (Run().table.PoiCount() != kEntries || Run().reporter.stopRequested()) {
            state.SkipWithError("the file did not read back whole");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

// A GPX file whose one waypoint carries a comment or an attribute of the given
// size: expat holds such an item whole, and reading it must stay linear (the
// same bytes a second at every size) up to the longest item read, 16 MB.
void BM_ReadLongXmlItem(benchmark::State& state, bool attribute) {
    const auto size = static_cast<std::size_t>(state.range(0));
    const std::string path = Path(attribute ? "attribute.gpx" : "comment.gpx");
    const std::string filler(size, 'x');
    std::ofstream(path, std::ios::binary)
        << "<gpx>" << (attribute ? "" : "<!--" + filler + "-->") << "<wpt lat=\"1\" lon=\"2\""
        << (attribute ? " junk=\"" + filler + "\"" : "") << "/></gpx>";
    for (auto _ : state) {
        Run().table.clear();
        Run().reporter.resetRun();
        InputFile in(path, Run().reporter);
        FindReader("gpx")->read(in, Run().table, Run().settings, Run().reporter);
        if (Run().table.PoiCount() != 1 || Run().reporter.stopRequested()) {
            state.SkipWithError("the file was not read");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}

}  // namespace

int main(int argc, char** argv) {
    // One benchmark for each writer and reader of the format table, and one for
    // each variant of a format: the grid reference form of .asc, the index of .ov2.
    const auto milliseconds = [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond); };
    for (const WriterFormat& writer : WriterFormats()) {
        const std::string extension(writer.extension);
        milliseconds(benchmark::RegisterBenchmark(("BM_Write/" + extension).c_str(), BM_Write, extension, false));
        if (extension == "asc" || extension == "ov2") {
            const std::string name = "BM_Write/" + extension + (extension == "asc" ? "_grid" : "_indexed");
            milliseconds(benchmark::RegisterBenchmark(name.c_str(), BM_Write, extension, true));
        }
    }
    for (const ReaderFormat& reader : ReaderFormats()) {
        const std::string extension(reader.extension);
        milliseconds(benchmark::RegisterBenchmark(("BM_Read/" + extension).c_str(), BM_Read, extension, false));
        if (extension == "asc") milliseconds(benchmark::RegisterBenchmark("BM_Read/asc_grid", BM_Read, extension, true));
    }
    for (const bool attribute : {false, true}) {
        milliseconds(benchmark::RegisterBenchmark(attribute ? "BM_ReadLongXmlItem/attribute" : "BM_ReadLongXmlItem/comment",
                                                  BM_ReadLongXmlItem, attribute)
                         ->Arg(1 << 20)
                         ->Arg(4 << 20)
                         ->Arg((16 << 20) - 64));
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(WorkFolder());
    return 0;
}
