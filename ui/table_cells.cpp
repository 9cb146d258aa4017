/*
 * Turns the fields of a table entry into cell text and typed text back into fields, and orders and
 * filters entries. CellText and SetCell choose by column; the Set helpers write a field only after
 * the text has passed their checks, so a refused cell leaves the entry as it was. Unset values
 * show as blank, and blank text unsets an optional field. SortPositions reorders a list of
 * positions and EntryFilter tests one entry at a time; neither changes the table.
 */
#include "ui/table_cells.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "core/number_read.hpp"
#include "core/option_rules.hpp"
#include "core/text_encoding.hpp"
#include "toolkit/text.hpp"

namespace wms {

namespace {

// Must stay in the order of PoiColumn, whose value ColumnTitle uses as the index.
constexpr std::array<std::string_view, kPoiColumnCount> kTitles = {
    "Name", "Comment", "Latitude", "Longitude", "Altitude", "Ident", "Date", "Time", "Proximity", "Symbol",
    "Category", "Symbol name",
};

// The dates of the table run from 1980 to 2079: two-digit years from 80 are in the 1900s.
constexpr int kCenturyPivot = 80;

// The shortest text that reads back to the value; a value that a float holds
// exactly (most readers store positions as floats) as the float's shortest text.
std::string NumberText(double value) {
    // The shortest form of a double takes at most 24 characters, so to_chars has room for any
    // value.
    std::array<char, 40> buffer{};
    // The float nearest 0.1 is about 0.100000001490116 as a double. Testing whether the narrowed
    // value gives the same double back lets such a position show as 0.1.
    const float narrow = static_cast<float>(value);
    const auto written = static_cast<double>(narrow) == value
                             ? std::to_chars(buffer.data(), buffer.data() + buffer.size(), narrow)
                             : std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), written.ptr);
}

// Blanks at the end are dropped before the conversion, so they neither show in a cell nor count in
// a length taken from the result.
std::string EntryText(std::string_view text, bool textIsUtf8, const std::string& codePage) {
    return TextAsUtf8(TrimRight(text), textIsUtf8, codePage).text;
}

// The limit is in bytes, not characters: in UTF-8 a letter beyond ASCII takes two or more.
CellRefusal TooLong(std::string_view what, std::size_t length) {
    const std::string bytes = std::to_string(length);
    return {std::string(what) + " longer than " + bytes + " bytes", "Valid length is 0 to " + bytes + " bytes"};
}

// Name and comment: the entry keeps both in one encoding, so an entry held in
// the code page moves to UTF-8 as a whole.
std::optional<CellRefusal> SetText(PoiEntry& entry, bool isName, std::string_view text, const std::string& codePage) {
    const std::size_t limit = decltype(entry.name)::kLength;
    if (!IsUtf8(text)) return CellRefusal{"Text is not UTF-8", "Reading: characters of the desktop's text"};
    if (text.find_first_of("\r\n\t") != std::string_view::npos)
        return CellRefusal{"Line break or tab in a text", "Correct format is: one line of text"};
    if (text.size() > limit) return TooLong(isName ? "Name" : "Comment", limit);
    // The other text is converted and measured before either one is written, because it can grow:
    // a letter of one byte in a code page may take two or three in UTF-8. If it no longer fits,
    // the edit is refused in the name of that other text, and the entry keeps its old encoding.
    if (!entry.textIsUtf8) {
        const std::string other = EntryText(isName ? entry.comment.view() : entry.name.view(), false, codePage);
        if (other.size() > limit) return TooLong(isName ? "Comment" : "Name", limit);
        (isName ? entry.comment : entry.name) = other;
        entry.textIsUtf8 = true;
    }
    (isName ? entry.name : entry.comment) = text;
    return std::nullopt;
}

// Unlike altitude or proximity, a position has no unset value, so blank text gets no special
// treatment here.
std::optional<CellRefusal> SetDegrees(double& field, std::string_view text, bool isLatitude) {
    const std::string_view what = isLatitude ? "Latitude" : "Longitude";
    const double limit = isLatitude ? 90.0 : 180.0;
    const std::string hint = isLatitude ? "Valid range is -90 to 90" : "Valid range is -180 to 180";
    const std::optional<double> value = ParseDecimalOrInfinity(Trim(text));
    if (!value) return CellRefusal{"Cannot read the " + LowerCase(what), "Reading: degrees, e.g. 51.5"};
    // Written as a negated test so that a NaN, for which both comparisons are false, is refused as
    // well. Infinity fails the comparison by itself.
    if (!(*value >= -limit && *value <= limit)) return CellRefusal{std::string(what) + " value out of range", hint};
    field = *value;
    return std::nullopt;
}

