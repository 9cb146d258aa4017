#include "cli/help_data.hpp"

#include <CLI/CLI.hpp>

#include <ostream>
#include <sstream>
#include <string_view>

#include "formats/format_table.hpp"
#include "toolkit/text.hpp"

namespace wms {

namespace {

// A text as one field: tabs and line ends become blanks.
std::string Field(std::string_view text) {
    std::string field(text);
    for (char& c : field) {
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    }
    return field;
}

std::string OptionNames(const CLI::Option& option) {
    std::string names;
    for (const auto& name : option.get_snames()) names += (names.empty() ? "-" : ",-") + name;
    for (const auto& name : option.get_lnames()) names += (names.empty() ? "--" : ",--") + name;
    return names;
}

// CLI11 describes a set validator after the value's type: IsMember as
// "TEXT:{a,b,c}", a transformer as "TEXT:value in {a->1,b->2} OR {1,2}". The
// first set names the values a user types.
std::vector<std::string> ValuesOfType(const std::string& typeName) {
    std::vector<std::string> values;
    const std::size_t colon = typeName.find(':');
    const std::size_t open = typeName.find('{', colon == std::string::npos ? typeName.size() : colon);
    const std::size_t close = typeName.find('}', open);
    if (open == std::string::npos || close == std::string::npos) return values;
    std::istringstream items(typeName.substr(open + 1, close - open - 1));
    for (std::string item; std::getline(items, item, ',');) {
        values.push_back(item.substr(0, item.find("->")));
    }
    return values;
}

void WriteOption(const CLI::Option& option, const OptionValueSets& valueSets, std::ostream& out) {
    const std::string names = OptionNames(option);
    std::string valueName;
    std::vector<std::string> values;
    if (option.get_type_size() != 0) {
        const std::string typeName = option.get_type_name();
        valueName = typeName.substr(0, typeName.find(':'));
        values = ValuesOfType(typeName);
    }
    for (const auto& name : option.get_lnames()) {
        const auto known = valueSets.find("--" + name);
        if (known != valueSets.end()) values = known->second;
    }
    std::string joined;
    for (const auto& value : values) joined += (joined.empty() ? "" : "|") + value;
    out << "option\t" << names << '\t' << Field(valueName) << '\t' << Field(option.get_description()) << '\t'
        << Field(option.get_default_str()) << '\t' << Field(joined) << '\n';
}

// The closing notes of the help text: paragraphs become notes, the numbered
// lines under "Exit status:" become exit records (a line indented further
// continues the one before), and the format lists are left out, since the
// format table itself is written.
void WriteFooter(const std::string& footer, std::ostream& out) {
    std::istringstream lines(footer);
    std::string section, paragraph, exitStatus, exitMeaning;
    auto flush = [&] {
        if (!paragraph.empty()) out << "note\t" << Field(paragraph) << '\n';
        if (!exitStatus.empty()) out << "exit\t" << exitStatus << '\t' << Field(exitMeaning) << '\n';
        paragraph.clear();
        exitStatus.clear();
        exitMeaning.clear();
    };
    for (std::string line; std::getline(lines, line);) {
        const std::string text(TrimLeft(line));
        if (text.empty()) {
            flush();
            section.clear();
            continue;
        }
        const std::size_t start = line.size() - text.size();  // the indent
        if (start == 0 && text.back() == ':') {
            flush();
            section = text;
        } else if (section == "Exit status:") {
            const std::size_t digits = text.find_first_not_of("0123456789");
            if (start <= 2 && digits > 0 && digits != std::string::npos) {
                flush();
                exitStatus = text.substr(0, digits);
                exitMeaning = text.substr(text.find_first_not_of(' ', digits));
            } else {
                exitMeaning += " " + text;
            }
        } else if (section.empty()) {
            paragraph += (paragraph.empty() ? "" : " ") + text;
        }
    }
    flush();
}

}  // namespace

void AddHelpDataFlag(CLI::App& app) {
    app.add_flag_callback("--help-data", [] { throw HelpDataRequest{}; })->group("");
}

void WriteHelpData(const CLI::App& app, const OptionValueSets& valueSets, std::ostream& out) {
    out << "waymarkshift-convert help data 1\n";
    out << "about\t" << Field(app.get_description()) << '\n';
    for (const CLI::Option* option : app.get_options()) {
        const bool positional = option->get_snames().empty() && option->get_lnames().empty();
        if (positional || option->get_group().empty()) continue;  // hidden options stay hidden
        WriteOption(*option, valueSets, out);
    }
    // One row per extension; a format chosen by its name only has none (its
    // extension selects another format, whose row stands for it).
    for (const auto& format : ReaderFormats()) {
        if (format.byNameOnly) continue;
        for (std::string_view extension : ExtensionsOf(format)) {
            out << "read\t" << extension << '\t' << Field(format.description) << '\n';
        }
    }
    for (const auto& format : WriterFormats()) {
        if (format.byNameOnly) continue;
        for (std::string_view extension : ExtensionsOf(format)) {
            out << "write\t" << extension << '\t' << Field(format.description) << '\n';
        }
    }
    WriteFooter(app.get_footer(), out);
}

}  // namespace wms
