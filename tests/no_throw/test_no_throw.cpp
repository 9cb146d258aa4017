// Ordinary runs of the converter throw nothing. The first exception a process
// throws costs more than the rest of a short run (the unwinder first sorts its
// frame tables), so --version, --help and conversions must not go through one.
//
// This program is linked with every throw routed through CountedThrow
// (-Wl,--wrap=__cxa_throw), which counts it and throws as usual.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "cli/convert.hpp"

namespace {
int g_throws = 0;
}

extern "C" {
[[noreturn]] void __real___cxa_throw(void* exception, std::type_info* type, void (*destroy)(void*));
[[noreturn]] void __wrap___cxa_throw(void* exception, std::type_info* type, void (*destroy)(void*)) {
    ++g_throws;
    __real___cxa_throw(exception, type, destroy);
}
}

namespace wms {
namespace {

// Throws counted during one in-process run of the converter.
int ThrowsOfRun(std::vector<std::string> args) {
    args.insert(args.begin(), "waymarkshift-convert");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    std::ostringstream out, err;
    g_throws = 0;
    RunConvert(static_cast<int>(argv.size()), argv.data(), out, err);
    return g_throws;
}

TEST(NoThrow, OrdinaryRunsThrowNothing) {
    const std::string examples = WMS_EXAMPLES_FOLDER;
    const std::string out =
        (std::filesystem::temp_directory_path() / ("wms-no-throw-" + std::to_string(::getpid()) + ".mxf")).string();
    const std::vector<std::vector<std::string>> runs = {
        {"--version"},
        {"--help"},
        {"--formats"},
        {examples + "/pubs.asc", out},
        {"--max-entries", "20", "--maptech-symbol", "Fuel", examples + "/pubs.asc", out},
        {"--list", examples + "/pubs.asc"},
    };
    for (const auto& run : runs) EXPECT_EQ(ThrowsOfRun(run), 0) << run.front();
    std::filesystem::remove(out);
    // The count works: the parser reports an unknown option by throwing.
    EXPECT_GT(ThrowsOfRun({"--frobnicate", "a.asc", "b.mxf"}), 0);
}

}  // namespace
}  // namespace wms
