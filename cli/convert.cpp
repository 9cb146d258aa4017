#include "cli/convert.hpp"
#include "cli/help_data.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/filters.hpp"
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
#include "toolkit/text.hpp"

namespace wms {

namespace {


struct Options {
    std::vector<std::string> files;
    bool ascGrid = false;
    bool ov2Index = false;
    bool list = false;
    bool dedupeAnyName = false;
    std::optional<std::string> maxEntries;
    std::optional<std::string> garminPrefix, garminDate, garminTime, maptechSymbol, maptechPrefix, codePage;
    std::optional<std::int32_t> garminAltitude, garminSymbol;
    std::optional<float> garminProximity;
};

struct UsageError {
    std::string message;
};

// One filter of the command line, ready to run over the table.
struct TableFilter {
    std::string label;                                  // the option as given, for its log line
    std::function<std::size_t()> run;  // filters the table; returns how many entries it kept
};

// The filter that runs apply(value) with an option's checked value; a value that
// did not parse is a usage error with the option's usage text.
template <typename Value, typename Apply>
TableFilter CheckedFilter(std::string label, const std::optional<Value>& value, const char* usage, Apply apply) {
    if (!value) throw UsageError{usage};
    return {std::move(label), [v = *value, apply] { return apply(v); }};
}

// The filter options, in the order given on the command line. Their values are
// checked here, before anything is read.
std::vector<TableFilter> MakeFilters(const CLI::App& app, bool anyName) {
    std::vector<TableFilter> filters;
    std::map<const CLI::Option*, std::size_t> uses;  // occurrences of each option taken so far
    for (const CLI::Option* option : app.parse_order()) {
        const std::string& name = option->get_name();
        if (name != "--dedupe" && name != "--bbox" && name != "--within" && name != "--sort") continue;
        const std::string value = option->results().at(uses[option]++);
        std::string label = name + " " + value;
        if (name == "--dedupe") {
            if (anyName) label += " --dedupe-any-name";
            filters.push_back(CheckedFilter(label, ParseDistance(value), "--dedupe takes a distance in metres, 0 or more",
                                            [anyName](double metres) { return DropDuplicates(metres, anyName); }));
        } else if (name == "--bbox") {
            filters.push_back(CheckedFilter(label, ParseBox(value),
                                            "--bbox takes SOUTH,WEST,NORTH,EAST in degrees: latitudes -90 to 90 "
                                            "with SOUTH not above NORTH, longitudes -180 to 180",
                                            KeepInBox));
        } else if (name == "--within") {
            filters.push_back(CheckedFilter(label, ParseCircle(value),
                                            "--within takes LAT,LON,KM: a latitude -90 to 90, a longitude -180 to "
                                            "180 and a distance in kilometres, 0 or more",
                                            KeepWithin));
        } else {
            filters.push_back(CheckedFilter(label, ParseSortKey(value), "--sort takes name, lat or lon",
                                            [](SortKey key) {
                                                SortEntries(key);
                                                return static_cast<std::size_t>(PoiCount);
                                            }));
        }
    }
    if (anyName && app.count("--dedupe") == 0) throw UsageError{"--dedupe-any-name is given without --dedupe"};
    return filters;
}

// Runs each filter over the whole table in turn, with one log line each.
void ApplyFilters(const std::vector<TableFilter>& filters) {
    for (const TableFilter& filter : filters) {
        const std::size_t before = static_cast<std::size_t>(PoiCount);
        const std::size_t kept = filter.run();
        std::string line = filter.label + ": " + std::to_string(before - kept) + " POI entries removed, ";
        line += kept == 0 ? std::string("none left") : std::to_string(kept) + " left";
        AppendToMessageLog(line);
    }
}

// Thrown by --formats during parsing, as --version is, so that it needs no files.
struct CallForFormats {};


bool Matches(const std::string& text, std::string_view pattern) {
    // pattern: 9 = digit, A = capital letter, anything else literal
    if (text.size() != pattern.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char p = pattern[i], c = text[i];
        if (p == '9' ? !(c >= '0' && c <= '9') : p == 'A' ? !(c >= 'A' && c <= 'Z') : c != p) return false;
    }
    return true;
}

int TwoDigits(std::string_view text, std::size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); }

// DD-MMM-YY with a day that its month has (29 February in years divisible by 4).
bool IsCalendarDate(const std::string& date) {
    if (!Matches(date, "99-AAA-99")) return false;
    static constexpr std::string_view kMonths = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const std::size_t month = kMonths.find(date.substr(3, 3));
    if (month == std::string_view::npos || month % 3 != 0) return false;
    const int day = TwoDigits(date, 0);
    const int year = TwoDigits(date, 7);
    const int days = month == 3 && year % 4 != 0 ? 28 : kDays[month / 3];
    return day >= 1 && day <= days;
}

// HH:MM:SS on a 24-hour clock.
bool IsClockTime(const std::string& time) {
    return Matches(time, "99:99:99") && TwoDigits(time, 0) <= 23 && TwoDigits(time, 3) <= 59 &&
           TwoDigits(time, 6) <= 59;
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
    return rule.capitals ? CapitalCase(value) : value;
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
           "whole table is saved to OUTPUT. Each file's extension (letter case ignored) selects its format.\n"
           "The filters (--dedupe, --bbox, --within, --sort) run over the whole table after every INPUT is\n"
           "read and before the save, in the order given, each logging how many entries it removed.\n\n" +
           FormatList() +
           "\nExit status:\n"
           "  0  done\n"
           "  1  an input held a malformed record, or more entries than --max-entries allows (" +
           std::to_string(kDefaultPoiCapacity) + "\n"
           "     unless raised), or an entry holds a value the output's format cannot hold (a latitude\n"
           "     of 1e6); nothing was saved\n"
           "  2  usage error: unknown option, bad value, missing file names, or an extension with no\n"
           "     reader or writer (checked before anything is read)\n"
           "  3  an input could not be read (missing, a device, UTF-16 text, a path too long), the output\n"
           "     could not be written (no permission, a full disk, a named pipe), or standard output\n"
           "     could not be written\n"
           "  4  saved, but something was changed on the way: a character the code page (or UTF-8)\n"
           "     lacks or the format cannot hold (a double quote inside quotes), a text cut to its\n"
           "     field (a name or comment to " + std::to_string(decltype(PoiEntry::name)::kLength) +
           " bytes), or route, track or line data left out;\n"
           "     the log says what\n";
}

// The value of --max-entries: a whole number from 1 to kMaxPoiCapacity, digits only.
std::int32_t MaxEntries(const std::string& text) {
    const UsageError error{"--max-entries must be a whole number from 1 to " + std::to_string(kMaxPoiCapacity)};
    std::int64_t value = 0;
    if (text.empty()) throw error;
    for (char c : text) {
        if (c < '0' || c > '9') throw error;
        if (value <= kMaxPoiCapacity) value = value * 10 + (c - '0');
    }
    if (value < 1 || value > kMaxPoiCapacity) throw error;
    return static_cast<std::int32_t>(value);
}

// A --codepage value the 8-bit formats cannot hold their texts in is a usage
// error that says why.
void CheckCodePageOption(const std::string& name) {
    const std::string given = "--codepage \"" + name + "\"";
    switch (CheckCodePage(name)) {
        case CodePageFault::None:
            return;
        case CodePageFault::Unknown:
            throw UsageError{"unknown " + given +
                             ": give a code page that iconv knows and that keeps ASCII, e.g. WINDOWS-1251, "
                             "ISO-8859-2 or UTF-8 (iconv --list shows them)"};
        case CodePageFault::Suffix:
            throw UsageError{given + " carries an iconv suffix (such as //TRANSLIT or //IGNORE): give the code "
                             "page's name alone. A character the code page lacks is always written as its "
                             "closest form or \"?\", and the log counts the entries changed"};
        case CodePageFault::NotAscii:
            throw UsageError{given + " does not keep ASCII characters as one byte each, as the 8-bit formats "
                             "need: give a code page such as WINDOWS-1251, ISO-8859-2 or UTF-8"};
        case CodePageFault::Stateful:
            throw UsageError{given + " is a stateful encoding: its shift sequences cannot survive fields that "
                             "are cut and padded by bytes. Give a code page whose characters always have the "
                             "same bytes, such as SHIFT_JIS, EUC-JP, GBK or UTF-8"};
    }
}

// Applies the option values the way the window's dialogs and menu store them.
void ApplySettings(const Options& o) {
    if (o.maxEntries) PoiTable.setCapacity(MaxEntries(*o.maxEntries));
    if (o.ascGrid) AscCoordMode = true;
    if (o.ov2Index) OverlayIndex = true;
    if (o.codePage) {
        CheckCodePageOption(*o.codePage);
        TextCodePage = *o.codePage;
    }
    if (o.garminPrefix) {
        GarminOptions.prefix = FieldText("--garmin-prefix", *o.garminPrefix, ids::kGarminDialog, ids::kGarminPrefix);
    }
    if (o.garminDate) {
        const std::string date = CapitalCase(*o.garminDate);
        if (!IsCalendarDate(date)) {
            throw UsageError{"--garmin-date must be a date as DD-MMM-YY, such as 14-JUN-03 (day 01 to 31 of "
                             "its month, month JAN to DEC)"};
        }
        GarminOptions.date = date;
    }
    if (o.garminTime) {
        if (!IsClockTime(*o.garminTime)) {
            throw UsageError{"--garmin-time must be a time as HH:MM:SS, such as 16:06:00 (hours 00 to 23, "
                             "minutes and seconds 00 to 59)"};
        }
        GarminOptions.time = *o.garminTime;
    }
    if (o.garminAltitude) {
        // The altitudes a waypoint record's column holds, as in the dialog.
        if (!InFieldRange(*o.garminAltitude, ids::kGarminDialog, ids::kGarminAltitude)) {
            const FieldRule& rule = RuleOf(ids::kGarminDialog, ids::kGarminAltitude);
            throw UsageError{"--garmin-altitude must be " + Whole(rule.low) + " to " + Whole(rule.high) +
                             " (the waypoint file's altitude column)"};
        }
        GarminOptions.altitude = *o.garminAltitude;
    }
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
        case FailureKind::UnwritableEntry:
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

// Prints the table; stops at the first write that fails and returns its
// reason (0 when every write succeeded).
int ListTable(std::ostream& out) {
    if (!out) return 0;  // failed before (the log's reading line): its reason is taken
    // Positions take five characters, more when the table holds a hundred thousand
    // entries or more; a blank parts them from a longitude that fills its ten
    // characters (-178.65132).
    const int width = static_cast<int>(FormatWholeAtLeast(PoiCount, 5).size());
    out << std::string(static_cast<std::size_t>(width) - 1, ' ')
        << "#  longitude   latitude ident      date      time     altitude   proximity symbol name / comment\n";
    for (int i = 1; i <= PoiCount; ++i) {
        const PoiEntry& e = Poi(i);
        out << FormatWhole(i, width) << ' ' << FormatDegrees(e.longitude) << ' ' << FormatDegrees(e.latitude) << ' '
            << e.ident.view() << ' ' << e.date.view() << ' ' << e.time.view() << ' ' << FormatWhole(e.altitude, 8)
            << ' ' << FormatScientific(e.proximity, 12, 5) << FormatWhole(e.symbol, 6) << ' '
            << Quoted(e.name.trimmed()) << ' ' << Quoted(e.comment.trimmed()) << '\n';
        if (!out) return errno;  // a closed pipe or a full disk: nothing more can be shown
    }
    return 0;
}

// outputError receives the reason of a failed write of the listing.
int Convert(const Options& options, const std::vector<TableFilter>& filters, ConsoleBackend& console,
            std::ostream& out, int& outputError) {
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

    ApplyFilters(filters);

    if (options.list) {
        outputError = ListTable(out);
        return DataAltered ? kConvertAltered : kConvertDone;
    }
    console.queuePath(output);
    SaveCommand();
    const FailureKind failure = RecordedFailure();
    if (failure != FailureKind::None) return ExitStatusOf(failure);
    return DataAltered ? kConvertAltered : kConvertDone;
}

// The progress log and the listing must reach standard output: a run whose
// output was lost (a full disk, a closed pipe) does not end as done. knownError
// is the reason of a write that failed earlier, when it was taken; otherwise a
// write that failed just before this call left its reason in errno.
int WithOutputWritten(std::ostream& out, std::ostream& err, int status, int knownError = 0) {
    const int errorBefore = errno;
    const bool failedEarlier = !out;
    errno = 0;
    out.flush();
    if (out) return status;
    const int error = !failedEarlier ? errno : knownError != 0 ? knownError : errorBefore;
    err << "waymarkshift-convert: cannot write to standard output"
        << (error != 0 ? std::string(": ") + std::strerror(error) : std::string()) << '\n';
    return status == kConvertDone ? kConvertFileError : status;
}

// The options, their help texts and the fields they fill.
void DescribeOptions(CLI::App& app, Options& o) {
    app.footer(Footer());
    app.set_version_flag("--version", std::string(kVersionText));
    app.add_option("files", o.files, "INPUT... OUTPUT: the files to read, then the file to write")->required();
    app.add_flag("--list", o.list, "Read every INPUT and print the table (every field of every entry) instead of saving");
    app.add_option("--max-entries", o.maxEntries,
                   "Most entries the table holds, 1 to " + std::to_string(kMaxPoiCapacity) +
                       " (default " + std::to_string(kDefaultPoiCapacity) +
                       ", as in the window); a run that reads more stops with status 1");
    app.add_flag("--ov2-index", o.ov2Index,
                 "Write .ov2 output with an index of nested area records (type 1) around groups of at most 20 "
                 "entries, which devices use to draw large overlays quickly; an .ov2 input is re-indexed");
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
    const FieldRule& altitude = RuleOf(ids::kGarminDialog, ids::kGarminAltitude);
    app.add_option("--garmin-altitude", o.garminAltitude,
                   "Altitude of .wpt entries without one (" + Whole(altitude.low) + " to " + Whole(altitude.high) +
                       "; default " + std::to_string(garmin.altitude) + ")");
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
                   "AutoRoute .csv .tab): any name iconv knows that keeps ASCII and writes every character as the "
                   "same bytes (not ISO-2022-JP or UTF-7), without suffixes such as //TRANSLIT, or UTF-8 (default " +
                       std::string(kDefaultCodePage) + ")");
    app.add_option("--maptech-prefix", o.maptechPrefix,
                   "Prefix of generated .mxf short names (at most " + std::to_string(maptechPrefix.maxLength) +
                       " characters, stored as the first " + std::to_string(decltype(maptech.prefix)::kLength) +
                       "; default " + maptech.prefix.str() + ")");
    // Filters: each may be given more than once; they run in the order given.
    app.add_option("--dedupe", "Drop entries within METRES of an entry kept before them that carry the same name "
                               "(blanks around it and letter case ignored)")
        ->type_name("METRES")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_flag("--dedupe-any-name", o.dedupeAnyName, "With --dedupe: drop entries near a kept one whatever their names");
    app.add_option("--bbox", "Keep the entries inside the box, in degrees (WEST above EAST crosses the 180 meridian)")
        ->type_name("SOUTH,WEST,NORTH,EAST")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_option("--within", "Keep the entries within KM kilometres of the point LAT,LON (degrees)")
        ->type_name("LAT,LON,KM")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_option("--sort", "Order the entries by name (blanks around it and letter case ignored), lat or lon; "
                             "equal ones stay in their order")
        ->type_name("name|lat|lon")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    AddHelpDataFlag(app);
}

enum class EarlyAnswer { None, Help, Version, Formats };

// --help, --version and --formats are answered before the parser runs: the parser reports
// them by throwing, and the first exception of a process costs more than the
// whole of an ordinary start (the unwinder first sorts its frame tables). The
// words after "--" are file names.
EarlyAnswer FindEarlyAnswer(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "--") break;
        if (word == "--help" || word == "-h") return EarlyAnswer::Help;
        if (word == "--version") return EarlyAnswer::Version;
        if (word == "--formats") return EarlyAnswer::Formats;
    }
    return EarlyAnswer::None;
}

}  // namespace

