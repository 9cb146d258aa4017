#include "formats/mapsource.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>

#include "core/file_io.hpp"
#include "core/number_read.hpp"
#include "core/state.hpp"
#include "core/text_encoding.hpp"
#include "formats/data_error_report.hpp"
#include "formats/text_cuts.hpp"
#include "formats/utf8_input.hpp"
#include "formats/write_rules.hpp"
#include "toolkit/text.hpp"

namespace wms {

namespace {

constexpr std::string_view kWaypointKind = "Waypoint";
constexpr std::string_view kGridKind = "Grid";
constexpr std::size_t kGridNameColumn = 5;  // 0-based: the grid's name starts in column 6
constexpr std::size_t kIdentLength = 10;
constexpr std::size_t kNameLength = 39;

// A waypoint line is read up to its proximity, the eighth field. A last line
// that stops at the end of the file before the tab that ends a field it is read
// to was cut inside that field. That tab ends the altitude (the sixth field) in
// any line that holds a proximity, and also the proximity itself where the
// header line names further fields (MapSource writes display mode, symbol and
// more after it): a number cut short there reads as a different number.
constexpr std::size_t kTabsToProximity = 7;
constexpr std::size_t kTabsPastProximity = 8;
constexpr std::string_view kHeaderKind = "Header\t";
constexpr std::string_view kReadFieldsHint = "Fields up to Proximity, each ended by a tab";
static_assert(kReadFieldsHint.size() <= 60, "the data error report shows hints of up to 60 characters");

std::size_t TabsIn(std::string_view line) { return static_cast<std::size_t>(std::count(line.begin(), line.end(), '\t')); }
// The grids a file may be written in: how positions are written after the grid
// line. A file without a grid line is read in decimal degrees.
enum class Grid {
    kDegrees,                // N51.50000 W0.12500
    kDegreesMinutes,         // N50 29.556188732 E12 06.325848140
    kDegreesMinutesSeconds,  // N50 29 33.4 E12 06 19.6
};

struct GridForm {
    Grid grid;
    std::string_view name;  // as the grid line names it; anything after it is not examined
    std::string_view latitudeHint, longitudeHint;
};

// The degree sign is byte B0 (hexadecimal), as the files are written.
constexpr GridForm kGridForms[] = {
    {Grid::kDegrees, "Lat/Lon hddd.ddddd", "Latitude value as Hddd.ddddd", "Longitude value as Hddd.ddddd"},
    {Grid::kDegreesMinutes, "Lat/Lon hddd\xB0mm.mmm'", "Latitude value as Hddd mm.mmm",
     "Longitude value as Hddd mm.mmm"},
    {Grid::kDegreesMinutesSeconds, "Lat/Lon hddd\xB0mm'ss.s\"", "Latitude value as Hddd mm ss.s",
     "Longitude value as Hddd mm ss.s"},
};
constexpr std::string_view kAcceptedGrids = "Grid Lat/Lon hddd.ddddd, hddd\xB0mm.mmm' or hddd\xB0mm'ss.s\"";

// The form named by a grid line, or nullptr for a grid this reader does not know.
// A file saved again as UTF-8 writes the degree sign as two bytes: it names the
// same grid.
const GridForm* FormOfGridLine(std::string_view record) {
    std::string name(record.substr(std::min(kGridNameColumn, record.size())));
    if (const auto sign = name.find("\xC2\xB0"); sign != std::string::npos) name.erase(sign, 1);
    for (const GridForm& form : kGridForms) {
        if (name.starts_with(form.name)) return &form;
    }
    return nullptr;
}

// A hemisphere letter followed by free-form decimal degrees ("N51.50000"). The
// letter `negative` gives a negative value, any other character a positive one.
std::optional<float> ReadHemisphereDegrees(std::string_view text, char negative) {
    return HemisphereValue(ReadFreeDecimal(text.substr(1)), text[0], negative);
}

// The blank-separated words of a text, at most `Max` of them; false when it holds more.
template <std::size_t Max>
bool SplitWords(std::string_view text, std::array<std::string_view, Max>& words, std::size_t& count) {
    count = 0;
    std::size_t at = 0;
    while ((at = text.find_first_not_of(' ', at)) != std::string_view::npos) {
        if (count == Max) return false;
        const std::size_t end = std::min(text.find(' ', at), text.size());
        words[count++] = text.substr(at, end - at);
        at = end;
    }
    return true;
}

// Minutes and seconds are written without a sign; minutes are whole when
// seconds follow them.
std::optional<double> UnsignedNumber(std::string_view text, bool whole) {
    if (text.empty() || text[0] == '+' || text[0] == '-') return std::nullopt;
    if (!whole) return ParseDecimal(text);
    const auto value = ParseWhole(text);
    return value ? std::optional<double>(*value) : std::nullopt;
}

// One coordinate in degrees and minutes ("N50", "29.556") or degrees, minutes
// and seconds ("E12", "06", "19.6"): a hemisphere letter (`positive` or
// `negative`, either case) and whole degrees, then minutes below 60 (whole when
// seconds follow) and seconds below 60.
std::optional<float> ReadSexagesimal(std::span<const std::string_view> parts, char positive, char negative) {
    const std::string_view first = parts[0];
    if (first.size() < 2 || first.find_first_not_of("0123456789", 1) != std::string_view::npos) return std::nullopt;
    const char letter = static_cast<char>(first[0] & ~0x20);  // upper case
    if (letter != positive && letter != negative) return std::nullopt;
    const auto degrees = ParseWhole(first.substr(1));
    if (!degrees) return std::nullopt;
    double value = *degrees;
    const bool seconds = parts.size() == 3;
    const auto minutes = UnsignedNumber(parts[1], seconds);
    if (!minutes || !(*minutes < 60)) return std::nullopt;
    value += *minutes / 60.0;
    if (seconds) {
        const auto secondsValue = UnsignedNumber(parts[2], false);
        if (!secondsValue || !(*secondsValue < 60)) return std::nullopt;
        value += *secondsValue / 3600.0;
    }
    // Rounded once, from the whole value, to the table's single precision.
    return static_cast<float>(letter == negative ? -value : value);
}

// The text from the first word to the end of the last, as the line holds it.
std::string_view WordsText(std::span<const std::string_view> words) {
    const char* start = words.front().data();
    return {start, static_cast<std::size_t>(words.back().data() + words.back().size() - start)};
}

// The position field written in degrees and minutes or in degrees, minutes and
// seconds: the latitude's words, then the longitude's. Returns false after
// reporting a malformed part; a latitude read before the longitude fails stays.
bool ReadSexagesimalPosition(PoiTable& table, Reporter& reporter, std::string_view text, const GridForm& form, PoiEntry& entry, std::string_view record) {
    const std::size_t perCoordinate = form.grid == Grid::kDegreesMinutesSeconds ? 3 : 2;
    std::array<std::string_view, 6> words;
    std::size_t count = 0;
    const bool fits = SplitWords(text, words, count);
    const std::span<const std::string_view> all(words.data(), count);

    if (count < perCoordinate) return ReportDataFormatError(reporter, form.latitudeHint, record);
    const auto latitude = ReadSexagesimal(all.first(perCoordinate), 'N', 'S');
    if (!latitude) return ReportDataFormatError(reporter, form.latitudeHint, record);
    entry.latitude = *latitude;
    NoteCoordinateAsRead(table, Coordinate::Latitude, *latitude, WordsText(all.first(perCoordinate)));

    if (!fits || count != 2 * perCoordinate) return ReportDataFormatError(reporter, form.longitudeHint, record);
    const auto longitude = ReadSexagesimal(all.subspan(perCoordinate), 'E', 'W');
    if (!longitude) return ReportDataFormatError(reporter, form.longitudeHint, record);
    entry.longitude = *longitude;
    NoteCoordinateAsRead(table, Coordinate::Longitude, *longitude, WordsText(all.subspan(perCoordinate)));
    return true;
}

// The rest of the tab-delimited field at the 1-based position, whatever its
// length, and the position moved past the tab that ends it.
std::string_view TakeTabField(std::string_view line, int& position) {
    const std::size_t start = std::min(static_cast<std::size_t>(position - 1), line.size());
    const std::size_t end = std::min(line.find('\t', start), line.size());
    position = static_cast<int>(end) + 2;
    return line.substr(start, end - start);
}

// The fields of the waypoint lines the header line names that the table keeps
// beside the fixed ones: the symbol and the categories, by their 1-based place
// (0 where the header names none). Their texts are in the code page and are
// kept in UTF-8; each distinct text is converted once.
class LabelFields {
public:
    explicit LabelFields(const ConverterSettings& settings) : settings_(settings) {}

