// waymarkshift-convert run in-process: usage errors, exit statuses and the
// option values it stores.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/convert.hpp"
#include "core/state.hpp"
#include "resources/program_resources.hpp"
#include "resources/resource_ids.hpp"
#include "toolkit/field_rules.hpp"
#include "toolkit/resources.hpp"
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
    std::string Write(const char* name, const std::string& bytes) const {
        std::ofstream(path(name), std::ios::binary) << bytes;
        return path(name);
    }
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

TEST_F(ConvertTest, ExitStatusFollowsTheKindOfFailure) {
    std::string full;
    for (int i = 0; i <= 10000; ++i) full += "-1.5, 51.5, \"P\"\r\n";
    const std::string good = Write("good.asc", "-1.5, 51.5, \"Fine\"\r\n");
    const std::string malformed = Write("bad.asc", ";* header\r\n-1.5 51.5 \"No commas\"\r\n");
    const std::string tooMany = Write("many.asc", full);
    const std::string out = path("out.csv");
    const struct {
        std::vector<std::string> args;
        int status;
        std::string errorStart;  // standard error begins with this
    } cases[] = {
        {{good, out}, kConvertDone, ""},
        {{malformed, out}, kConvertDataError, malformed + ":2: Data Error: No comma separators\n"},
        {{good, malformed, out}, kConvertDataError, malformed + ":2: Data Error: "},
        {{tooMany, out}, kConvertDataError, tooMany + ":10001: Storage limit: Too many POI entries"},
        {{path("missing.asc"), out}, kConvertFileError, "File Error: Cannot open " + path("missing.asc")},
        {{good, path("no/such/folder/out.csv")}, kConvertFileError, "File Error: Cannot create"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(out);
        const ConvertRun run = Convert(c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.err.substr(0, c.errorStart.size()), c.errorStart);
        if (c.errorStart.empty()) {
            EXPECT_EQ(run.err, "");
        }
        EXPECT_EQ(std::filesystem::exists(out), c.status == kConvertDone) << c.args.front();
    }
}

// The converter takes an option value exactly when the option dialog's field takes it.
TEST_F(ConvertTest, OptionsFollowTheDialogFieldRules) {
    const std::string in = Write("in.asc", "-1.5, 51.5, \"Fine\"\r\n");
    const auto& dialogs = ProgramResources().dialogs;
    auto field = [&dialogs](int dialogId, int fieldId) {
        for (const auto& d : dialogs) {
            if (d.id == dialogId) return *FindControl(d, fieldId);
        }
        return ControlDescription{};
    };
    const struct {
        const char* option;
        int fieldId;
        std::vector<std::string> values;
    } cases[] = {
        {"--garmin-symbol", ids::kGarminSymbol, {"-1", "0", "19", "20"}},
        {"--garmin-proximity", ids::kGarminProximity, {"-0.5", "0", "12.5", "3e38", "3.5e38"}},
    };
    for (const auto& c : cases) {
        for (const std::string& value : c.values) {
            const bool fieldTakesIt = FieldMayLoseFocus(field(ids::kGarminDialog, c.fieldId), value);
            const ConvertRun run = Convert({c.option, value, in, path("out.wpt")});
            EXPECT_EQ(run.status == kConvertDone, fieldTakesIt) << c.option << " " << value << ": " << run.err;
        }
    }
    const ControlDescription prefix = field(ids::kGarminDialog, ids::kGarminPrefix);
    EXPECT_EQ(Convert({"--garmin-prefix", std::string(prefix.rule.maxLength, 'a'), in, path("out.wpt")}).status,
              kConvertDone);
    EXPECT_EQ(Convert({"--garmin-prefix", std::string(prefix.rule.maxLength + 1, 'a'), in, path("out.wpt")}).status,
              kConvertUsageError);

    // Every name of the dialog's symbol list, in any letter case, selects its entry.
    const auto& names = field(ids::kMaptechDialog, ids::kMaptechSymbol).entries;
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string shouted(names[i]);
        for (char& ch : shouted) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        const ConvertRun run = Convert({"--maptech-symbol", shouted, in, path("out.mxf")});
        EXPECT_EQ(run.status, kConvertDone) << shouted;
        EXPECT_EQ(MaptechOptions.symbolIndex, static_cast<int>(i + 1)) << shouted;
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
