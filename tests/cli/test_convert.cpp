// waymarkshift-convert run in-process: usage errors, exit statuses and the
// option values it stores.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/convert.hpp"
#include "core/state.hpp"
#include "formats/format_table.hpp"

namespace wms {
namespace {

struct ConvertRun {
    int status = -1;
    std::string out, err;
};

ConvertRun Convert(const std::vector<std::string>& arguments) {
    std::vector<std::string> args{"waymarkshift-convert"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    std::ostringstream out, err;
    ConvertRun run;
    run.status = RunConvert(static_cast<int>(argv.size()), argv.data(), out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

class ConvertTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("wms-cli-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string path(const char* name) const { return (dir_ / name).string(); }
    std::filesystem::path dir_;
};

TEST_F(ConvertTest, UsageErrorsExitTwoAndWriteNothing) {
    const std::string in = path("in.asc"), out = path("out.csv");
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{}, "files"},
        {{in}, "at least one INPUT"},
        {{"--frobnicate", in, out}, "frobnicate"},
        {{in, path("out.xyz")}, "\"xyz\""},
        {{path("in.doc"), out}, "no reader for the extension \"doc\""},
        {{path("notes"), out}, "no reader"},
        {{"--garmin-prefix", "ABCDE", in, out}, "--garmin-prefix"},
        {{"--garmin-symbol", "20", in, out}, "--garmin-symbol"},
        {{"--garmin-symbol", "-1", in, out}, "--garmin-symbol"},
        {{"--garmin-proximity", "-0.5", in, out}, "--garmin-proximity"},
        {{"--garmin-altitude", "12.5", in, out}, "--garmin-altitude"},
        {{"--garmin-date", "2003-06-14", in, out}, "--garmin-date"},
        {{"--garmin-time", "4pm", in, out}, "--garmin-time"},
        {{"--maptech-symbol", "Unicorn", in, out}, "Unicorn"},
        {{"--maptech-prefix", std::string(31, 'p'), in, out}, "--maptech-prefix"},
    };
    for (const auto& c : cases) {
        const ConvertRun run = Convert(c.args);
        EXPECT_EQ(run.status, kConvertUsageError) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(out));
        EXPECT_FALSE(std::filesystem::exists(path("out.xyz")));
    }
}

TEST_F(ConvertTest, HelpDescribesOptionsFormatsAndExitStatuses) {
    const ConvertRun run = Convert({"--help"});
    EXPECT_EQ(run.status, kConvertDone);
    for (const char* word : {"--asc-grid", "--garmin-prefix", "--garmin-date", "--garmin-time", "--garmin-altitude",
                             "--garmin-proximity", "--garmin-symbol", "--maptech-symbol", "--maptech-prefix", "--list",
                             "--version", "TomTom Overlays (*.ov2)", "AutoRoute Continental (*.tab)", "Exit status",
                             "usage error"}) {
        EXPECT_NE(run.out.find(word), std::string::npos) << word;
    }
}

// --formats is how scripts learn the table: every reader, then every writer, in
// the table's order, and nothing else; it needs no file names.
TEST_F(ConvertTest, FormatsPrintsTheFormatTable) {
    std::string expected;
    for (const auto& f : ReaderFormats()) expected += "read " + std::string(f.extension) + " " + std::string(f.description) + "\n";
    for (const auto& f : WriterFormats()) expected += "write " + std::string(f.extension) + " " + std::string(f.description) + "\n";
    const ConvertRun run = Convert({"--formats"});
    EXPECT_EQ(run.status, kConvertDone);
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("read asc TomTom Text (*.asc)\nread ov2 "), std::string::npos);
    EXPECT_NE(run.out.find("\nwrite tab AutoRoute Continental (*.tab)\n"), std::string::npos);
}

}  // namespace
}  // namespace wms
