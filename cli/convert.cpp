#include "cli/convert.hpp"
#include "cli/help_data.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/filters.hpp"
#include "driver/session.hpp"
#include "core/failure.hpp"
#include "core/number_format.hpp"
#include "core/option_rules.hpp"
#include "core/paths.hpp"
#include "core/state.hpp"
#include "core/text_encoding.hpp"
#include "core/version.hpp"
#include "formats/format_table.hpp"
#include "formats/gpi_codec.hpp"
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
    std::optional<std::string> inputFormat, outputFormat;
    std::optional<std::string> garminPrefix, garminDate, garminTime, maptechSymbol, maptechPrefix, codePage;
    std::optional<std::int32_t> garminAltitude, garminSymbol;
    std::optional<float> garminProximity;
    std::optional<std::string> gpiCategory, gpiUnits;
    bool gpiAlerts = false;
    std::vector<std::string> gpiBitmaps;
    std::vector<std::string> categories;
};

struct UsageError {
    std::string message;
};

// One filter of the command line, ready to run over the table.
struct TableFilter {
    std::string label;                                  // the option as given, for its log line
    std::function<std::size_t(PoiTable&)> run;  // filters the table; returns how many entries it kept
};

// The filter that runs apply(value) with an option's checked value; a value that
// did not parse is a usage error with the option's usage text.
template <typename Value, typename Apply>
TableFilter CheckedFilter(std::string label, const std::optional<Value>& value, const char* usage, Apply apply) {
    if (!value) throw UsageError{usage};
    return {std::move(label), [v = *value, apply](PoiTable& table) { return apply(table, v); }};
}

// The filter options, in the order given on the command line. Their values are
// checked here, before anything is read.
std::vector<TableFilter> MakeFilters(const CLI::App& app, bool anyName) {
    std::vector<TableFilter> filters;
    std::map<const CLI::Option*, std::size_t> uses;  // occurrences of each option taken so far
    for (const CLI::Option* option : app.parse_order()) {
        const std::string& name = option->get_name();
        if (name == "--category") {
            // Every --category together keeps the entries of any of them, where the first is given.
            if (uses[option]++ > 0) continue;
            std::string label;
            for (const std::string& category : option->results()) label += (label.empty() ? "" : " ") + name + " " + category;
            filters.push_back({label, [names = option->results()](PoiTable& table) { return KeepCategories(table, names); }});
            continue;
        }
        if (name != "--dedupe" && name != "--bbox" && name != "--within" && name != "--sort") continue;
        const std::string value = option->results().at(uses[option]++);
        std::string label = name + " " + value;
        if (name == "--dedupe") {
            if (anyName) label += " --dedupe-any-name";
            filters.push_back(CheckedFilter(label, ParseDistance(value), "--dedupe takes a distance in metres, 0 or more",
                                            [anyName](PoiTable& table, double metres) { return DropDuplicates(table, metres, anyName); }));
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
                                            [](PoiTable& table, SortKey key) {
                                                SortEntries(table, key);
                                                return static_cast<std::size_t>(table.PoiCount());
                                            }));
        }
    }
    if (anyName && app.count("--dedupe") == 0) throw UsageError{"--dedupe-any-name is given without --dedupe"};
    return filters;
}

// Runs each filter over the whole table in turn, with one log line each.
void ApplyFilters(const std::vector<TableFilter>& filters, Session& session) {
    for (const TableFilter& filter : filters) {
        const std::size_t before = static_cast<std::size_t>(session.table().PoiCount());
        const std::size_t kept = filter.run(session.table());
        std::string line = filter.label + ": " + std::to_string(before - kept) + " POI entries removed, ";
        line += kept == 0 ? std::string("none left") : std::to_string(kept) + " left";
        session.log(line);
    }
}

// Thrown by --formats during parsing, as --version is, so that it needs no files.
struct CallForFormats {};

