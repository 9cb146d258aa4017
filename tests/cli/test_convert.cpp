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
#include "tests/formats/binary_bytes.hpp"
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
    // An overlay of n entries named N1, N2, ...
    std::string writeOverlay(const char* name, int n) const {
        std::string bytes;
        for (int i = 1; i <= n; ++i) {
            const std::string text = "N" + std::to_string(i) + '\0';
            bytes += test::Byte(2) + test::Int32Bytes(static_cast<std::int32_t>(13 + text.size())) +
                     test::Int32Bytes(i) + test::Int32Bytes(-i) + text;
        }
        return Write(name, bytes);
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
        {{"--max-entries", "0", in, out}, "--max-entries must be a whole number from 1 to 10000000"},
        {{"--max-entries", "10000001", in, out}, "--max-entries must be"},
        {{"--max-entries", "99999999999999999999999", in, out}, "--max-entries must be"},
        {{"--max-entries", "1e6", in, out}, "--max-entries must be"},
        {{"--max-entries", "12.5", in, out}, "--max-entries must be"},
        {{"--max-entries", "", in, out}, "--max-entries must be"},
        {{"--max-entries", "-5", in, out}, "--max-entries"},
        {{in, out, "--max-entries"}, "--max-entries"},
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
                             "--max-entries", "--ov2-index",
                             "--version", "TomTom Overlays (*.ov2)", "AutoRoute Continental (*.tab)", "Exit status",
                             "usage error"}) {
        EXPECT_NE(run.out.find(word), std::string::npos) << word;
    }
}

TEST_F(ConvertTest, MaxEntriesSetsTheLimitOfOneRun) {
    const std::string big = writeOverlay("big.ov2", kDefaultPoiCapacity + 1);
    const std::string small = writeOverlay("small.ov2", 3);
    const std::string out = path("out.ov2");

    // The window's limit by default: exit 1, the box names it, nothing saved.
    ConvertRun run = Convert({big, out});
    EXPECT_EQ(run.status, kConvertDataError);
    EXPECT_NE(run.err.find("Storage limit: Too many POI entries in file.\nMaximum is 10000"), std::string::npos)
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(out));

    // Raised, the whole file is read, written and reads back whole.
    run = Convert({"--max-entries", "10001", big, out});
    EXPECT_EQ(run.status, kConvertDone) << run.err;
    EXPECT_NE(run.out.find("10001 POI entries written"), std::string::npos) << run.out;
    EXPECT_EQ(std::filesystem::file_size(out), std::filesystem::file_size(big));
    run = Convert({"--list", "--max-entries", "10001", out});
    EXPECT_EQ(run.status, kConvertDone) << run.err;
    EXPECT_NE(run.out.find("\n 10001 "), std::string::npos);
    std::filesystem::remove(out);

    // The limit counts every input, and a lowered one is named as it is.
    for (const auto& [limit, shown] : {std::pair{"10003", "Maximum is 10003"}, std::pair{"2", "Maximum is     2"}}) {
        run = Convert({"--max-entries", limit, big, small, out});
        EXPECT_EQ(run.status, kConvertDataError);
        EXPECT_NE(run.err.find(shown), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(out));
    }

    // The next run starts from the window's limit again.
    EXPECT_EQ(Convert({big, out}).status, kConvertDataError);
}

TEST_F(ConvertTest, VersionAndHelpAnswerWhereverTheyStand) {
    for (const auto& args : {std::vector<std::string>{"--version"}, {"a.asc", "--version", "b.ov2"},
                             {"--frobnicate", "--version"}}) {
        const ConvertRun run = Convert(args);
        EXPECT_EQ(run.status, kConvertDone);
        EXPECT_EQ(run.out.rfind("Waymarkshift version", 0), 0u) << run.out;
        EXPECT_EQ(run.err, "");
    }
    const ConvertRun help = Convert({"a.asc", "-h"});
    EXPECT_EQ(help.status, kConvertDone);
    EXPECT_NE(help.out.find("--max-entries"), std::string::npos);
    EXPECT_NE(help.out.find("--ov2-index"), std::string::npos);
    // After "--" every word is a file name.
    const ConvertRun files = Convert({"--", "--version"});
    EXPECT_EQ(files.status, kConvertUsageError);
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