std::optional<CellRefusal> SetAltitude(std::int32_t& field, std::string_view text) {
    text = Trim(text);
    if (text.empty()) {
        field = kUnsetAltitude;
        return std::nullopt;
    }
    const std::optional<double> metres = ParseDecimalOrInfinity(text);
    if (!metres) return CellRefusal{"Cannot read the altitude", "Reading: metres, e.g. 12"};
    // Altitudes are held in whole metres, as the readers round them.
    const double rounded = std::round(*metres);
    // Tested on the double before the cast, since converting a value that an int32 cannot hold is
    // undefined. Halves have been rounded away from zero by now: 12.5 is 13 and -12.5 is -13.
    if (!(rounded >= -2147483647.0 && rounded <= 2147483647.0))
        return CellRefusal{"Elevation out of range", "Valid range is -2147483647 to 2147483647"};
    field = static_cast<std::int32_t>(rounded);
    return std::nullopt;
}

std::optional<CellRefusal> SetProximity(float& field, std::string_view text) {
    text = Trim(text);
    if (text.empty()) {
        field = kUnsetProximity;
        return std::nullopt;
    }
    const std::optional<double> metres = ParseDecimalOrInfinity(text);
    if (!metres) return CellRefusal{"Cannot read the proximity", "Reading: metres, e.g. 25"};
    // The range is checked on the double, ahead of the cast, because a double beyond a float's
    // range has no defined conversion.
    if (!kGarminProximityRule.contains(*metres))
        return CellRefusal{"Proximity out of range", "Valid range is 0 to 3.40282e+38"};
    field = static_cast<float>(*metres);
    return std::nullopt;
}

std::optional<CellRefusal> SetSymbol(std::int32_t& field, std::string_view text) {
    text = Trim(text);
    if (text.empty()) {
        field = kUnsetSymbol;
        return std::nullopt;
    }
    const std::optional<std::int32_t> symbol = ParseWhole(text);
    // Text that is not a whole number and a negative number get the same refusal.
    if (!symbol || *symbol < 0) return CellRefusal{"Symbol out of range", "Valid range is 0 to 2147483647"};
    field = *symbol;
    return std::nullopt;
}

// A category or symbol name: one line of UTF-8 within kSharedTextLength bytes,
// blanks around it dropped as the readers drop them; a blank one unsets it.
std::optional<CellRefusal> SetShared(PoiTable& table, SharedText& field, std::string_view text, std::string_view what) {
    text = Trim(text, kWhiteSpace);
    if (!IsUtf8(text)) return CellRefusal{"Text is not UTF-8", "Reading: characters of the desktop's text"};
    if (text.find_first_of("\r\n\t") != std::string_view::npos)
        return CellRefusal{"Line break or tab in a text", "Correct format is: one line of text"};
    if (text.size() > kSharedTextLength) return TooLong(what, kSharedTextLength);
    // The field takes what the table's share returns for the text, which is why this setter needs
    // the table and not just the entry.
    field = table.share(text);
    return std::nullopt;
}

// Sets a field of up to N bytes in one of two ways. With a validity check, the text is
// capitalised, tested and stored in that form, so 14-jun-03 is held as 14-JUN-03. Without one, any
// single line of UTF-8 that fits is taken with its case kept. Blank text clears the field either
// way.
template <std::size_t N>
std::optional<CellRefusal> SetFixed(FixedText<N>& field, std::string_view text, std::string_view what,
                                    bool (*valid)(std::string_view), std::string_view hint) {
    text = Trim(text);
    if (text.empty()) {
        field.clear();
        return std::nullopt;
    }
    const std::string capitals = CapitalCase(text);
    if (valid != nullptr && !valid(capitals))
        return CellRefusal{"Cannot read the " + std::string(what), "Correct format is: " + std::string(hint)};
    if (valid == nullptr) {
        if (!IsUtf8(text) || text.find_first_of("\r\n\t") != std::string_view::npos)
            return CellRefusal{"Cannot read the " + std::string(what), "Correct format is: one line of text"};
        if (text.size() > N) return TooLong("Ident", N);
        field = text;
        return std::nullopt;
    }
    field = capitals;
    return std::nullopt;
}