// The converter's reporter: a failure goes to standard error as
// "FILE:LINE: Title: text" (the place only for a record of an input, every line
// break of the text as a new line); the progress log goes to standard output,
// one line each.
class ConvertReporter final : public Reporter {
public:
    ConvertReporter(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}
    // The reason of the first write to standard output that failed, 0 when none did.
    int outputError() const { return outputError_; }

protected:
    void showFailure(const Failure& failure) override {
        std::string shown(failure.text);
        for (char& c : shown) {
            if (c == '\r') c = '\n';
        }
        if (!failure.place.empty()) err_ << failure.place << ": ";
        err_ << failure.title << ": " << shown << '\n';
        err_.flush();
    }
    void showLogLine(std::string_view line, bool) override {
        if (!out_) return;
        out_ << line << '\n';
        if (!out_ && outputError_ == 0) outputError_ = errno;
    }

private:
    std::ostream& out_;
    std::ostream& err_;
    int outputError_ = 0;
};


std::string Whole(double value) { return std::to_string(static_cast<long long>(value)); }

// The option's text as its field holds it; longer than the field holds is a usage error.
std::string OptionField(const std::string& option, const std::string& value, const TextOptionRule& rule) {
    if (value.size() > rule.maxLength) {
        throw UsageError{option + " takes at most " + std::to_string(rule.maxLength) + " characters"};
    }
    return OptionText(rule, value);
}

std::string JoinedNames(const std::vector<std::string_view>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
        text += names[i];
    }
    return text;
}

// "  geojson  .geojson .json  GeoJSON (*.geojson;*.json)": a format's name, the
// extensions that select it (none for a format chosen by name only), its description.
template <typename Format>
std::string FormatLine(const Format& f) {
    std::string extensions;
    if (!f.byNameOnly) {
        for (std::string_view extension : ExtensionsOf(f)) extensions += " ." + std::string(extension);
    }
    return "  " + std::string(f.name) + " " + (extensions.empty() ? std::string(" -") : extensions) + "  " +
           std::string(f.description) + "\n";
}

std::string FormatList() {
    std::string text = "Formats read (NAME, extensions, description):\n";
    for (const auto& f : ReaderFormats()) text += FormatLine(f);
    text += "Formats written:\n";
    for (const auto& f : WriterFormats()) text += FormatLine(f);
    return text;
}

// --formats: the format table for scripts, one extension a line: "read" or
// "write", the extension, the format's name, the description. A format with
// several extensions has a line for each; a format chosen by its name only has
// "-" for its extension.
template <typename Format>
void PrintFormatLines(std::ostream& out, std::string_view kind, const Format& f) {
    if (f.byNameOnly) {
        out << kind << " - " << f.name << ' ' << f.description << '\n';
        return;
    }
    for (std::string_view extension : ExtensionsOf(f)) {
        out << kind << ' ' << extension << ' ' << f.name << ' ' << f.description << '\n';
    }
}

void PrintFormatTable(std::ostream& out) {
    for (const auto& f : ReaderFormats()) PrintFormatLines(out, "read", f);
    for (const auto& f : WriterFormats()) PrintFormatLines(out, "write", f);
}

template <typename Format>
std::vector<std::string_view> FormatNames(std::span<const Format> formats) {
    std::vector<std::string_view> names;
    for (const auto& f : formats) names.push_back(f.name);
    return names;
}

