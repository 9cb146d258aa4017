// One libFuzzer harness for every reader: the build makes one target per file
// extension (WMS_FUZZ_EXTENSION), each feeding its input to the reader that the
// format table names for that extension, as if the user had opened the file.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/file_io.hpp"
#include "core/state.hpp"
#include "driver/reset.hpp"
#include "formats/format_table.hpp"
#include "geo/transform.hpp"
#include "toolkit/scripted_backend.hpp"

namespace {

wms::ScriptedBackend g_backend;
const wms::ReaderFormat* g_reader = nullptr;
int g_file = -1;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    wms::InstallToolkitBackend(&g_backend);
    wms::ResetProgramState();
    g_reader = wms::FindReader(WMS_FUZZ_EXTENSION);
    if (g_reader == nullptr) std::abort();
    // The input lives in an in-memory file that the reader opens by name.
    g_file = memfd_create("fuzz-input", 0);
    if (g_file < 0) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (ftruncate(g_file, 0) != 0 || pwrite(g_file, data, size, 0) != static_cast<ssize_t>(size)) std::abort();

    // Each input starts from the state of a fresh process.
    wms::ResetProgramState();
    wms::InputFileName = "/proc/self/fd/" + std::to_string(g_file);
    g_backend.messageBoxes.clear();
    g_backend.calls.clear();

    g_reader->read();

    if (wms::PoiCount < 0 || wms::PoiCount > wms::kPoiCapacity) std::abort();
    return 0;
}
