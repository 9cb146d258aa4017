// One libFuzzer harness for every reader. The reader is chosen at run time from
// the format table by WMS_FUZZ_READER (an extension such as ov2), so a reader
// added to the table is fuzzed with no change here; fuzz/run runs it once per
// reader. The replay program (fuzz/replay_main.cpp) drives the same harness.

#include "fuzz/reader_fuzzer.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/state.hpp"
#include "core/file_io.hpp"
#include "core/reporter.hpp"
#include "formats/format_table.hpp"

namespace wms::fuzz {

namespace {

const ReaderFormat* g_reader = nullptr;
int g_file = -1;

}  // namespace

void SetUpHarness() {
    // The input lives in an in-memory file that the reader opens by name.
    g_file = memfd_create("fuzz-input", 0);
    if (g_file < 0) std::abort();
}

bool SelectReader(std::string_view extension) {
    const ReaderFormat* reader = FindReader(extension);
    if (reader == nullptr) return false;
    g_reader = reader;
    return true;
}

}  // namespace wms::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    wms::fuzz::SetUpHarness();
    const char* extension = std::getenv("WMS_FUZZ_READER");
    if (extension == nullptr || !wms::fuzz::SelectReader(extension)) {
        std::fprintf(stderr, "Set WMS_FUZZ_READER to the extension of a reader:");
        for (const auto& reader : wms::ReaderFormats()) {
            std::fprintf(stderr, " %.*s", static_cast<int>(reader.extension.size()), reader.extension.data());
        }
        std::fprintf(stderr, "\n");
        std::exit(2);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace wms;
    if (fuzz::g_reader == nullptr) std::abort();
    if (ftruncate(fuzz::g_file, 0) != 0 || pwrite(fuzz::g_file, data, size, 0) != static_cast<ssize_t>(size)) {
        std::abort();
    }

    // Each input is read by a run of its own: a fresh table and settings.
    PoiTable table;
    const ConverterSettings settings;
    SilentReporter reporter;
    InputFile in("/proc/self/fd/" + std::to_string(fuzz::g_file), reporter);
    fuzz::g_reader->read(in, table, settings, reporter);

    if (table.PoiCount() < 0 || table.PoiCount() > table.capacity()) std::abort();
    return 0;
}