std::string Footer() {
    return "\nThe first INPUT is opened (the table starts empty), every further INPUT is appended, and the\n"
           "whole table is saved to OUTPUT. Each file's extension (letter case ignored) selects its format,\n"
           "unless --input-format or --output-format names one.\n"
           "The filters (--category, --dedupe, --bbox, --within, --sort) run over the whole table after every\n"
           "INPUT is read and before the save, in the order given, each logging how many entries it removed.\n"
           "An OUTPUT holding {category} (out/{category}.ov2) writes one file per category, the entries\n"
           "without one to \"uncategorised\"; a category that is no safe file name is made one.\n\n" +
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
           " bytes), a .gpi proximity or speed held to\n"
           "     its field, or route, track or line data left out; the log says what\n";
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

// The largest BMP file --gpi-bitmap reads: far more than a 24 by 24 icon takes.
constexpr std::uintmax_t kLargestBitmapFile = 1 << 20;

// The bytes of a --gpi-bitmap file, checked to be an icon a POI file can hold.
std::string IconFile(const std::string& path) {
    const std::string given = "--gpi-bitmap " + path;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        throw UsageError{given + ": no such file (give a BMP file, optionally as CATEGORY=FILE.bmp)"};
    }
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    std::string bytes;
    if (!error && size <= kLargestBitmapFile) {
        std::ifstream file(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        if (!file.good() && !file.eof()) throw UsageError{given + ": cannot be read"};
    }
    if (error) throw UsageError{given + ": cannot be read: " + error.message()};
    const gpi::BitmapOrError bitmap = gpi::BitmapFromBmp(size <= kLargestBitmapFile ? bytes : std::string());
    if (!bitmap.bitmap) throw UsageError{given + ": " + bitmap.error};
    return bytes;
}

// The icons of --gpi-bitmap [CATEGORY=]FILE.bmp: a value that names a file is
// the icon of every category without its own; otherwise the text before its
// first "=" names the category.
std::vector<GpiBitmapChoice> IconChoices(const std::vector<std::string>& values) {
    std::vector<GpiBitmapChoice> choices;
    for (const std::string& value : values) {
        GpiBitmapChoice choice;
        std::string path = value;
        std::error_code error;
        const std::size_t equals = value.find('=');
        if (equals != std::string::npos && !std::filesystem::exists(value, error)) {
            choice.category = value.substr(0, equals);
            path = value.substr(equals + 1);
            if (choice.category.empty()) throw UsageError{"--gpi-bitmap " + value + ": the category before \"=\" is empty"};
        }
        for (const GpiBitmapChoice& earlier : choices) {
            if (earlier.category != choice.category) continue;
            throw UsageError{choice.category.empty()
                                 ? std::string("--gpi-bitmap is given twice without a category: give one icon for "
                                               "every category, and CATEGORY=FILE.bmp for others")
                                 : "--gpi-bitmap is given twice for the category \"" + choice.category + "\""};
        }
        choice.bmp = IconFile(path);
        choices.push_back(std::move(choice));
    }
    return choices;
}

// Applies the option values the way the window's dialogs and menu store them.
void ApplySettings(const Options& o, ConverterSettings& settings) {
    if (o.maxEntries) settings.capacity = MaxEntries(*o.maxEntries);
    if (o.ascGrid) settings.AscCoordMode = true;
    if (o.ov2Index) settings.OverlayIndex = true;
    if (o.codePage) {
        CheckCodePageOption(*o.codePage);
        settings.TextCodePage = *o.codePage;
    }
    GarminOptionsType& garmin = settings.GarminOptions;
    if (o.garminPrefix) garmin.prefix = OptionField("--garmin-prefix", *o.garminPrefix, kGarminPrefixRule);
    if (o.garminDate) {
        const std::string date = CapitalCase(*o.garminDate);
        if (!IsCalendarDate(date)) {
            throw UsageError{"--garmin-date must be a date as DD-MMM-YY, such as 14-JUN-03 (day 01 to 31 of "
                             "its month, month JAN to DEC)"};
        }
        garmin.date = date;
    }
    if (o.garminTime) {
        if (!IsClockTime(*o.garminTime)) {
            throw UsageError{"--garmin-time must be a time as HH:MM:SS, such as 16:06:00 (hours 00 to 23, "
                             "minutes and seconds 00 to 59)"};
        }
        garmin.time = *o.garminTime;
    }
    if (o.garminAltitude) {
        if (!kGarminAltitudeRule.contains(*o.garminAltitude)) {
            throw UsageError{"--garmin-altitude must be " + Whole(kGarminAltitudeRule.low) + " to " +
                             Whole(kGarminAltitudeRule.high) + " (the waypoint file's altitude column)"};
        }
        garmin.altitude = *o.garminAltitude;
    }
    if (o.garminProximity) {
        if (!kGarminProximityRule.contains(*o.garminProximity)) {
            throw UsageError{"--garmin-proximity must be " + Whole(kGarminProximityRule.low) + " or more (metres)"};
        }
        garmin.proximity = *o.garminProximity;
    }
    if (o.garminSymbol) {
        if (!kGarminSymbolRule.contains(*o.garminSymbol)) {
            throw UsageError{"--garmin-symbol must be " + Whole(kGarminSymbolRule.low) + " to " +
                             Whole(kGarminSymbolRule.high)};
        }
        garmin.symbol = *o.garminSymbol;
    }
    if (o.maptechSymbol) {
        const int index = MaptechSymbolIndex(*o.maptechSymbol);
        if (index == 0) throw UsageError{"unknown --maptech-symbol \"" + *o.maptechSymbol + "\""};
        settings.MaptechOptions.symbolIndex = index;
    }
    if (o.maptechPrefix) {
        settings.MaptechOptions.prefix = OptionField("--maptech-prefix", *o.maptechPrefix, kMaptechPrefixRule);
    }
    GpiOptionsType& gpiOptions = settings.GpiOptions;
    if (o.gpiCategory) {
        if (!kGpiCategoryRule.fits(*o.gpiCategory)) {
            throw UsageError{"--gpi-category takes a name of 1 to " + std::to_string(kGpiCategoryRule.maxLength) +
                             " bytes"};
        }
        gpiOptions.category = *o.gpiCategory;
    }
    gpiOptions.alerts = o.gpiAlerts;
    if (o.gpiUnits) {
        const int unit = GpiSpeedUnitIndex(*o.gpiUnits);
        if (unit < 0) throw UsageError{"--gpi-units takes km or mi"};
        gpiOptions.speedInMiles = unit == 1;
    }
    gpiOptions.bitmaps = IconChoices(o.gpiBitmaps);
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
        case FailureKind::Cancelled:
            return kConvertFileError;
    }
    return kConvertFileError;
}