    void readHeader(std::string_view header) {
        symbol_ = categories_ = 0;
        int place = 1;
        for (std::string_view rest = header;; ++place) {
            const std::size_t tab = rest.find('\t');
            const std::string_view name = Trim(rest.substr(0, tab));
            if (name == "Symbol") symbol_ = place;
            if (name == "Categories" || name == "Category") categories_ = place;
            if (tab == std::string_view::npos) break;
            rest.remove_prefix(tab + 1);
        }
    }

    // Sets the entry's symbol and category from a waypoint line; returns whether either was cut.
    bool set(PoiTable& table, std::string_view record, PoiEntry& entry) {
        if (symbol_ == 0 && categories_ == 0) return false;
        bool cut = false;
        int place = 1;
        for (std::string_view rest = record;; ++place) {
            const std::size_t tab = rest.find('\t');
            if (place == symbol_) cut = set(table, rest.substr(0, tab), entry.symbolName) || cut;
            if (place == categories_) cut = set(table, rest.substr(0, tab), entry.category) || cut;
            if (tab == std::string_view::npos || place >= std::max(symbol_, categories_)) break;
            rest.remove_prefix(tab + 1);
        }
        return cut;
    }

private:
    bool set(PoiTable& table, std::string_view text, SharedText& field) {
        text = Trim(text);
        auto [found, added] = settled_.try_emplace(std::string(text));
        if (added) {
            const std::string utf8 = CodePageToUtf8(text, settings_.TextCodePage).text;
            found->second.second = SetSharedText(table, found->second.first, utf8);
        }
        field = found->second.first;
        return found->second.second;
    }

