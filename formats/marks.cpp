#include "formats/marks.hpp"

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "core/file_io.hpp"
#include "core/number_format.hpp"
#include "core/number_read.hpp"
#include "core/state.hpp"
#include "formats/data_error_report.hpp"
#include "formats/text_cuts.hpp"
#include "formats/write_rules.hpp"

namespace wms {

namespace {

// The values of a line, in file order.
enum MarkValue : std::size_t {
    kLatitude,
    kLongitude,
    kName,
    kShortName,
    kComment,
    kColour,
    kSymbol,
    kMarkValueCount
};

// Every line is written with the same colour; the colour read is not kept.
constexpr std::string_view kWrittenColour = "ff0000";

// Shown with a malformed line: the values a line must begin with, in file order.
constexpr std::string_view kLineHint = R"(Lat, Long, "Name", "Short name", "Comment", Colour, Symbol)";
static_assert(kLineHint.size() <= 60, "the data error report shows hints of up to 60 characters");

// An entry without a short name gets the prefix followed by its table position.
void FillShortName(PoiEntry& entry, int position, const ConverterSettings& settings) {
    if (!entry.ident.isBlank()) return;
    std::string shortName(settings.MaptechOptions.prefix.trimmed());
    shortName += std::to_string(position);
    entry.ident = shortName;  // cut to the field
}

void AppendQuoted(std::string& line, std::string_view text, EntryChanges& changes) {
    line += " \"";
    line += WrittenText(text, Enclosure::DoubleQuotes, changes);
    line += "\",";
}

std::string MarkLine(const PoiEntry& entry, std::string_view symbolText, EntryChanges& changes) {
    std::string line = FormatDegrees(entry.latitude);
    line += ',';
    line += FormatDegrees(entry.longitude);
    line += ',';
    AppendQuoted(line, entry.name.trimmed(), changes);
    AppendQuoted(line, entry.ident.trimmed(), changes);
    AppendQuoted(line, entry.comment.trimmed(), changes);
    line += ' ';
    line += kWrittenColour;
    line += ',';
    line += symbolText;
    return line;
}

// A coordinate value: an unquoted decimal number that a 32-bit float can hold.
// An empty value leaves the coordinate at 0. No range is checked here; a value
// out of range keeps its text for the save that refuses it.
bool ReadCoordinate(PoiTable& table, const ListValue& value, Coordinate which, double& coordinate) {
    if (!value.given) return true;
    if (value.quoted) return false;
    const std::optional<double> number = ParseDecimal(value.text);
    if (!number) return false;
    const float stored = static_cast<float>(*number);
    if (!std::isfinite(stored)) return false;
    coordinate = stored;
    NoteCoordinateAsRead(table, which, stored, value.text);
    return true;
}

bool ReadSymbol(const ListValue& value, std::int32_t& symbol) {
    if (!value.given) return true;
    if (value.quoted) return false;
    const std::optional<std::int32_t> number = ParseWhole(value.text);
    if (!number) return false;
    symbol = *number;
    return true;
}

using MarkValues = std::array<ListValue, kMarkValueCount>;

// Fills entry (already unset) from a line, through values (kept from line to line
// for their memory); false when the line is malformed.
bool ReadMarkLine(PoiTable& table, std::string_view line, MarkValues& values, PoiEntry& entry, TextCuts& cuts) {
    if (!ReadListValues(line, values)) return false;
    if (!ReadCoordinate(table, values[kLatitude], Coordinate::Latitude, entry.latitude)) return false;
    if (!ReadCoordinate(table, values[kLongitude], Coordinate::Longitude, entry.longitude)) return false;
    if (!ReadSymbol(values[kSymbol], entry.symbol)) return false;
    // Texts not given stay blank; longer ones are cut to their fields.
    cuts.set(entry.name, values[kName].text, CutText::NameOrComment);
    cuts.set(entry.ident, values[kShortName].text, CutText::Ident);
    cuts.set(entry.comment, values[kComment].text, CutText::NameOrComment);
    return true;
}

}  // namespace

void WriteMarks(const PoiTable& table, OutputFile& out, const ConverterSettings& settings, Reporter& reporter) {
    if (!TablePositionsWritable(table, out)) return;
    if (!out.open()) return;
    const std::string symbolText = FormatWhole(MaptechSymbolCode(settings.MaptechOptions.symbolIndex), 3);
    PoiEntry entry;
    for (int i = 1; i <= table.PoiCount(); ++i) {
        // The writer's own copy: the short name it fills in is not the table's.
        entry = CodePageEntry(table.Poi(i), entry, settings, true, reporter);
        FillShortName(entry, i, settings);
        EntryChanges changes;
        out.writeLine(MarkLine(entry, symbolText, changes));
        CountWriterChanges(reporter, changes);
    }
    out.commit();
}

void ReadMarks(InputFile& in, PoiTable& table, const ConverterSettings&, Reporter& reporter) {
    TextCuts cuts;
    MarkValues values;
    ReadTextLines(in, [&](std::string_view line) {
        if (table.full()) {
            ReportStorageLimit(table, reporter);
            return false;
        }
        // The line is read whole before it becomes an entry, so a malformed line
        // leaves no half-filled entry behind.
        PoiEntry mark;
        if (!ReadMarkLine(table, line, values, mark, cuts)) {
            DataErrorReport(reporter, DataErrorMode::Reading, "Data format error", kLineHint, line);
            return false;
        }
        cuts.endEntry();
        if (PoiEntry* entry = AddEntry(table, reporter)) *entry = mark;
        return true;
    });
    cuts.log(reporter);
}

}  // namespace wms