int RunConvert(int argc, char** argv, std::ostream& out, std::ostream& err) {
    const EarlyAnswer early = FindEarlyAnswer(argc, argv);
    if (early == EarlyAnswer::Version) {
        out << kVersionText << '\n';
        return WithOutputWritten(out, err, kConvertDone);
    }
    if (early == EarlyAnswer::Formats) {
        PrintFormatTable(out);
        return WithOutputWritten(out, err, kConvertDone);
    }
    SetCommandArguments(argc, argv);
    ResetProgramState();
    ProgramFolder = FolderOfPath(CommandArgument(0));

    CLI::App app{"Converts files of points of interest between navigation and GPS formats.",
                 "waymarkshift-convert"};
    Options o;
    DescribeOptions(app, o);
    if (early == EarlyAnswer::Help) {
        out << app.help();
        return WithOutputWritten(out, err, kConvertDone);
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return WithOutputWritten(out, err, kConvertDone);
    } catch (const HelpDataRequest&) {
        const auto& symbols = MaptechSymbolNames();
        WriteHelpData(app, {{"--maptech-symbol", {symbols.begin(), symbols.end()}}, {"--sort", {"name", "lat", "lon"}}}, out);
        return WithOutputWritten(out, err, kConvertDone);
    } catch (const CLI::CallForVersion&) {
        out << kVersionText << '\n';
        return WithOutputWritten(out, err, kConvertDone);
    } catch (const CallForFormats&) {
        PrintFormatTable(out);
        return WithOutputWritten(out, err, kConvertDone);
    } catch (const CLI::ParseError& e) {
        err << "waymarkshift-convert: " << e.what() << "\nRun with --help for usage.\n";
        return kConvertUsageError;
    }

    ConsoleBackend console(err);
    InstallToolkitBackend(&console);
    int outputError = 0;  // the reason of the first write to standard output that failed
    SetMessageLogListener([&out, &outputError](std::string_view line) {
        if (!out) return;
        out << line << '\n';
        if (!out) outputError = errno;
    });
    int status = kConvertDone;
    try {
        status = Convert(o, MakeFilters(app, o.dedupeAnyName), console, out, outputError);
    } catch (const UsageError& e) {
        err << "waymarkshift-convert: " << e.message << "\nRun with --help for usage.\n";
        status = kConvertUsageError;
    }
    SetMessageLogListener({});
    InstallToolkitBackend(nullptr);
    return WithOutputWritten(out, err, status, outputError);
}

}  // namespace wms
