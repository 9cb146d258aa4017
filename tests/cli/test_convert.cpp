// waymarkshift-convert run in-process: usage errors, exit statuses and the
// option values it stores.
#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <streambuf>
#include <sstream>
#include <string>
#include <vector>

#include "cli/convert.hpp"
#include "tests/cli/convert_run.hpp"
#include "core/number_format.hpp"
#include "core/state.hpp"
#include "resources/program_resources.hpp"
#include "resources/resource_ids.hpp"
#include "toolkit/field_rules.hpp"
#include "toolkit/resources.hpp"
#include "tests/formats/binary_bytes.hpp"
#include "formats/format_table.hpp"
#include "toolkit/toolkit.hpp"

namespace wms {
namespace {

using test::Convert;
using test::ConvertRun;

// Holds an overlay builder for the size tests and a shared check for command lines that must be
// refused.
class ConvertTest : public test::ConvertFolderTest {
protected:
    // An overlay of n entries named N1, N2, ...
    std::string writeOverlay(const char* name, int n) const {
        std::string bytes;
        for (int i = 1; i <= n; ++i) {
            // The added '\0' becomes part of the string and is counted by size(), as the record's
            // name ends with a zero byte.
            const std::string text = "N" + std::to_string(i) + '\0';
            // One record is a type byte, its total length, two coordinates and the name: 1 + 4 + 4
            // + 4 = 13 bytes before the text. For i = 1 the text is "N1" and its zero, 3 bytes, so
            // the length is 16. The coordinates i and -i keep the records apart.
            bytes += test::Byte(2) + test::Int32Bytes(static_cast<std::int32_t>(13 + text.size())) +
                     test::Int32Bytes(i) + test::Int32Bytes(-i) + text;
        }
        return write(name, bytes);
    }