// Sort keys of the numeric columns; NaN for a value that is not set.
double NumberKey(const PoiEntry& entry, PoiColumn column) {
    // NaN cannot be confused with a real value, not even 0, and SortPositions detects it with
    // isfinite.
    constexpr double kUnset = std::numeric_limits<double>::quiet_NaN();
    switch (column) {
        case PoiColumn::Latitude: return entry.latitude;
        case PoiColumn::Longitude: return entry.longitude;
        case PoiColumn::Altitude: return entry.altitude == kUnsetAltitude ? kUnset : entry.altitude;
        case PoiColumn::Proximity: return entry.proximity < 0 ? kUnset : entry.proximity;
        case PoiColumn::Symbol: return entry.symbol == kUnsetSymbol ? kUnset : entry.symbol;
        case PoiColumn::Date: {
            // Day, month and year are read by position below, so only a date that passes this
            // check may go further.
            if (!IsCalendarDate(entry.date.view())) return kUnset;
            static constexpr std::string_view kMonths = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";
            const std::string_view date = entry.date.view();
            const int day = (date[0] - '0') * 10 + (date[1] - '0');
            // Each name takes three letters, so the offset divided by 3 counts months from 0: JUN
            // is found at 15 and gives 5.
            const int month = static_cast<int>(kMonths.find(date.substr(3, 3)) / 3);
            int year = (date[7] - '0') * 10 + (date[8] - '0');
            year += year >= kCenturyPivot ? 1900 : 2000;
            // 14-JUN-03 becomes 20030514. With the year in the highest digits, then the month and
            // the day, numeric order is date order.
            return year * 10000.0 + month * 100.0 + day;
        }
        case PoiColumn::Time: {
            if (!IsClockTime(entry.time.view())) return kUnset;
            const std::string_view time = entry.time.view();
            // Seconds since midnight: 09:05:00 gives 9 * 3600 + 5 * 60 = 32700.
            return ((time[0] - '0') * 10 + (time[1] - '0')) * 3600.0 + ((time[3] - '0') * 10 + (time[4] - '0')) * 60.0 +
                   (time[6] - '0') * 10 + (time[7] - '0');
        }
        default: return kUnset;
    }
}

// Returns views of bytes held elsewhere, so the table must not change while they are in use.
// Nothing is converted: a name held in a code page is ordered by its code page bytes. The default
// case is the ident, so callers should pass only text columns.
std::string_view TextKey(const PoiTable& table, const PoiEntry& entry, PoiColumn column) {
    switch (column) {
        case PoiColumn::Name: return Trim(entry.name.view());
        case PoiColumn::Comment: return Trim(entry.comment.view());
        case PoiColumn::Category: return table.category(entry);
        case PoiColumn::SymbolName: return table.symbolName(entry);
        default: return Trim(entry.ident.view());
    }
}

