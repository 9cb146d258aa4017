#include "cli/convert.hpp"

#include <CLI/CLI.hpp>

#include <charconv>
#include <stdexcept>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "driver/driver.hpp"
#include "driver/reset.hpp"
#include "core/failure.hpp"
#include "core/message_log.hpp"
#include "core/number_format.hpp"
#include "core/paths.hpp"
#include "core/state.hpp"
#include "core/text_encoding.hpp"
#include "core/version.hpp"
#include "formats/format_table.hpp"
#include "resources/program_resources.hpp"
#include "resources/resource_ids.hpp"
#include "toolkit/console_backend.hpp"
#include "toolkit/field_rules.hpp"
#include "toolkit/field_values.hpp"
#include "toolkit/toolkit.hpp"

namespace wms {

namespace {


struct Options {
    std::vector<std::string> files;
    bool ascGrid = false;
    bool list = false;
    std::optional<std::string> garminPrefix, garminDate, garminTime, maptechSymbol, maptechPrefix, codePage;
    std::optional<std::int32_t> garminAltitude, garminSymbol;
    std::optional<float> garminProximity;
};

struct UsageError {
    std::string message;
};

// Thrown by --formats during parsing, as --version is, so that it needs no files.
struct CallForFormats {};

std::string Upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

bool Matches(const std::string& text, std::string_view pattern) {
    // pattern: 9 = digit, A = capital letter, anything else literal
    if (text.size() != pattern.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char p = pattern[i], c = text[i];
        if (p == '9' ? !(c >= '0' && c <= '9') : p == 'A' ? !(c >= 'A' && c <= 'Z') : c != p) return false;
    }
    return true;
}

// The option dialogs' description of a field: the converter checks an option
// with the rules the dialog applies to the same setting.
const ControlDescription& DialogField(int dialogId, int fieldId) {
    for (const DialogDescription& dialog : ProgramResources().dialogs) {
        if (dialog.id != dialogId) continue;
        if (const ControlDescription* field = FindControl(dialog, fieldId)) return *field;
    }
    throw std::logic_error("no such dialog field");
}

const FieldRule& RuleOf(int dialogId, int fieldId) { return DialogField(dialogId, fieldId).rule; }

std::string Whole(double value) { return std::to_string(static_cast<long long>(value)); }

// A text option as its dialog field keeps it: at most the field's length, in
// capitals where the field shows capitals.
std::string FieldText(const std::string& option, const std::string& value, int dialogId, int fieldId) {
    const FieldRule& rule = RuleOf(dialogId, fieldId);
    if (rule.maxLength != 0 && value.size() > rule.maxLength) {
        throw UsageError{option + " takes at most " + std::to_string(rule.maxLength) + " characters"};
    }
    return rule.capitals ? Upper(value) : value;
}

// Whether a number lies in the range its dialog field accepts.
bool InFieldRange(double value, int dialogId, int fieldId) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return FieldMayLoseFocus(DialogField(dialogId, fieldId), std::string_view(text, static_cast<std::size_t>(end - text)));
}

// The Maptech symbols as the dialog's list names them, in order.
const std::vector<std::string_view>& MaptechSymbolNames() {
    return DialogField(ids::kMaptechDialog, ids::kMaptechSymbol).entries;
}

std::string JoinedNames(const std::vector<std::string_view>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
        text += names[i];
    }
    return text;
}

std::string FormatList() {
    std::string text = "Formats read:\n";
    for (const auto& f : ReaderFormats()) text += "  ." + std::string(f.extension) + "  " + std::string(f.description) + "\n";
    text += "Formats written:\n";
    for (const auto& f : WriterFormats()) text += "  ." + std::string(f.extension) + "  " + std::string(f.description) + "\n";
    return text;
}

// --formats: the format table for scripts, one format a line: "read" or
// "write", the extension, the description.
void PrintFormatTable(std::ostream& out) {
    for (const auto& f : ReaderFormats()) out << "read " << f.extension << ' ' << f.description << '\n';
    for (const auto& f : WriterFormats()) out << "write " << f.extension << ' ' << f.description << '\n';
}

std::string Footer() {
    return "\nThe first INPUT is opened (the table starts empty), every further INPUT is appended, and the\n"
           "whole table is saved to OUTPUT. Each file's extension (letter case ignored) selects its format.\n\n" +
           FormatList() +
           "\nExit status:\n"
           "  0  done\n"
           "  1  an input held a malformed record or more than " + std::to_string(kPoiCapacity) + " entries; nothing was saved\n"
           "  2  usage error: unknown option, bad value, missing file names, or an extension with no\n"
           "     reader or writer (checked before anything is read)\n"
           "  3  an input could not be read or the output could not be written\n"
           "  4  saved, but something was changed on the way: a character the code page (or UTF-8)\n"
           "     lacks, a name or comment cut to 128 bytes, or route, track or line data left out;\n"
           "     the log says what\n";
}

