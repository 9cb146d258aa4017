// The libFuzzer target of the converter's filters: each input makes a table of
// 0 to 5000 entries and one to three filters with their option values, and the
// filtered table must equal what a plain pass over a copy keeps (see
// fuzz/filter_check.hpp). A difference is printed and aborts the run.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/state.hpp"
#include "fuzz/filter_check.hpp"

namespace {

constexpr std::size_t kMostEntries = 5000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string difference = wms::fuzz::CheckFiltersOnBytes({data, size}, kMostEntries);
    if (!difference.empty()) {
        std::fprintf(stderr, "filters differ from the plain pass: %s\n", difference.c_str());
        std::abort();
    }
    return 0;
}
