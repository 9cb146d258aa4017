// Replays files through the fuzz harness without libFuzzer, so that every
// build (gcc included) exercises it as an ordinary test: every regular file
// under the given files and folders is fed to every reader of the format table.
// A failing input aborts, as it would under the fuzzer.
// Usage: wms_fuzz_replay FILE_OR_FOLDER...

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formats/format_table.hpp"
#include "fuzz/reader_fuzzer.hpp"

namespace {

std::vector<std::filesystem::path> FilesUnder(const std::vector<std::filesystem::path>& roots) {
    std::vector<std::filesystem::path> files;
    for (const auto& root : roots) {
        if (std::filesystem::is_regular_file(root)) files.push_back(root);
        if (!std::filesystem::is_directory(root)) continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            if (entry.is_regular_file()) files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string Contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
    const auto files = FilesUnder({argv + 1, argv + argc});
    if (files.empty()) {
        std::fprintf(stderr, "wms_fuzz_replay: no files to replay\n");
        return 2;
    }
    wms::fuzz::SetUpHarness();
    int readers = 0;
    for (const auto& reader : wms::ReaderFormats()) {
        if (!wms::fuzz::SelectReader(reader.extension)) continue;
        ++readers;
        for (const auto& file : files) {
            const std::string bytes = Contents(file);
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        }
    }
    std::printf("replayed %zu files through %d readers\n", files.size(), readers);
    return readers > 0 ? 0 : 2;
}