// Applies the option values the way the window's dialogs and menu store them.
void ApplySettings(const Options& o) {
    if (o.ascGrid) AscCoordMode = true;
    if (o.codePage) {
        if (!IsKnownCodePage(*o.codePage)) {
            throw UsageError{"unknown --codepage \"" + *o.codePage +
                             "\": give a code page that iconv knows and that keeps ASCII, e.g. WINDOWS-1251, "
                             "ISO-8859-2 or UTF-8 (iconv --list shows them)"};
        }
        TextCodePage = *o.codePage;
    }
    if (o.garminPrefix) {
        GarminOptions.prefix = FieldText("--garmin-prefix", *o.garminPrefix, ids::kGarminDialog, ids::kGarminPrefix);
    }
    if (o.garminDate) {
        const std::string date = Upper(*o.garminDate);
        if (!Matches(date, "99-AAA-99")) throw UsageError{"--garmin-date must look like 14-JUN-03"};
        GarminOptions.date = date;
    }
    if (o.garminTime) {
        if (!Matches(*o.garminTime, "99:99:99")) throw UsageError{"--garmin-time must look like 16:06:00"};
        GarminOptions.time = *o.garminTime;
    }
    if (o.garminAltitude) GarminOptions.altitude = *o.garminAltitude;
    if (o.garminProximity) {
        if (!InFieldRange(*o.garminProximity, ids::kGarminDialog, ids::kGarminProximity)) {
            throw UsageError{"--garmin-proximity must be " + Whole(RuleOf(ids::kGarminDialog, ids::kGarminProximity).low) +
                             " or more (metres)"};
        }
        GarminOptions.proximity = *o.garminProximity;
    }
    if (o.garminSymbol) {
        if (!InFieldRange(*o.garminSymbol, ids::kGarminDialog, ids::kGarminSymbol)) {
            const FieldRule& rule = RuleOf(ids::kGarminDialog, ids::kGarminSymbol);
            throw UsageError{"--garmin-symbol must be " + Whole(rule.low) + " to " + Whole(rule.high)};
        }
        GarminOptions.symbol = *o.garminSymbol;
    }
    if (o.maptechSymbol) {
        // The entry the dialog's list gives for this typed text (letter case ignored).
        const std::vector<std::string_view>& names = MaptechSymbolNames();
        const int index = ChoiceFieldValue(0, *o.maptechSymbol, std::vector<std::string>(names.begin(), names.end()));
        if (index == 0) throw UsageError{"unknown --maptech-symbol \"" + *o.maptechSymbol + "\""};
        MaptechOptions.symbolIndex = index;
    }
    if (o.maptechPrefix) {
        MaptechOptions.prefix =
            FieldText("--maptech-prefix", *o.maptechPrefix, ids::kMaptechDialog, ids::kMaptechPrefix);
    }
}

// The exit status that tells a script what went wrong.
int ExitStatusOf(FailureKind failure) {
    switch (failure) {
        case FailureKind::None:
            return kConvertDone;
        case FailureKind::DataError:
        case FailureKind::StorageLimit:
        case FailureKind::ProgramError:
            return kConvertDataError;
        case FailureKind::UnsupportedType:
            return kConvertUsageError;
        case FailureKind::InputUnreadable:
        case FailureKind::OutputUnwritable:
            return kConvertFileError;
    }
    return kConvertFileError;
}

std::string Extension(const std::string& path) { return SplitExtension(path).extension.str(); }

void CheckExtensions(const std::vector<std::string>& inputs, const std::string* output) {
    for (const auto& input : inputs) {
        if (FindReader(Extension(input)) == nullptr) {
            throw UsageError{"no reader for the extension \"" + Extension(input) + "\" of " + input};
        }
    }
    if (output != nullptr && FindWriter(Extension(*output)) == nullptr) {
        throw UsageError{"no writer for the extension \"" + Extension(*output) + "\" of " + *output};
    }
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

void ListTable(std::ostream& out) {
    out << "     # longitude   latitude ident      date      time     altitude   proximity symbol name / comment\n";
    for (int i = 1; i <= PoiCount; ++i) {
        const PoiEntry& e = Poi(i);
        out << FormatWhole(i, 6) << FormatFixed(e.longitude, 10, 5) << ' ' << FormatFixed(e.latitude, 10, 5) << ' '
            << e.ident.view() << ' ' << e.date.view() << ' ' << e.time.view() << ' ' << FormatWhole(e.altitude, 8)
            << ' ' << FormatScientific(e.proximity, 12, 5) << FormatWhole(e.symbol, 6) << ' '
            << Quoted(e.name.trimmed()) << ' ' << Quoted(e.comment.trimmed()) << '\n';
    }
}

int Convert(const Options& options, ConsoleBackend& console, std::ostream& out) {
    std::vector<std::string> inputs = options.files;
    std::string output;
    if (!options.list) {
        if (inputs.size() < 2) throw UsageError{"give at least one INPUT and the OUTPUT"};
        output = inputs.back();
        inputs.pop_back();
    } else if (inputs.empty()) {
        throw UsageError{"give at least one INPUT to list"};
    }
    ApplySettings(options);
    CheckExtensions(inputs, options.list ? nullptr : &output);

    for (std::size_t i = 0; i < inputs.size(); ++i) {
        console.queuePath(inputs[i]);
        if (i == 0) {
            OpenCommand();
        } else {
            AppendCommand();
        }
        // Any failure ends the run here: nothing is saved.
        if (RecordedFailure() != FailureKind::None) return ExitStatusOf(RecordedFailure());
    }

    if (options.list) {
        ListTable(out);
        return DataAltered ? kConvertAltered : kConvertDone;
    }
    console.queuePath(output);
    SaveCommand();
    const FailureKind failure = RecordedFailure();
    if (failure != FailureKind::None) return ExitStatusOf(failure);
    return DataAltered ? kConvertAltered : kConvertDone;
}

}  // namespace