// The formats --input-format and --output-format name (nullptr when not given):
// a name no format has is a usage error naming those there are.
void ChooseFormats(const Options& o, Session& session) {
    if (o.inputFormat) {
        const ReaderFormat* reader = FindReaderByName(*o.inputFormat);
        if (reader == nullptr) {
            throw UsageError{"unknown --input-format \"" + *o.inputFormat + "\": give one of " +
                             JoinedNames(FormatNames(ReaderFormats())) + " (or an extension they read)"};
        }
        session.setInputFormat(reader);
    }
    if (o.outputFormat) {
        const WriterFormat* writer = FindWriterByName(*o.outputFormat);
        if (writer == nullptr) {
            throw UsageError{"unknown --output-format \"" + *o.outputFormat + "\": give one of " +
                             JoinedNames(FormatNames(WriterFormats())) + " (or an extension they write)"};
        }
        session.setOutputFormat(writer);
    }
}

void CheckExtensions(const Options& o, const std::vector<std::string>& inputs, const std::string* output) {
    for (const auto& input : inputs) {
        if (!o.inputFormat && FindReaderForPath(input) == nullptr) {
            throw UsageError{"no reader for the extension \"" + PathExtension(input) + "\" of " + input +
                             " (--input-format chooses one)"};
        }
    }
    if (output != nullptr && !o.outputFormat && FindWriterForPath(*output) == nullptr) {
        throw UsageError{"no writer for the extension \"" + PathExtension(*output) + "\" of " + *output +
                         " (--output-format chooses one)"};
    }
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Prints the table; stops at the first write that fails and returns its
// reason (0 when every write succeeded).
int ListTable(std::ostream& out, const PoiTable& table) {
    if (!out) return 0;  // failed before (the log's reading line): its reason is taken
    // Positions take five characters, more when the table holds a hundred thousand
    // entries or more; a blank parts them from a longitude that fills its ten
    // characters (-178.65132).
    const int width = static_cast<int>(FormatWholeAtLeast(table.PoiCount(), 5).size());
    out << std::string(static_cast<std::size_t>(width) - 1, ' ')
        << "#  longitude   latitude ident      date      time     altitude   proximity symbol name / comment / category / symbol name\n";
    for (int i = 1; i <= table.PoiCount(); ++i) {
        const PoiEntry& e = table.Poi(i);
        out << FormatWhole(i, width) << ' ' << FormatDegrees(e.longitude) << ' ' << FormatDegrees(e.latitude) << ' '
            << e.ident.view() << ' ' << e.date.view() << ' ' << e.time.view() << ' ' << FormatWhole(e.altitude, 8)
            << ' ' << FormatScientific(e.proximity, 12, 5) << FormatWhole(e.symbol, 6) << ' '
            << Quoted(e.name.trimmed()) << ' ' << Quoted(e.comment.trimmed()) << ' ' << Quoted(table.category(e))
            << ' ' << Quoted(table.symbolName(e)) << '\n';
        if (!out) return errno;  // a closed pipe or a full disk: nothing more can be shown
    }
    return 0;
}

// An OUTPUT holding this is written once per category, the field replaced by the category's name.
constexpr std::string_view kCategoryField = "{category}";
// The file name of the entries without a category.
constexpr std::string_view kNoCategoryName = "uncategorised";

// A category as a file name: no path separators, control characters or
// characters some file systems refuse (each becomes "_"), no blanks or dots at
// either end (no "." or ".." either), at most 100 bytes; each name told apart
// from those before it, letter case ignored (as on the file systems of memory
// cards), by " (2)", " (3)" and so on.
std::vector<std::string> CategoryFileNames(const std::vector<std::string_view>& categories) {
    constexpr std::size_t kLongest = 100;
    std::vector<std::string> names;
    std::vector<std::string> taken;  // lower case
    for (std::string_view category : categories) {
        std::string name;
        for (char c : category) {
            const bool unsafe = static_cast<unsigned char>(c) < 0x20 || c == 0x7F ||
                                std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos;
            name += unsafe ? '_' : c;
        }
        name = std::string(CutUtf8(name, kLongest));
        const std::string_view trimmed = Trim(name, " .");
        name = trimmed.empty() ? std::string("_") : std::string(trimmed);
        std::string unique = name;
        for (int n = 2; std::find(taken.begin(), taken.end(), LowerCase(unique)) != taken.end(); ++n) {
            unique = name + " (" + std::to_string(n) + ")";
        }
        taken.push_back(LowerCase(unique));
        names.push_back(unique);
    }
    return names;
}

std::string WithCategory(std::string output, std::string_view name) {
    for (std::size_t at = output.find(kCategoryField); at != std::string::npos;
         at = output.find(kCategoryField, at + name.size())) {
        output.replace(at, kCategoryField.size(), name);
    }
    return output;
}

// Saves one file per category, in the order the categories first appear (the
// entries without one last), each holding that category's entries in their
// order. The session's table is swapped for each category's in turn and back.
int SaveByCategory(Session& session, const std::string& output) {
    PoiTable& table = session.table();
    std::vector<SharedText> order;
    std::unordered_map<std::uint32_t, std::vector<std::int32_t>> members;
    bool uncategorised = false;
    for (std::int32_t i = 1; i <= table.PoiCount(); ++i) {
        const SharedText category = table.Poi(i).category;
        auto [group, added] = members.try_emplace(category.id);
        if (added && !category.isUnset()) order.push_back(category);
        uncategorised = uncategorised || category.isUnset();
        group->second.push_back(i);
    }
    if (uncategorised) order.push_back(SharedText{});
    std::vector<std::string_view> texts;
    for (SharedText category : order) texts.push_back(category.isUnset() ? kNoCategoryName : table.text(category));
    const std::vector<std::string> names = CategoryFileNames(texts);
    if (order.empty()) session.log("No entries: no file written");

    bool altered = false;
    for (std::size_t k = 0; k < order.size(); ++k) {
        PoiTable part;
        part.setCapacity(table.capacity());
        for (std::int32_t position : members[order[k].id]) {
            const PoiEntry& entry = table.Poi(position);
            PoiEntry* copy = AddEntry(part, session.reporter());
            if (copy == nullptr) return ExitStatusOf(session.reporter().RecordedFailure());
            *copy = entry;
            copy->category = part.share(table.category(entry));
            copy->symbolName = part.share(table.symbolName(entry));
            part.setSymbolIcon(copy->symbolName, std::string(table.symbolIcon(entry.symbolName)));
        }
        table.swap(part);
        const Outcome saved = session.save(WithCategory(output, names[k]));
        table.swap(part);
        if (!saved.ok()) return ExitStatusOf(saved.failure);
        altered = altered || saved.altered;
    }
    return altered ? kConvertAltered : kConvertDone;
}

// outputError receives the reason of a failed write of the listing.
int Convert(const Options& options, const std::vector<TableFilter>& filters, Session& session,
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
    ApplySettings(options, session.settings());
    ChooseFormats(options, session);
    CheckExtensions(options, inputs, options.list ? nullptr : &output);
    const WriterFormat* writer = options.list ? nullptr
                                 : options.outputFormat ? FindWriterByName(*options.outputFormat)
                                                        : FindWriterForPath(output);
    if (writer != nullptr && writer->extension == "gpi" &&
        !gpi::CodePageCanBeNamed(session.settings().TextCodePage)) {
        throw UsageError{"--codepage \"" + session.settings().TextCodePage +
                         "\" cannot be named in a .gpi file: give WINDOWS-1250 to WINDOWS-1258, or UTF-8"};
    }

    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const Outcome read = i == 0 ? session.open(inputs[i]) : session.append(inputs[i]);
        // Any failure ends the run here: nothing is saved.
        if (!read.ok()) return ExitStatusOf(read.failure);
    }

    ApplyFilters(filters, session);

    if (options.list) {
        outputError = ListTable(out, session.table());
        return session.reporter().DataAltered() ? kConvertAltered : kConvertDone;
    }
    if (output.find(kCategoryField) != std::string::npos) return SaveByCategory(session, output);
    const Outcome saved = session.save(output);
    if (!saved.ok()) return ExitStatusOf(saved.failure);
    return saved.altered ? kConvertAltered : kConvertDone;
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
                          "Print the formats this program reads and writes, one extension a line: read or write, "
                          "the extension (- for a format chosen by name only), the format's name, the description");
    app.add_option("--input-format", o.inputFormat,
                   "Read every INPUT as this format whatever its extension: a name from the list below, or an "
                   "extension")
        ->type_name("NAME");
    app.add_option("--output-format", o.outputFormat,
                   "Write OUTPUT as this format whatever its extension: a name from the list below, or an "
                   "extension")
        ->type_name("NAME");
    app.add_flag("--asc-grid", o.ascGrid,
                 "Write .asc output as OSGB National Grid references instead of longitude and latitude");
    const GarminOptionsType garmin = InitialGarminOptions();
    const MaptechOptionsType maptech = InitialMaptechOptions();
    const TextOptionRule& garminPrefix = kGarminPrefixRule;
    const RangeOptionRule& proximity = kGarminProximityRule;
    const RangeOptionRule& symbol = kGarminSymbolRule;
    const TextOptionRule& maptechPrefix = kMaptechPrefixRule;
    app.add_option("--garmin-prefix", o.garminPrefix,
                   "Prefix of generated .wpt identifiers (at most " + std::to_string(garminPrefix.maxLength) +
                       " characters, shown in capitals; default " + garmin.prefix.str() + ")");
    app.add_option("--garmin-date", o.garminDate, "Date of .wpt entries without one, as 14-JUN-03 (default: today)");
    app.add_option("--garmin-time", o.garminTime, "Time of .wpt entries without one, as 16:06:00 (default: now)");
    const RangeOptionRule& altitude = kGarminAltitudeRule;
    app.add_option("--garmin-altitude", o.garminAltitude,
                   "Altitude of .wpt entries without one (" + Whole(altitude.low) + " to " + Whole(altitude.high) +
                       "; default " + std::to_string(garmin.altitude) + ")");
    app.add_option("--garmin-proximity", o.garminProximity,
                   "Proximity in metres of .wpt entries, and of .gpi alerts (--gpi-alerts), without one (" + Whole(proximity.low) + " or more; default " +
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
                   "AutoRoute .csv .tab; .gpi output takes WINDOWS-1250 to WINDOWS-1258 or UTF-8): any name iconv knows that keeps ASCII and writes every character as the "
                   "same bytes (not ISO-2022-JP or UTF-7), without suffixes such as //TRANSLIT, or UTF-8 (default " +
                       std::string(kDefaultCodePage) + ")");
    app.add_option("--maptech-prefix", o.maptechPrefix,
                   "Prefix of generated .mxf short names (at most " + std::to_string(maptechPrefix.maxLength) +
                       " characters, stored as the first " + std::to_string(decltype(maptech.prefix)::kLength) +
                       "; default " + maptech.prefix.str() + ")");
    app.add_option("--gpi-category", o.gpiCategory,
                   "Category of .gpi entries without one (1 to " + std::to_string(kGpiCategoryRule.maxLength) +
                       " bytes; default the output file's name)")
        ->type_name("NAME");
    app.add_flag("--gpi-alerts", o.gpiAlerts,
                 "Write a .gpi alert for every POI: its proximity (else --garmin-proximity) and a speed from a "
                 "\"@NN\" suffix of its name (Camera@50)");
    app.add_option("--gpi-units", o.gpiUnits, "Unit of a name's \"@NN\" speed in .gpi output: km or mi (default km)")
        ->type_name("km|mi");
    app.add_option("--gpi-bitmap", o.gpiBitmaps,
                   "Icon of the .gpi categories: a BMP file of at most 24 by 24 pixels, 8 or 24 bits per pixel, "
                   "magenta transparent; CATEGORY=FILE.bmp for one category (repeat for more)")
        ->type_name("[CATEGORY=]FILE.bmp")
        ->allow_extra_args(false)  // one file an occurrence: the words after it are the INPUTs
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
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
    app.add_option("--category", o.categories,
                   "Keep the entries of this category (repeat for more); an OUTPUT holding {category} writes one "
                   "file per category")
        ->type_name("NAME")
        ->allow_extra_args(false)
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
        const auto units = GpiSpeedUnitNames();
        const auto readers = FormatNames(ReaderFormats());
        const auto writers = FormatNames(WriterFormats());
        WriteHelpData(app,
                      {{"--maptech-symbol", {symbols.begin(), symbols.end()}},
                       {"--sort", {"name", "lat", "lon"}},
                       {"--gpi-units", {units.begin(), units.end()}},
                       {"--input-format", {readers.begin(), readers.end()}},
                       {"--output-format", {writers.begin(), writers.end()}}},
                      out);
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

    ConvertReporter reporter(out, err);
    Session session(reporter);
    int status = kConvertDone;
    int listError = 0;
    try {
        status = Convert(o, MakeFilters(app, o.dedupeAnyName), session, out, listError);
    } catch (const UsageError& e) {
        err << "waymarkshift-convert: " << e.message << "\nRun with --help for usage.\n";
        status = kConvertUsageError;
    }
    return WithOutputWritten(out, err, status, reporter.outputError() != 0 ? reporter.outputError() : listError);
}

}  // namespace wms