// Byte order with A to Z taken as a to z; negative, 0 or positive.
int CompareFolded(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Compared as unsigned, so bytes from 128 up come after ASCII whether or not char is
        // signed.
        const auto x = static_cast<unsigned char>(AsciiLower(a[i]));
        const auto y = static_cast<unsigned char>(AsciiLower(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    // One text is the beginning of the other here, and the shorter goes first.
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// lowerNeedle must already be in lower case, as only the text is folded here, and must not be
// empty, since its first byte is read straight away.
bool ContainsFolded(std::string_view text, std::string_view lowerNeedle) {
    if (lowerNeedle.size() > text.size()) return false;
    const char first = lowerNeedle.front();
    for (std::size_t i = 0; i + lowerNeedle.size() <= text.size(); ++i) {
        if (AsciiLower(text[i]) != first) continue;
        std::size_t j = 1;
        while (j < lowerNeedle.size() && AsciiLower(text[i + j]) == lowerNeedle[j]) ++j;
        if (j == lowerNeedle.size()) return true;
    }
    return false;
}

}  // namespace

std::string_view ColumnTitle(PoiColumn column) { return kTitles[static_cast<std::size_t>(column)]; }

// codePage is used only for the name and comment of an entry not held in UTF-8; the other columns
// ignore it.
std::string CellText(const PoiTable& table, const PoiEntry& entry, PoiColumn column, const std::string& codePage) {
    switch (column) {
        case PoiColumn::Name: return EntryText(entry.name.view(), entry.textIsUtf8, codePage);
        case PoiColumn::Comment: return EntryText(entry.comment.view(), entry.textIsUtf8, codePage);
        case PoiColumn::Latitude: return NumberText(entry.latitude);
        case PoiColumn::Longitude: return NumberText(entry.longitude);
        case PoiColumn::Altitude: return entry.altitude == kUnsetAltitude ? std::string() : std::to_string(entry.altitude);
        case PoiColumn::Ident: return std::string(Trim(entry.ident.view()));
        case PoiColumn::Date: return std::string(Trim(entry.date.view()));
        case PoiColumn::Time: return std::string(Trim(entry.time.view()));
        // Any negative proximity counts as unset, the same test that NumberKey makes when sorting.
        case PoiColumn::Proximity: return entry.proximity < 0 ? std::string() : NumberText(entry.proximity);
        case PoiColumn::Symbol: return entry.symbol == kUnsetSymbol ? std::string() : std::to_string(entry.symbol);
        case PoiColumn::Category: return std::string(table.category(entry));
        case PoiColumn::SymbolName: return std::string(table.symbolName(entry));
    }
    return {};
}

// Returns nothing when the text is accepted and the refusal to show when it is not. codePage must
// be the one the cells are displayed with, because the text is first compared with what CellText
// gives. Retyping the same name therefore also leaves an entry in its code page instead of moving
// it to UTF-8.
std::optional<CellRefusal> SetCell(PoiTable& table, PoiEntry& entry, PoiColumn column, std::string_view text,
                                   const std::string& codePage) {
    // The text shown, typed back, changes nothing: a position read as a float
    // keeps its float rather than becoming the double nearest its text.
    if (text == CellText(table, entry, column, codePage)) return std::nullopt;
    switch (column) {
        case PoiColumn::Name: return SetText(entry, true, text, codePage);
        case PoiColumn::Comment: return SetText(entry, false, text, codePage);
        case PoiColumn::Latitude: return SetDegrees(entry.latitude, text, true);
        case PoiColumn::Longitude: return SetDegrees(entry.longitude, text, false);
        case PoiColumn::Altitude: return SetAltitude(entry.altitude, text);
        case PoiColumn::Ident: return SetFixed(entry.ident, text, "ident", nullptr, "");
        case PoiColumn::Date: return SetFixed(entry.date, text, "date", IsCalendarDate, "DD-MMM-YY, e.g. 14-JUN-03");
        case PoiColumn::Time: return SetFixed(entry.time, text, "time", IsClockTime, "HH:MM:SS, e.g. 09:05:00");
        case PoiColumn::Proximity: return SetProximity(entry.proximity, text);
        case PoiColumn::Symbol: return SetSymbol(entry.symbol, text);
        case PoiColumn::Category: return SetShared(table, entry.category, text, "Category");
        case PoiColumn::SymbolName: return SetShared(table, entry.symbolName, text, "Symbol name");
    }
    // A column value that no case names, such as a number cast to PoiColumn, ends here and changes
    // nothing.
    return CellRefusal{"No such column", ""};
}

// Compares the stored values exactly. The encoding flag takes part, so the same words held in two
// encodings count as different entries.
bool SameEntry(const PoiEntry& a, const PoiEntry& b) {
    return a.ident == b.ident && a.longitude == b.longitude && a.latitude == b.latitude && a.date == b.date &&
           a.time == b.time && a.altitude == b.altitude && a.name == b.name && a.comment == b.comment &&
           a.proximity == b.proximity && a.symbol == b.symbol && a.category == b.category &&
           a.symbolName == b.symbolName && a.textIsUtf8 == b.textIsUtf8;
}

// Reorders positions, which count from 1 as Poi does, by one column. The keys are built once
// before sorting, so comparisons do not parse dates or look up entries again. Both sorts are
// stable: equal cells keep the order they came in, whichever the direction.
void SortPositions(const PoiTable& table, std::vector<std::int32_t>& positions, PoiColumn column, bool descending) {
    const bool shared = column == PoiColumn::Category || column == PoiColumn::SymbolName;
    const bool byText =
        shared || column == PoiColumn::Name || column == PoiColumn::Comment || column == PoiColumn::Ident;
    if (byText) {
        // Each key starts with its first eight folded bytes as one number, which
        // decides most comparisons without reaching into the entries; the rest
        // views the entries' own bytes.
        struct Key {
            std::uint64_t start;
            std::string_view text;
            std::int32_t position;
            bool unset;  // a category or symbol name not set: last either way
        };
        std::vector<Key> keys;
        keys.reserve(positions.size());
        for (const std::int32_t p : positions) {
            const std::string_view text = TextKey(table, table.Poi(p), column);
            std::uint64_t start = 0;
            // The first byte ends up in the highest place, so comparing the numbers compares the
            // bytes from left to right. "Ab" gives 0x6162000000000000, and the zeros that fill it
            // up put it before "Abc".
            for (std::size_t i = 0; i < 8; ++i)
                start = start << 8 | (i < text.size() ? static_cast<unsigned char>(AsciiLower(text[i])) : 0u);
            // Only a category or symbol name counts as unset when empty. An empty name, comment or
            // ident has the start 0 and comes first in ascending order.
            keys.push_back({start, text, p, shared && text.empty()});
        }
        std::stable_sort(keys.begin(), keys.end(), [descending](const Key& a, const Key& b) {
            // Decided before the direction is considered, which keeps unset names at the end when
            // descending too.
            if (a.unset != b.unset) return b.unset;
            int order = a.start < b.start ? -1 : (a.start > b.start ? 1 : 0);
            // Texts that agree in their first eight bytes have equal starts, so the full
            // comparison has to settle them.
            if (order == 0) order = CompareFolded(a.text, b.text);
            // Descending asks for greater instead of negating the ascending test. A negated test
            // would call equal keys less than each other, which std::stable_sort does not allow.
            return descending ? order > 0 : order < 0;
        });
        for (std::size_t i = 0; i < keys.size(); ++i) positions[i] = keys[i].position;
        return;
    }
    std::vector<std::pair<double, std::int32_t>> keys;
    keys.reserve(positions.size());
    for (const std::int32_t p : positions) keys.emplace_back(NumberKey(table.Poi(p), column), p);
    std::stable_sort(keys.begin(), keys.end(), [descending](const auto& a, const auto& b) {
        // A NaN among the compared values would break the ordering that std::stable_sort relies
        // on, so unset values are separated first. An infinite value is placed with them.
        const bool aSet = std::isfinite(a.first);
        const bool bSet = std::isfinite(b.first);
        if (aSet != bSet) return aSet;  // unset values last either way
        // Two unset values count as equal and so keep their order.
        if (!aSet) return false;
        return descending ? a.first > b.first : a.first < b.first;
    });
    for (std::size_t i = 0; i < keys.size(); ++i) positions[i] = keys[i].second;
}

// Prepares the needle once in both encodings, so that matches can search an entry's own bytes
// without converting each entry. An empty needle needs neither form, as matches then accepts every
// entry.
EntryFilter::EntryFilter(std::string_view needle, const std::string& codePage) : utf8_(LowerCase(needle)) {
    if (utf8_.empty()) return;
    const Converted converted = Utf8ToCodePage(utf8_, codePage);
    // A needle with a character the code page lacks matches no entry held in it.
    codePageForm_ = !converted.changed;
    codePage_ = LowerCase(converted.text);
}

bool EntryFilter::matches(const PoiEntry& entry) const {
    if (utf8_.empty()) return true;
    if (!entry.textIsUtf8 && !codePageForm_) return false;
    // Each entry is searched in the encoding it is held in, so entries of both kinds can stand in
    // one table.
    const std::string& needle = entry.textIsUtf8 ? utf8_ : codePage_;
    // Name and comment are searched separately, so a needle cannot match across the end of one and
    // the start of the other.
    return ContainsFolded(entry.name.trimmed(), needle) || ContainsFolded(entry.comment.trimmed(), needle);
}

}  // namespace wms
