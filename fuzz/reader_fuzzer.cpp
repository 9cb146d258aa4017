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
#include "driver/reset.hpp"
#include "formats/format_table.hpp"
#include "toolkit/scripted_backend.hpp"

namespace wms::fuzz {

namespace {

ScriptedBackend g_backend;
const ReaderFormat* g_reader = nullptr;
int g_file = -1;

}  // namespace

void SetUpHarness() {
    InstallToolkitBackend(&g_backend);
    ResetProgramState();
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

    // Each input starts from the state of a fresh process.
    ResetProgramState();
    InputFileName = "/proc/self/fd/" + std::to_string(fuzz::g_file);
    fuzz::g_backend.messageBoxes.clear();
    fuzz::g_backend.calls.clear();

    fuzz::g_reader->read();

    if (PoiCount < 0 || PoiCount > kPoiCapacity) std::abort();
    return 0;
}