int RunConvert(int argc, char** argv, std::ostream& out, std::ostream& err) {
    SetCommandArguments(argc, argv);
    ResetProgramState();
    ProgramFolder = FolderOfPath(CommandArgument(0));

    CLI::App app{"Converts files of points of interest between navigation and GPS formats.",
                 "waymarkshift-convert"};
    app.footer(Footer());
    app.set_version_flag("--version", std::string(kVersionText));
    Options o;
    app.add_option("files", o.files, "INPUT... OUTPUT: the files to read, then the file to write")->required();
    app.add_flag("--list", o.list, "Read every INPUT and print the table (every field of every entry) instead of saving");
    app.add_flag_callback("--formats", [] { throw CallForFormats{}; },
                          "Print the formats this program reads and writes, one a line: read or write, the "
                          "extension, the description");
    app.add_flag("--asc-grid", o.ascGrid,
                 "Write .asc output as OSGB National Grid references instead of longitude and latitude");
    const GarminOptionsType garmin = InitialGarminOptions();
    const MaptechOptionsType maptech = InitialMaptechOptions();
    const FieldRule& garminPrefix = RuleOf(ids::kGarminDialog, ids::kGarminPrefix);
    const FieldRule& proximity = RuleOf(ids::kGarminDialog, ids::kGarminProximity);
    const FieldRule& symbol = RuleOf(ids::kGarminDialog, ids::kGarminSymbol);
    const FieldRule& maptechPrefix = RuleOf(ids::kMaptechDialog, ids::kMaptechPrefix);
    app.add_option("--garmin-prefix", o.garminPrefix,
                   "Prefix of generated .wpt identifiers (at most " + std::to_string(garminPrefix.maxLength) +
                       " characters, shown in capitals; default " + garmin.prefix.str() + ")");
    app.add_option("--garmin-date", o.garminDate, "Date of .wpt entries without one, as 14-JUN-03 (default: today)");
    app.add_option("--garmin-time", o.garminTime, "Time of .wpt entries without one, as 16:06:00 (default: now)");
    app.add_option("--garmin-altitude", o.garminAltitude,
                   "Altitude of .wpt entries without one (default " + std::to_string(garmin.altitude) + ")");
    app.add_option("--garmin-proximity", o.garminProximity,
                   "Proximity in metres of .wpt entries without one (" + Whole(proximity.low) + " or more; default " +
                       Whole(garmin.proximity) + ")");
    app.add_option("--garmin-symbol", o.garminSymbol,
                   "Symbol of .wpt entries without one (" + Whole(symbol.low) + " to " + Whole(symbol.high) +
                       "; default " + std::to_string(garmin.symbol) + ")");
    app.add_option("--maptech-symbol", o.maptechSymbol,
                   "Symbol written on every .mxf line: " + JoinedNames(MaptechSymbolNames()) +
                       " (case ignored; default " +
                       std::string(MaptechSymbolTable[static_cast<std::size_t>(maptech.symbolIndex)].name) + ")");
    app.add_option("--codepage", o.codePage,
                   "Code page of the names and comments in the 8-bit formats (.asc .ov2 .mxf .wpt .psp .txt, "
                   "AutoRoute .csv .tab): any name iconv knows, or UTF-8 (default " +
                       std::string(kDefaultCodePage) + ")");
    app.add_option("--maptech-prefix", o.maptechPrefix,
                   "Prefix of generated .mxf short names (at most " + std::to_string(maptechPrefix.maxLength) +
                       " characters, stored as the first " + std::to_string(decltype(maptech.prefix)::kLength) +
                       "; default " + maptech.prefix.str() + ")");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return kConvertDone;
    } catch (const CLI::CallForVersion&) {
        out << kVersionText << '\n';
        return kConvertDone;
    } catch (const CallForFormats&) {
        PrintFormatTable(out);
        return kConvertDone;
    } catch (const CLI::ParseError& e) {
        err << "waymarkshift-convert: " << e.what() << "\nRun with --help for usage.\n";
        return kConvertUsageError;
    }

    ConsoleBackend console(err);
    InstallToolkitBackend(&console);
    SetMessageLogListener([&out](std::string_view line) { out << line << '\n'; });
    int status = kConvertDone;
    try {
        status = Convert(o, console, out);
    } catch (const UsageError& e) {
        err << "waymarkshift-convert: " << e.message << "\nRun with --help for usage.\n";
        status = kConvertUsageError;
    }
    SetMessageLogListener({});
    InstallToolkitBackend(nullptr);
    return status;
}

}  // namespace wms
