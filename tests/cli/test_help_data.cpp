// --help-data, from which the build makes the manual pages and the bash
// completion: it must describe every option --help shows, with the fixed sets
// of values, every format and every exit status.
#include <gtest/gtest.h>

#include <CLI/CLI.hpp>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/convert.hpp"
#include "cli/help_data.hpp"
#include "formats/format_table.hpp"

namespace wms {
namespace {

// Standard output of the converter run with one argument; the exit status must be 0.
std::string OutputOf(std::string argument) {
    // The converter takes writable char pointers, so the program name and the argument are kept in
    // strings of their own that outlive the call.
    std::string program = "waymarkshift-convert";
    char* argv[] = {program.data(), argument.data()};
    std::ostringstream out, err;
    EXPECT_EQ(RunConvert(2, argv, out, err), kConvertDone) << err.str();
    EXPECT_EQ(err.str(), "");
    return out.str();
}

// Splits the data into one record a line and one field a tab. Empty fields are kept, since callers
// address fields by their position.
std::vector<std::vector<std::string>> Records(const std::string& data) {
    std::vector<std::vector<std::string>> records;
    std::istringstream lines(data);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, '\t');) fields.push_back(field);
        // getline gives no field after a final tab. A flag's line with no value, note or choices,
        // such as "option, --list, empty, text, empty, empty", would yield five fields, and this
        // adds the sixth.
        if (!line.empty() && line.back() == '\t') fields.emplace_back();
        records.push_back(fields);
    }
    return records;
}

TEST(HelpData, DescribesEveryOptionFormatAndExitStatusOfTheHelp) {
    const std::string help = OutputOf("--help");
    const auto records = Records(OutputOf("--help-data"));
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0], std::vector<std::string>{"waymarkshift-convert help data 1"});

    std::set<std::string> inHelp, inData, read, written, statuses;
    // Takes each double-dash word from the help, in descriptions as well as in the option list. A
    // description that mentions an option the data does not have therefore fails the comparison
    // below.
    const std::regex optionName("--[a-z][a-z0-9-]*");
    for (auto it = std::sregex_iterator(help.begin(), help.end(), optionName); it != std::sregex_iterator(); ++it) {
        inHelp.insert(it->str());
    }
    // Keyed by the whole names field, so an option with several names has one entry under the
    // comma-separated list, while inData holds each name by itself.
    std::map<std::string, std::vector<std::string>> record;
    for (const auto& r : records) {
        if (r[0] == "option") {
            ASSERT_EQ(r.size(), 6u) << r[1];
            std::istringstream names(r[1]);
            for (std::string name; std::getline(names, name, ',');) inData.insert(name);
            EXPECT_FALSE(r[3].empty()) << r[1] << " has no description";
            record[r[1]] = r;
        } else if (r[0] == "read" || r[0] == "write") {
            ASSERT_EQ(r.size(), 3u);
            (r[0] == "read" ? read : written).insert(r[1]);
        } else if (r[0] == "exit") {
            statuses.insert(r[1]);
        }
    }
    // The pattern for the help finds long names alone, so the short one has to go before the sets
    // can be equal.
    inData.erase("-h");
    EXPECT_EQ(inData, inHelp);
    EXPECT_EQ(inHelp.count("--help-data"), 0u) << "--help-data is for the build, not the user";

    EXPECT_EQ(record["--maptech-symbol"][2], "TEXT");
    EXPECT_EQ(record["--maptech-symbol"][5], "Dot|House|Fuel|Car|Fish|Boat|Skull|Flag|Camp|Deer|First Aid");
    EXPECT_EQ(record["--list"][2], "") << "a flag has no value";
    EXPECT_EQ(record["--garmin-altitude"][2], "INT");

    // The expected extensions come from the format tables themselves, so a new format needs no
    // change here. Sets are used because an extension listed by two formats counts once.
    std::set<std::string> tableRead, tableWritten;
    for (const auto& f : ReaderFormats()) {
        for (std::string_view e : ExtensionsOf(f)) tableRead.insert(std::string(e));
    }
    for (const auto& f : WriterFormats()) {
        for (std::string_view e : ExtensionsOf(f)) tableWritten.insert(std::string(e));
    }
    EXPECT_EQ(read, tableRead);
    EXPECT_EQ(written, tableWritten);
    EXPECT_EQ(statuses, (std::set<std::string>{"0", "1", "2", "3", "4"}));
}

// An option added later with a set validator gets its values without an entry
// of its own; tabs and line ends in texts do not break the records.
TEST(HelpData, ReadsTheValuesOfSetValidatorsAndKeepsRecordsOnOneLine) {
    CLI::App app{"Converts\tthings.", "tool"};
    // Covers three shapes: a paragraph broken over two lines, a status with a short reason, and
    // one whose reason continues on an indented line. The first must become one note and the last
    // one exit record.
    app.footer("Intro line one\nand two.\n\nExit status:\n  0  done\n  4  a long reason\n     that goes on\n");
    std::string codepage, mode, free;
    // The expected utf-8|cp1252 is not alphabetical, so the values must keep the order given here.
    app.add_option("--codepage", codepage, "Code page")->check(CLI::IsMember({"utf-8", "cp1252"}));
    // The choices are the keys fast and safe; the numbers they map to must not appear. The line
    // end in the description has to become a space.
    app.add_option("--mode", mode, "Mode\nof work")
        ->transform(CLI::CheckedTransformer(std::map<std::string, int>{{"fast", 1}, {"safe", 2}}));
    app.add_option("--free", free, "Anything");
    AddHelpDataFlag(app);

    std::ostringstream out;
    // --free has no validator, so its values come from the map passed here. The one with a space
    // shows that the bar alone separates values.
    WriteHelpData(app, {{"--free", {"a b", "c"}}}, out);
    const std::string data = out.str();
    EXPECT_NE(data.find("about\tConverts things.\n"), std::string::npos) << data;
    EXPECT_NE(data.find("option\t--codepage\tTEXT\tCode page\t\tutf-8|cp1252\n"), std::string::npos) << data;
    EXPECT_NE(data.find("option\t--mode\tTEXT\tMode of work\t\tfast|safe\n"), std::string::npos) << data;
    EXPECT_NE(data.find("option\t--free\tTEXT\tAnything\t\ta b|c\n"), std::string::npos) << data;
    EXPECT_NE(data.find("note\tIntro line one and two.\n"), std::string::npos) << data;
    EXPECT_NE(data.find("exit\t0\tdone\nexit\t4\ta long reason that goes on\n"), std::string::npos) << data;
    EXPECT_EQ(data.find("help-data"), std::string::npos) << "the hidden flag is not described";
}

}  // namespace
}  // namespace wms