    struct UsageCase {
        std::vector<std::string> args;
        const char* says;  // part of the message
    };
    // Each run ends with the usage error status before anything is read: the
    // message says what is wrong, nothing is logged and no file of notWritten is
    // written.
    static void ExpectUsageErrors(const std::vector<UsageCase>& cases, const std::vector<std::string>& notWritten) {
        for (const auto& c : cases) {
            // The brackets make an empty argument visible in the trace, as [].
            std::string arguments = "arguments:";
            for (const auto& a : c.args) arguments += " [" + a + "]";
            SCOPED_TRACE(arguments);
            const ConvertRun run = Convert(c.args);
            EXPECT_EQ(run.status, kConvertUsageError) << run.err;
            EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
            // Progress lines go to standard output, so an empty one shows that the run stopped
            // before it began to read.
            EXPECT_EQ(run.out, "");
            for (const auto& file : notWritten) EXPECT_FALSE(std::filesystem::exists(file)) << file;
        }
    }
};

TEST_F(ConvertTest, UsageErrorsExitTwoAndWriteNothing) {
    // in.asc is never created. A run that got as far as opening it would end with the file error
    // status instead of the usage error.
    const std::string in = path("in.asc"), out = path("out.csv");
    // "ANF" is there because a search through run-together month names would find it inside
    // JANFEB. 29-FEB-03 fails as 2003 is no leap year, while the next test takes 29-feb-04. The
    // 23-digit count is too large for any built-in integer type, and the last case leaves
    // --max-entries without a value.
    ExpectUsageErrors({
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
        // Values their field cannot hold, and dates and times that do not exist.
        {{"--garmin-altitude", "1000000", in, out}, "--garmin-altitude must be -9999 to 99999"},
        {{"--garmin-altitude", "100000", in, out}, "--garmin-altitude"},
        {{"--garmin-altitude", "-10000", in, out}, "--garmin-altitude"},
        {{"--garmin-date", "32-XYZ-99", in, out}, "DD-MMM-YY"},
        {{"--garmin-date", "32-JAN-03", in, out}, "--garmin-date"},
        {{"--garmin-date", "00-JAN-03", in, out}, "--garmin-date"},
        {{"--garmin-date", "31-APR-03", in, out}, "--garmin-date"},
        {{"--garmin-date", "29-FEB-03", in, out}, "--garmin-date"},
        {{"--garmin-date", "14-XUN-03", in, out}, "--garmin-date"},
        {{"--garmin-date", "14-ANF-03", in, out}, "--garmin-date"},
        {{"--garmin-time", "25:99:99", in, out}, "HH:MM:SS"},
        {{"--garmin-time", "24:00:00", in, out}, "--garmin-time"},
        {{"--garmin-time", "12:60:00", in, out}, "--garmin-time"},
        {{"--garmin-time", "12:00:60", in, out}, "--garmin-time"},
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
    }, {out, path("out.xyz")});
}

TEST_F(ConvertTest, OptionsAtTheEndsOfTheirRangesAreTaken) {
    const std::string in = path("in.asc"), out = path("out.wpt");
    // The unnamed stream is destroyed at the end of this statement, which closes the file before
    // the converter opens it.
    std::ofstream(in) << "-0.125, 51.5, \"Home\"\n";
    const ConvertRun run = Convert({"--garmin-altitude", "99999", "--garmin-date", "29-feb-04", "--garmin-time",
                                    "23:59:59", in, out});
    ASSERT_EQ(run.status, kConvertDone) << run.err;
    std::ifstream written(out, std::ios::binary);
    // The extra parentheses round the first iterator are needed: without them the line would
    // declare a function.
    const std::string bytes((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    // The month was given in small letters and must come out in capitals.
    EXPECT_NE(bytes.find(" 29-FEB-04 23:59:59 99999 Home"), std::string::npos) << bytes;
    // The lower end of the altitude range; -10000 is refused in the test above.
    EXPECT_EQ(Convert({"--garmin-altitude", "-9999", in, out}).status, kConvertDone);
}

// A stream that takes nothing, as standard output on a full disk.
class FullStream : public std::streambuf {
protected:
    // The buffer has no room of its own, so the first character written already comes here.
    // Returning eof makes the stream go bad, and errno holds the reason that the converter is
    // expected to report.
    int overflow(int) override {
        errno = ENOSPC;
        return traits_type::eof();
    }
};

TEST_F(ConvertTest, OutputThatCannotBeWrittenEndsTheRunWithStatusThree) {
    const std::string in = path("in.asc");
    std::ofstream(in) << "-0.125, 51.5, \"Home\"\n";
    // Three kinds of standard output: a listing, the progress lines of a conversion, and the help
    // text.
    const std::vector<std::string> cases[] = {{"--list", in}, {in, path("out.csv")}, {"--help"}};
    for (const auto& args : cases) {
        // A new buffer and stream for each case, because a stream that has failed stays failed.
        FullStream full;
        std::ostream out(&full);
        std::ostringstream err;
        EXPECT_EQ(test::RunConvertWith(args, out, err), kConvertFileError) << args[0];
        // The reason is the one the first failed write met, however late the run noticed.
        EXPECT_NE(err.str().find("waymarkshift-convert: cannot write to standard output: No space left on device\n"),
                  std::string::npos)
            << err.str();
    }
}

TEST_F(ConvertTest, HelpDescribesOptionsFormatsAndExitStatuses) {
    const ConvertRun run = Convert({"--help"});
    EXPECT_EQ(run.status, kConvertDone);
    // Only the presence of each word is checked, not its wording or place. A new option is covered
    // once it is added to this list.
    for (const char* word : {"--asc-grid", "--garmin-prefix", "--garmin-date", "--garmin-time", "--garmin-altitude",
                             "--garmin-proximity", "--garmin-symbol", "--maptech-symbol", "--maptech-prefix", "--list",
                             "--max-entries", "--ov2-index",
                             "--version", "TomTom Overlays (*.ov2)", "AutoRoute Continental (*.tab)", "Exit status",
                             "usage error"}) {
        EXPECT_NE(run.out.find(word), std::string::npos) << word;
    }
}

// A TomTom ASCII file of these lines, each "longitude, latitude, name".
std::string AsciiFile(const std::vector<std::string>& lines) {
    std::string text = ";* test\r\n";
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

// The names of the entries a --list run printed, in order.
std::vector<std::string> ListedNames(const std::string& listing) {
    std::vector<std::string> names;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        const auto quote = line.find('"');
        // The "Reading" lines are not entries, and they are skipped even when they contain a
        // quote.
        if (quote == std::string::npos || line.starts_with("Reading")) continue;
        // Takes the text between the first two quotes. Should the second be absent, the length
        // becomes huge and substr stops at the end of the line.
        names.push_back(line.substr(quote + 1, line.find('"', quote + 1) - quote - 1));
    }
    return names;
}

TEST_F(ConvertTest, FilterValuesAreCheckedBeforeAnythingIsRead) {
    // The input does not exist: reading it would end with status 3.
    const std::string in = path("missing.asc"), out = path("out.ov2");
    // "nan" is listed because common number parsers accept it. A faulty second --dedupe must be
    // caught although the first is good, and --dedupe-any-name is refused without --dedupe.
    // --bbox=-10,... joins the value with "=" since it begins with a minus sign; there it is the
    // longitude -200 that is out of range.
    ExpectUsageErrors({
        {{"--dedupe", "-5", in, out}, "--dedupe"},
        {{"--dedupe", "abc", in, out}, "--dedupe"},
        {{"--dedupe", "nan", in, out}, "--dedupe"},
        {{"--dedupe", "50", "--dedupe", "5 m", in, out}, "--dedupe"},
        {{"--dedupe-any-name", in, out}, "--dedupe-any-name"},
        {{"--bbox", "50,0,51", in, out}, "--bbox"},
        {{"--bbox", "52,0,50,1", in, out}, "SOUTH not above NORTH"},
        {{"--bbox=-10,-200,10,20", in, out}, "--bbox"},
        {{"--bbox", "a,b,c,d", in, out}, "--bbox"},
        {{"--within", "51.5,-0.12,-1", in, out}, "--within"},
        {{"--within", "91,0,1", in, out}, "--within"},
        {{"--within", "51.5,-0.12", in, out}, "--within"},
        {{"--sort", "size", in, out}, "--sort"},
        {{"--sort", "name", "--sort", "height", in, out}, "--sort"},
    }, {out});
}

TEST_F(ConvertTest, FiltersRunInTheOrderGivenWithOneLogLineEach) {
    const std::string in = path("in.asc"), out = path("out.asc");
    // 1 and 2 are 11 m apart, 3 is 22 m from 1 across no border, 4 is far away.
    write("in.asc", AsciiFile({"  -0.12000,  51.50000, \"Zed\"", "  -0.12000,  51.50010, \"Alpha\"",
                              "  -0.12000,  51.50020, \"zed\"", "   2.35000,  48.85000, \"Paris\""}));
    struct Case {
        std::vector<std::string> filters;
        std::vector<std::string> logged;  // the filter lines, in order
        std::vector<std::string> names;   // the entries saved
    } cases[] = {
        {{"--dedupe", "50", "--dedupe-any-name", "--sort", "name"},
         {"--dedupe 50 --dedupe-any-name: 2 POI entries removed, 2 left", "--sort name: 0 POI entries removed, 2 left"},
         {"Paris", "Zed"}},
        {{"--sort", "name", "--dedupe", "50", "--dedupe-any-name"},
         {"--sort name: 0 POI entries removed, 4 left", "--dedupe 50 --dedupe-any-name: 2 POI entries removed, 2 left"},
         {"Alpha", "Paris"}},
        {{"--dedupe", "50"}, {"--dedupe 50: 1 POI entries removed, 3 left"}, {"Zed", "Alpha", "Paris"}},
        {{"--dedupe", "5"}, {"--dedupe 5: 0 POI entries removed, 4 left"}, {"Zed", "Alpha", "zed", "Paris"}},
        {{"--within", "51.5,-0.12,1", "--sort", "lat", "--bbox", "51.50005,-1,52,0"},
         {"--within 51.5,-0.12,1: 1 POI entries removed, 3 left", "--sort lat: 0 POI entries removed, 3 left",
          "--bbox 51.50005,-1,52,0: 1 POI entries removed, 2 left"},
         {"Alpha", "zed"}},
        {{"--bbox", "40,2,50,3", "--sort", "lon"},
         {"--bbox 40,2,50,3: 3 POI entries removed, 1 left", "--sort lon: 0 POI entries removed, 1 left"}, {"Paris"}},
    };
    // Removing duplicates keeps the entry that comes first, so the order of the filters matters.
    // Deduping first keeps Zed, which stands first in the file; sorting by name first puts Alpha
    // in front, and Alpha is kept instead. Without --dedupe-any-name only entries of the same name
    // count as duplicates, with letter case ignored: zed goes because of Zed, and Alpha stays. A
    // distance of 5 removes nothing, as the nearest two are 11 m apart.
    for (const Case& c : cases) {
        std::vector<std::string> args = c.filters;
        args.push_back(in);
        args.push_back(out);
        const ConvertRun run = Convert(args);
        ASSERT_EQ(run.status, kConvertDone) << run.err;
        // The leading line break and the "Output to" appended below pin the filter lines down:
        // they must follow each other with nothing between them and come directly before the
        // output line.
        std::string expected = "\n";
        for (const auto& line : c.logged) expected += line + "\n";
        EXPECT_NE(run.out.find(expected + "Output to"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("\n" + std::to_string(c.names.size()) + " POI entries written\n"), std::string::npos);
        // The saved file reads back to the entries kept, in their order.
        const ConvertRun back = Convert({"--list", out});
        // Compares in order, so it checks the sorting as well as which entries were kept.
        EXPECT_EQ(ListedNames(back.out), c.names) << c.filters[0];
    }
}

TEST_F(ConvertTest, FiltersThatLeaveNothingSaveTheFormatsEmptyFile) {
    const std::string in = path("in.asc");
    write("in.asc", AsciiFile({"  -0.12000,  51.50000, \"Zed\"", "   2.35000,  48.85000, \"Paris\""}));
    for (const char* name : {"empty.ov2", "empty.asc", "empty.wpt", "empty.mxf", "empty.csv"}) {
        const std::string out = path(name);
        // Neither London nor Paris lies anywhere near latitude 0, longitude 0, so both entries go.
        const ConvertRun run = Convert({"--within", "0,0,10", in, out});
        ASSERT_EQ(run.status, kConvertDone) << run.err;
        EXPECT_NE(run.out.find("\n--within 0,0,10: 2 POI entries removed, none left\n"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("\n0 POI entries written\n"), std::string::npos) << run.out;
        ASSERT_TRUE(std::filesystem::exists(out)) << name;
        if (std::string(name).ends_with(".csv")) continue;  // no reader
        const ConvertRun back = Convert({"--list", out});
        EXPECT_EQ(back.status, kConvertDone) << name << back.err;
        EXPECT_TRUE(ListedNames(back.out).empty()) << name;
    }
    // An overlay is nothing but a run of records, so one without entries has no bytes at all.
    EXPECT_EQ(std::filesystem::file_size(path("empty.ov2")), 0u);
}

TEST_F(ConvertTest, ListShowsTheFilteredTable) {
    const std::string in = path("in.asc");
    write("in.asc", AsciiFile({"  -0.12000,  51.50000, \"Zed\"", "   2.35000,  48.85000, \"Paris\"",
                              " 179.99990,   0.00000, \"East\"", "-179.99990,   0.00000, \"West\""}));
    // The west edge, 179, is greater than the east edge, -179, which makes the box cross the 180
    // degree meridian. East and West both lie in it, 0.0001 degrees from that line on either side.
    const ConvertRun run = Convert({"--list", "--bbox=-1,179,1,-179", "--sort", "lon", in});
    ASSERT_EQ(run.status, kConvertDone) << run.err;
    // Sorting goes by the plain number, so -179.9999 comes before 179.9999 although the two points
    // are neighbours.
    EXPECT_EQ(ListedNames(run.out), (std::vector<std::string>{"West", "East"}));
    // The value was given with "=", but the log shows it after a space.
    EXPECT_NE(run.out.find("--bbox -1,179,1,-179: 2 POI entries removed, 2 left\n"), std::string::npos) << run.out;
}

TEST_F(ConvertTest, MaxEntriesSetsTheLimitOfOneRun) {
    // One entry more than the default capacity, the smallest file that must fail without
    // --max-entries.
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
    // Equal sizes show that no record was lost or cut short on the way through.
    EXPECT_EQ(std::filesystem::file_size(out), std::filesystem::file_size(big));
    // Listing fills the same kind of table, so it needs the raised limit as well.
    run = Convert({"--list", "--max-entries", "10001", out});
    EXPECT_EQ(run.status, kConvertDone) << run.err;
    EXPECT_NE(run.out.find("\n10001 "), std::string::npos);
    std::filesystem::remove(out);

    // The limit counts every input, and a lowered one is named as it is.
    for (const auto& [limit, shown] : {std::pair{"10003", "Maximum is 10003"}, std::pair{"2", "Maximum is     2"}}) {
        // The big file's 10001 entries fit under 10003, but the 3 of the small one bring the total
        // to 10004. With a limit of 2 the first file alone is too much. The message pads the
        // number to five places, hence the run of spaces before the 2.
        run = Convert({"--max-entries", limit, big, small, out});
        EXPECT_EQ(run.status, kConvertDataError);
        EXPECT_NE(run.err.find(shown), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(out));
    }

    // The next run starts from the window's limit again.
    EXPECT_EQ(Convert({big, out}).status, kConvertDataError);
}

TEST_F(ConvertTest, VersionAndHelpAnswerWhereverTheyStand) {
    // --version must win even beside an unknown option and beside files that do not exist.
    for (const auto& args : {std::vector<std::string>{"--version"}, {"a.asc", "--version", "b.ov2"},
                             {"--frobnicate", "--version"}}) {
        const ConvertRun run = Convert(args);
        EXPECT_EQ(run.status, kConvertDone);
        // Searching backwards from position 0 can match only there, so this tests how the text
        // begins.
        EXPECT_EQ(run.out.rfind("Waymarkshift version", 0), 0u) << run.out;
        EXPECT_EQ(run.err, "");
    }
    const ConvertRun help = Convert({"a.asc", "-h"});
    EXPECT_EQ(help.status, kConvertDone);
    EXPECT_NE(help.out.find("--max-entries"), std::string::npos);
    EXPECT_NE(help.out.find("--ov2-index"), std::string::npos);
    // After "--" every word is a file name.
    const ConvertRun files = Convert({"--", "--version"});
    // Here --version counts as a single file name, and one name is too few for a conversion.
    EXPECT_EQ(files.status, kConvertUsageError);
}

TEST_F(ConvertTest, ExitStatusFollowsTheKindOfFailure) {
    std::string full;
    for (int i = 0; i <= 10000; ++i) full += "-1.5, 51.5, \"P\"\r\n";
    const std::string good = write("good.asc", "-1.5, 51.5, \"Fine\"\r\n");
    // The fault is on the second line, after the comment, so the expected ":2:" shows that comment
    // lines are counted too.
    const std::string malformed = write("bad.asc", ";* header\r\n-1.5 51.5 \"No commas\"\r\n");
    const std::string tooMany = write("many.asc", full);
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
        // Clears away the output of the case before, so that the check at the end of the loop
        // speaks for this run only.
        std::filesystem::remove(out);
        const ConvertRun run = Convert(c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.err.substr(0, c.errorStart.size()), c.errorStart);
        // An empty errorStart would match any text in the comparison above, so a run without
        // errors needs its own check.
        if (c.errorStart.empty()) {
            EXPECT_EQ(run.err, "");
        }
        // The output may exist only after success. In the last case it is absent because that run
        // was told to write elsewhere.
        EXPECT_EQ(std::filesystem::exists(out), c.status == kConvertDone) << c.args.front();
    }
}

// A symbol bitmap that cannot be placed beside the overlay is a failed output
// (status 3), although the overlay itself is written and counted.
TEST_F(ConvertTest, ABitmapThatCannotBePlacedEndsWithStatusThree) {
    const std::string in = write("in.asc", "-1.5, 51.5, \"Fine\"\r\n");
    // The setting holds for the whole process, so it is undone straight after the run and before
    // any check.
    SetProgramFileForTesting(path("waymarkshift-convert"));  // a folder without default_symbol.bmp
    const ConvertRun run = Convert({in, path("out.ov2")});
    SetProgramFileForTesting(std::nullopt);
    EXPECT_EQ(run.status, kConvertFileError);
    EXPECT_NE(run.err.find("File Error: Cannot place the symbol bitmap " + path("out.bmp")), std::string::npos)
        << run.err;
    EXPECT_NE(run.out.find("\n1 POI entries written\n"), std::string::npos) << run.out;
    EXPECT_EQ(read(path("out.ov2")).size(), 18u);  // one record: 13 bytes, "Fine" and its zero
    EXPECT_FALSE(std::filesystem::exists(path("out.bmp")));
}

// The converter takes an option value exactly when the option dialog's field takes it.
TEST_F(ConvertTest, OptionsFollowTheDialogFieldRules) {
    const std::string in = write("in.asc", "-1.5, 51.5, \"Fine\"\r\n");
    const auto& dialogs = ProgramResources().dialogs;
    // Picks the dialog first because the dialogs share control ids. The field id must exist in
    // that dialog, since the result is dereferenced at once; an unknown dialog id gives an empty
    // description.
    auto field = [&dialogs](int dialogId, int fieldId) {
        for (const auto& d : dialogs) {
            if (d.id == dialogId) return *FindControl(d, fieldId);
        }
        return ControlDescription{};
    };
    // The values lie on both sides of each limit. For the proximity, 3e38 still fits a float and
    // 3.5e38 does not, as the largest is about 3.4e38.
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
            // The expected answer comes from the dialog's own rule and is not written down here,
            // so the test fails when the two differ and not when a limit is changed for both.
            const bool fieldTakesIt = FieldMayLoseFocus(field(ids::kGarminDialog, c.fieldId), value);
            const ConvertRun run = Convert({c.option, value, in, path("out.wpt")});
            EXPECT_EQ(run.status == kConvertDone, fieldTakesIt) << c.option << " " << value << ": " << run.err;
        }
    }
    const ControlDescription prefix = field(ids::kGarminDialog, ids::kGarminPrefix);
    // The longest prefix the field allows must pass, and one character more must fail.
    EXPECT_EQ(Convert({"--garmin-prefix", std::string(prefix.rule.maxLength, 'a'), in, path("out.wpt")}).status,
              kConvertDone);
    EXPECT_EQ(Convert({"--garmin-prefix", std::string(prefix.rule.maxLength + 1, 'a'), in, path("out.wpt")}).status,
              kConvertUsageError);

    // Every name of the dialog's symbol list, in any letter case, selects its entry.
    const auto& names = field(ids::kMaptechDialog, ids::kMaptechSymbol).entries;
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string shouted(names[i]);
        // The cast to unsigned char is needed because toupper is undefined for negative values,
        // which a plain char can hold.
        for (char& ch : shouted) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        const ConvertRun run = Convert({"--maptech-symbol", shouted, in, path("out.mxf")});
        EXPECT_EQ(run.status, kConvertDone) << shouted;
        // Opened as binary so that the carriage return stays in the line on every platform.
        std::ifstream written(path("out.mxf"), std::ios::binary);
        std::string line;
        std::getline(written, line);
        // Entry 0 of the table is not offered in the list, so name i goes with table entry i + 1.
        const std::string code = FormatWhole(MaptechSymbolTable[i + 1].code, 3);
        // getline removes the line feed but leaves the carriage return: three characters of code
        // and "\r" make the last 4.
        EXPECT_EQ(line.substr(line.size() - 4), code + "\r") << shouted;
    }
}

// --formats is how scripts learn the table: every reader, then every writer, in
// the table's order, one line per extension with the format's name, and
// nothing else; it needs no file names.
TEST_F(ConvertTest, FormatsPrintsTheFormatTable) {
    std::string expected;
    for (const auto& f : ReaderFormats()) {
        for (std::string_view e : ExtensionsOf(f)) {
            expected += "read " + std::string(e) + " " + std::string(f.name) + " " + std::string(f.description) + "\n";
        }
    }
    for (const auto& f : WriterFormats()) {
        // A format chosen by name only shows "-" for its extension.
        for (std::string_view e : f.byNameOnly ? std::vector<std::string_view>{"-"} : ExtensionsOf(f)) {
            expected += "write " + std::string(e) + " " + std::string(f.name) + " " + std::string(f.description) + "\n";
        }
    }
    const ConvertRun run = Convert({"--formats"});
    EXPECT_EQ(run.status, kConvertDone);
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.err, "");
    // The expected text above is built from the same tables and would follow any change to them.
    // These fixed lines hold on to names and an order that scripts may rely on.
    EXPECT_NE(run.out.find("read asc tomtom-asc TomTom Text (*.asc)\nread ov2 "), std::string::npos);
    EXPECT_NE(run.out.find("\nwrite tab autoroute-tab AutoRoute Continental (*.tab)\n"), std::string::npos);
    EXPECT_NE(run.out.find("\nread json geojson "), std::string::npos);
    EXPECT_NE(run.out.find("\nwrite - poi-loader "), std::string::npos);
}

// --input-format and --output-format override the extensions; a name no format
// has is a usage error before anything is read or written.
TEST_F(ConvertTest, FormatNamesOverrideTheExtensions) {
    const std::string in = write("in.asc", "  -0.12462,  51.50073, \"Big Ben\"\r\n");
    const std::string geojson = path("points.dat");
    // The format name is given in mixed case and must still match "geojson", and the .dat
    // extension must not matter.
    ConvertRun run = Convert({"--output-format", "GeoJSON", in, geojson});
    ASSERT_EQ(run.status, kConvertDone) << run.err;
    EXPECT_EQ(read(geojson).rfind("{\"type\":\"FeatureCollection\"", 0), 0u);
    // Neither .dat nor .xyz is used to choose a format here; both come from the options.
    run = Convert({"--input-format", "geojson", "--output-format", "gpx", geojson, path("back.xyz")});
    ASSERT_EQ(run.status, kConvertDone) << run.err;
    EXPECT_NE(read(path("back.xyz")).find("<name>Big Ben</name>"), std::string::npos);
    // An extension is a name too.
    run = Convert({"--output-format", "json", in, path("again.txt")});
    EXPECT_EQ(run.status, kConvertDone) << run.err;
    // The last case shows that "autoroute" is not accepted as the name of an input format.
    for (const auto& args : std::vector<std::vector<std::string>>{{"--input-format", "nope", in, path("x.gpx")},
                                                                  {"--output-format", "nope", in, path("x.gpx")},
                                                                  {"--input-format", "autoroute", in, path("x.gpx")}}) {
        run = Convert(args);
        EXPECT_EQ(run.status, kConvertUsageError) << args[0] << " " << args[1];
        EXPECT_NE(run.err.find("unknown " + args[0] + " \"" + args[1] + "\""), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(path("x.gpx")));
    }
}

}  // namespace
}  // namespace wms