    const ConverterSettings& settings_;
    int symbol_ = 0, categories_ = 0;
    std::unordered_map<std::string, std::pair<SharedText, bool>> settled_;
};

// Reads one waypoint line into a new entry. Returns false when reading must stop
// (the table is full or the line is malformed); the entry then keeps what was read.
bool ReadWaypointLine(PoiTable& table, Reporter& reporter, std::string_view record, const GridForm& form,
                      TextCuts& cuts, LabelFields& labels, InputLosses& losses) {
    PoiEntry* entry = AddEntry(table, reporter);
    if (entry == nullptr) return false;
    if (labels.set(table, record, *entry)) losses.add(InputLoss::LabelsCut);
    int position = 1;
    WordText field;
    NextTabField(record, position, field);  // the record kind
    cuts.set(entry->ident, TakeTabField(record, position), kIdentLength, CutText::Ident);
    cuts.set(entry->name, TakeTabField(record, position), kNameLength, CutText::Description);
    NextTabField(record, position, field);  // not used

    // The position field: latitude, blanks, longitude.
    if (form.grid == Grid::kDegrees) {
        NextWord(record, position, field);
        const auto latitude = ReadHemisphereDegrees(field.view(), 'S');
        if (!latitude) return ReportDataFormatError(reporter, form.latitudeHint, record);
        entry->latitude = *latitude;
        NoteCoordinateAsRead(table, Coordinate::Latitude, *latitude, field.view());
        NextTabField(record, position, field);
        const auto longitude = ReadHemisphereDegrees(field.view(), 'W');
        if (!longitude) return ReportDataFormatError(reporter, form.longitudeHint, record);
        entry->longitude = *longitude;
        NoteCoordinateAsRead(table, Coordinate::Longitude, *longitude, field.view());
    } else if (!ReadSexagesimalPosition(table, reporter, TakeTabField(record, position), form, *entry, record)) {
        return false;
    }

    // Altitude and proximity: the number before any unit, used as it is.
    NextTabField(record, position, field);
    if (!field.isBlank()) {
        const auto altitude = ReadFreeWhole(field.view());
        if (!altitude) return ReportDataFormatError(reporter, "Altitude as integer value", record);
        entry->altitude = *altitude;
    }
    NextTabField(record, position, field);  // not used
    NextTabField(record, position, field);
    if (!field.isBlank()) {
        const auto proximity = ReadFreeDecimal(field.view());
        const auto single = proximity ? ToSingle(*proximity) : std::nullopt;
        if (!single) return ReportDataFormatError(reporter, "Proximity as decimal value", record);
        entry->proximity = *single;
    }
    return true;
}

}  // namespace

void NextTabField(std::string_view line, int& position, WordText& field) {
    CopyUntil(line, position, field, '\t');
    ++position;
}

void ReadMapSourceText(InputFile& in, PoiTable& table, const ConverterSettings& settings, Reporter& reporter) {
    // A grid line sets how the positions of the waypoint lines after it are written.
    const GridForm* form = &kGridForms[0];
    std::size_t tabsOfWholeLine = kTabsToProximity;
    TextCuts cuts;
    LabelFields labels(settings);
    InputLosses losses;
    // Lines are read as they are, up to the line buffer's length: no field is
    // taken from a fixed column, and blanks after the last field count for nothing.
    ReadTextLines(in, [&](std::string_view record, const InputFile& in) {
        if (record.starts_with(kHeaderKind)) {
            tabsOfWholeLine = TabsIn(record) >= kTabsPastProximity ? kTabsPastProximity : kTabsToProximity;
            labels.readHeader(TrimRight(record));
        }
        if (record.starts_with(kWaypointKind)) {
            if (!in.lineEnded() && TabsIn(record) < tabsOfWholeLine) {
                DataErrorReport(reporter, DataErrorMode::Format, "File ends inside a record", kReadFieldsHint, record);
                return false;
            }
            // The fields are read from the line without its trailing blanks, so
            // that they are not scanned again for every field.
            const bool goOn = ReadWaypointLine(table, reporter, TrimRight(record), *form, cuts, labels, losses);
            cuts.endEntry();
            return goOn;
        }
        if (record.starts_with(kGridKind)) {
            form = FormOfGridLine(record);
            if (form == nullptr) {
                DataErrorReport(reporter, DataErrorMode::Format, "Unsupported Coordinate system ", kAcceptedGrids, record);
                return false;
            }
        }
        return true;  // every other line (header, datum, routes, tracks, lower-case kinds) is ignored
    });
    cuts.log(reporter);
    losses.log(reporter);
}

}  // namespace wms
