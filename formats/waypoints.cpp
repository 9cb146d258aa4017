#include "formats/waypoints.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "core/file_io.hpp"
#include "core/number_format.hpp"
#include "core/number_read.hpp"
#include "core/state.hpp"
#include "core/trace.hpp"
#include "formats/data_error_report.hpp"
#include "formats/text_cuts.hpp"
#include "formats/write_rules.hpp"
#include "toolkit/toolkit.hpp"
#include "toolkit/text.hpp"

namespace wms {

namespace {

constexpr std::array<std::string_view, 8> kHeaderLines = {
    "H SOFTWARE NAME & VERSION",
    "I PCX5 2.00",
    "H R DATUM               IDX  DA            DF            DX            DY            DZ",
    "M E WGS 84              100 +0.000000e+00 +0.000000e+00 +0.000000e+00 +0.000000e+00 +0.000000e+00",
    "H COORDINATE SYSTEM",
    "U LAT LON DM",
    "",
    "H IDNT   LATITUDE   LONGITUDE   DATE      TIME      ALT  DESCRIPTION         PROXIMITY SYMBOL",
};

// The "W" record, left to right: "W ", ident, blank, latitude, blank, longitude,
// blank, date, blank, time, altitude, blank, description, proximity, symbol.
constexpr int kIdentWidth = 10;
constexpr int kLatitudeWidth = 10;   // Hddmm.mmmm
constexpr int kLongitudeWidth = 11;  // Hdddmm.mmmm
constexpr int kDateWidth = 9;
constexpr int kTimeWidth = 8;
constexpr int kAltitudeWidth = 6;
constexpr int kDescriptionWidth = 39;
constexpr int kProximityWidth = 12;
constexpr int kProximityDecimals = 5;
constexpr int kSymbolWidth = 3;
constexpr int kRecordLength = 115;
static_assert(2 + kIdentWidth + 1 + kLatitudeWidth + 1 + kLongitudeWidth + 1 + kDateWidth + 1 + kTimeWidth +
                  kAltitudeWidth + 1 + kDescriptionWidth + kProximityWidth + kSymbolWidth ==
              kRecordLength);
static_assert(decltype(PoiEntry::ident)::kLength == kIdentWidth);
static_assert(decltype(PoiEntry::date)::kLength == kDateWidth);
static_assert(decltype(PoiEntry::time)::kLength == kTimeWidth);

// Minutes within a degrees-and-minutes text; the degree digits come before them.
constexpr std::size_t kMinutesWidth = 7;
constexpr int kImpliedMinuteDecimals = 4;

constexpr std::string_view kCoordinateSystem = "LAT LON DM ";  // columns 3 to 13 of the "U" line

// ---------------------------------------------------------------- writing

// A coordinate in degrees and minutes, e.g. -0.125 as "W00007.5000".
std::string DegMinText(float value, char positive, char negative, int degreeDigits) {
    const char hemisphere = value < 0.0f ? negative : positive;
    const long double magnitude = std::fabs(static_cast<long double>(value));
    const long double whole = std::trunc(magnitude);
    // Degrees beyond any field (and NaN) are given a value that overflows to asterisks.
    const bool fits = whole < static_cast<long double>(std::numeric_limits<std::int32_t>::max());
    const std::int32_t degrees = fits ? static_cast<std::int32_t>(whole) : std::numeric_limits<std::int32_t>::max();
    const float minutes = static_cast<float>((magnitude - whole) * 60.0L);
    return FormatDegMin(hemisphere, degrees, minutes, degreeDigits);
}

// Fills the unset fields of the writer's copy of an entry from the Garmin
// options; the table keeps its entries as they were read.
void FillFromOptions(PoiEntry& entry, int position, const ConverterSettings& settings) {
    if (entry.ident.isBlank()) {
        // The prefix and the position in six characters, left-aligned. Past 999999
        // entries the position needs more digits, for which the prefix makes room,
        // so that identifiers stay apart.
        std::string_view prefix = settings.GarminOptions.prefix.trimmed();
        const std::string number = JustifyLeft(FormatWholeAtLeast(position, 6));
        if (number.size() > 6) prefix = prefix.substr(0, decltype(entry.ident)::kLength - number.size());
        entry.ident = std::string(prefix) + number;
    }
    if (entry.date.isBlank()) entry.date = settings.GarminOptions.date;
    if (entry.time.isBlank()) entry.time = settings.GarminOptions.time;
    if (entry.altitude == kUnsetAltitude) entry.altitude = settings.GarminOptions.altitude;
    if (entry.proximity == kUnsetProximity) entry.proximity = settings.GarminOptions.proximity;
    if (entry.symbol == kUnsetSymbol) entry.symbol = settings.GarminOptions.symbol;
}

// A field the reader takes as one blank-delimited word: control characters
// and the blanks before its last character become "_", so that it stays one
// word and the words after it stay in place. A field of control characters
// alone, which would leave no word at all, becomes "_".
std::string WordField(std::string_view field, EntryChanges& changes) {
    std::string word = WrittenText(field, Enclosure::None, changes);
    const std::size_t length = TrimRight(word).size();
    for (std::size_t i = 0; i + 1 < length; ++i) {
        if (word[i] == ' ') {
            word[i] = '_';
            changes.replaced = true;
        }
    }
    if (length == 0 && !word.empty()) {
        word[0] = '_';
        changes.replaced = true;
    }
    return word;
}

// The altitude an entry is written with, filled from the options when unset.
std::int32_t WrittenAltitude(const PoiEntry& entry, const ConverterSettings& settings) {
    return entry.altitude == kUnsetAltitude ? settings.GarminOptions.altitude : entry.altitude;
}

// Whether every altitude fits its column with the blank that parts it from the
// time; otherwise the first that does not is reported.
bool AltitudesWritable(const PoiTable& table, const OutputFile& out, const ConverterSettings& settings) {
    for (int i = 1; i <= table.PoiCount(); ++i) {
        const std::int32_t altitude = WrittenAltitude(table.Poi(i), settings);
        if (altitude < kLowestWaypointAltitude || altitude > kHighestWaypointAltitude) {
            ReportUnwritableEntry(table, out, i, "altitude " + std::to_string(altitude) + " is outside " +
                                         std::to_string(kLowestWaypointAltitude) + " to " +
                                         std::to_string(kHighestWaypointAltitude) + ".");
            return false;
        }
    }
    return true;
}

std::string WaypointRecord(const PoiEntry& entry, EntryChanges& changes) {
    std::string record = "W ";
    record += WordField(entry.ident.view(), changes);
    record += ' ';
    record += DegMinText(entry.latitude, 'N', 'S', 2);
    record += ' ';
    record += DegMinText(entry.longitude, 'E', 'W', 3);
    record += ' ';
    record += WordField(entry.date.view(), changes);
    record += ' ';
    record += WordField(entry.time.view(), changes);
    record += FormatWhole(entry.altitude, kAltitudeWidth);
    record += ' ';
    // The description's column holds the first 39 characters of the name.
    if (entry.name.trimmed().size() > kDescriptionWidth) changes.cut = true;
    record += WrittenText(entry.name.view().substr(0, kDescriptionWidth), Enclosure::None, changes);
    record += FormatScientific(entry.proximity, kProximityWidth, kProximityDecimals);
    record += FormatWhole(entry.symbol, kSymbolWidth);
    return record;
}

// ---------------------------------------------------------------- reading

// Length of the line without its trailing blanks (0 for a blank line).
int TrimmedLength(std::string_view line) { return static_cast<int>(TrimRight(line).size()); }

// A degrees-and-minutes word: hemisphere letter, degreeDigits of whole degrees,
// then seven characters of minutes; anything after them is ignored. The letter
// `negative` gives a negative value, any other letter a positive one.
std::optional<float> ReadDegMin(std::string_view word, std::size_t degreeDigits, char negative) {
    const auto degrees = ReadFixedWhole(word.substr(1, degreeDigits));
    const auto minutes = ReadFixedDecimal(word.substr(1 + degreeDigits, kMinutesWidth), kImpliedMinuteDecimals);
    if (!degrees || !minutes) return std::nullopt;
    return HemisphereValue(*degrees + static_cast<long double>(*minutes) / 60.0L, word[0], negative);
}

// The last columns of the time and the altitude in a record laid out as written.
constexpr int kTimeEndColumn = 2 + kIdentWidth + 1 + kLatitudeWidth + 1 + kLongitudeWidth + 1 + kDateWidth + 1 + kTimeWidth;
constexpr int kAltitudeEndColumn = kTimeEndColumn + kAltitudeWidth;

// A record read word by word from the left with NextWord. The words are taken
// from the record without its trailing padding, so that the padding is not
// scanned again for every word.
class RecordWords {
public:
    explicit RecordWords(std::string_view record) : line_(TrimRight(record)) {}
    // The next word (its first 39 characters, blank-padded).
    std::string_view next() {
        NextWord(line_, position_, word_);
        return word_.view();
    }
    // The 1-based column of the next word.
    int position() const { return position_; }
    // The record without its padding.
    std::string_view line() const { return line_; }

private:
    std::string_view line_;
    int position_ = 1;
    WordText word_;
};

// Whether the line's characters from start on are expected, where the line is
// taken to go on in blanks after its end ("U LAT LON DM" holds "LAT LON DM ").
bool ColumnsHold(std::string_view line, std::size_t start, std::string_view expected) {
    const std::string_view held = line.substr(std::min(start, line.size()), expected.size());
    return expected.starts_with(held) && IsBlank(expected.substr(held.size()));
}

// Reads one "W" line into a new entry. Returns false when reading must stop (the
// table is full or the line is malformed); the entry then keeps what was read.
// lineEnded is false for a last line that stops at the end of the file: if it is
// laid out in columns and stops inside the right-aligned altitude, the file was
// cut there and the altitude is not read as the number of the digits left.
bool ReadWaypointRecord(PoiTable& table, Reporter& reporter, std::string_view record, bool lineEnded,
                        TextCuts& cuts) {
    PoiEntry* entry = AddEntry(table, reporter);
    if (entry == nullptr) return false;
    RecordWords words(record);
    words.next();  // the record letter
    cuts.set(entry->ident, words.next(), CutText::Ident);

    // Degrees of two and three digits hold values beyond the range: they keep
    // their text for the save that refuses them.
    const std::string_view latitudeWord = words.next();
    const auto latitude = ReadDegMin(latitudeWord, 2, 'S');
    if (!latitude) return ReportDataFormatError(reporter, "Latitude value Hddmm.mmmm", record);
    entry->latitude = *latitude;
    NoteCoordinateAsRead(table, Coordinate::Latitude, *latitude, latitudeWord);

    const std::string_view longitudeWord = words.next();
    const auto longitude = ReadDegMin(longitudeWord, 3, 'W');
    if (!longitude) return ReportDataFormatError(reporter, "Longitude value Hdddmm.mmmm", record);
    entry->longitude = *longitude;
    NoteCoordinateAsRead(table, Coordinate::Longitude, *longitude, longitudeWord);

    cuts.set(entry->date, words.next(), CutText::DateOrTime);
    const int timeStart = words.position();
    const std::string_view time = words.next();
    cuts.set(entry->time, time, CutText::DateOrTime);
    const bool inColumns = timeStart + static_cast<int>(TrimRight(time).size()) - 1 == kTimeEndColumn;

    const int altitudeStart = words.position();
    const std::string_view altitudeWord = TrimRight(words.next());
    const auto altitude = ParseWhole(altitudeWord);
    if (!altitude) return ReportDataFormatError(reporter, "Altitude as integer value", record);
    const int lineLength = static_cast<int>(words.line().size());
    if (!lineEnded && inColumns && lineLength > kTimeEndColumn && lineLength < kAltitudeEndColumn) {
        DataErrorReport(reporter, DataErrorMode::Format, "File ends inside a record", "Altitude as integer value", record);
        return false;
    }
    entry->altitude = *altitude;

    // In a record laid out in columns, as written here, the description has a
    // column of its own after the altitude's, so a blank description or one
    // that starts with blanks reads back as written. Elsewhere it starts at the
    // first non-blank character after the altitude.
    const int altitudeEnd = altitudeStart + static_cast<int>(altitudeWord.size()) - 1;
    const std::size_t start = inColumns && altitudeEnd == kAltitudeEndColumn
                                  ? static_cast<std::size_t>(kAltitudeEndColumn) + 1
                                  : static_cast<std::size_t>(words.position() - 1);
    entry->name = record.substr(std::min(start, record.size()), kDescriptionWidth);
    return true;
}

}  // namespace

std::string FormatDegMin(char hemisphere, std::int32_t degrees, float minutes, int degreeDigits) {
    std::string text(1, hemisphere);
    text += FormatWhole(degrees, degreeDigits);
    text += FormatFixed(minutes, static_cast<int>(kMinutesWidth), kImpliedMinuteDecimals);
    // Leading blanks of the numbers become zeros: " 5.5000" is written "05.5000".
    std::replace(text.begin(), text.end(), ' ', '0');
    return text;
}

std::optional<float> HemisphereValue(std::optional<long double> magnitude, char letter, char negative) {
    const auto value = magnitude ? ToSingle(*magnitude) : std::nullopt;
    if (!value) return std::nullopt;
    return letter == negative ? -*value : *value;
}

bool ReportDataFormatError(Reporter& reporter, std::string_view hint, std::string_view record) {
    DataErrorReport(reporter, DataErrorMode::Format, "Data format error", hint, record);
    return false;
}

void CopyUntil(std::string_view line, int& position, WordText& word, char stop) {
    const int end = TrimmedLength(line);
    const int start = position;
    if (position >= 1 && position <= end) {
        // On to the stop character, or to the end of the line.
        const char* from = line.data() + (position - 1);
        const void* found = std::memchr(from, stop, static_cast<std::size_t>(end - position + 1));
        position = found == nullptr ? end + 1 : static_cast<int>(static_cast<const char*>(found) - line.data()) + 1;
    }
    if (position > start) {
        // Only the first 39 characters of a longer run are kept.
        word = line.substr(static_cast<std::size_t>(start - 1),
                           std::min(static_cast<std::size_t>(position - start), WordText::kLength));
    } else {
        word.clear();
    }
}

void NextWord(std::string_view line, int& position, WordText& word) {
    CopyUntil(line, position, word, ' ');
    const int end = TrimmedLength(line);
    while (position >= 1 && position <= end && line[static_cast<std::size_t>(position - 1)] == ' ') ++position;
}

void WriteWaypoints(const PoiTable& table, OutputFile& out, const ConverterSettings& settings, Reporter& reporter) {
    if (!TablePositionsWritable(table, out) || !AltitudesWritable(table, out, settings)) return;
    if (!out.open()) return;
    TraceLog("Output file opened " + out.path());
    for (const std::string_view line : kHeaderLines) out.writeLine(line);
    TraceLog("Process data");
    reporter.WriterChanges.cutField = "a name";  // to the description's column
    reporter.WriterChanges.cutLength = kDescriptionWidth;
    PoiEntry entry;
    for (int i = 1; i <= table.PoiCount(); ++i) {
        entry = CodePageEntry(table.Poi(i), entry, settings, false, reporter);
        FillFromOptions(entry, i, settings);
        EntryChanges changes;
        out.writeLine(WaypointRecord(entry, changes));
        CountWriterChanges(reporter, changes);
    }
    out.commit();
    TraceLog("UNIT 2 closed");
}

void ReadWaypoints(InputFile& in, PoiTable& table, const ConverterSettings&, Reporter& reporter) {
    TextCuts cuts;
    // Lines are read as they are, up to the line buffer's length: a record's
    // words and description are read without its trailing blanks, and the
    // columns of the "U" line compare as though blanks followed the line's end.
    ReadTextLines(in, [&](std::string_view line, const InputFile& file) {
        if (line[0] == 'W') {
            const bool goOn = ReadWaypointRecord(table, reporter, line, file.lineEnded(), cuts);
            cuts.endEntry();
            return goOn;
        }
        if (line[0] == 'U' && !ColumnsHold(line, 2, kCoordinateSystem)) {
            DataErrorReport(reporter, DataErrorMode::Format, "Unsupported Coordinate system ", "U LAT LON DM", line);
            return false;
        }
        return true;  // every other line (headers, datum, comments) carries nothing we use
    });
    cuts.log(reporter);
}

}  // namespace wms
