#include "formats/autoroute.hpp"

#include "core/file_io.hpp"
#include "core/number_format.hpp"
#include "core/state.hpp"
#include "formats/write_rules.hpp"
#include "toolkit/toolkit.hpp"

namespace wms {

namespace {

// Writes the header and one line per entry; the two forms differ only in the
// separator and the number form.
void WriteAutoRoute(const PoiTable& table, OutputFile& out, const ConverterSettings& settings, Reporter& reporter,
                    std::string_view header,
                    char separator, std::string (*number)(double)) {
    if (!TablePositionsWritable(table, out)) return;
    if (!out.open()) return;
    out.writeLine(header);
    const std::string nameOpen = std::string(1, separator) + (separator == ',' ? " \"" : "\"");
    const std::string commentOpen = "\"" + nameOpen;
    std::string line;
    PoiEntry scratch;
    for (int i = 1; i <= table.PoiCount(); ++i) {
        const PoiEntry& entry = CodePageEntry(table.Poi(i), scratch, settings, true, reporter);
        line = number(entry.longitude);
        line += separator;
        line += number(entry.latitude);
        EntryChanges changes;
        line += nameOpen;
        line += WrittenText(NameOrIdent(entry), Enclosure::DoubleQuotes, changes);
        line += commentOpen;
        line += WrittenText(entry.comment.trimmed(), Enclosure::DoubleQuotes, changes);
        line += '"';
        out.writeLine(line);
        CountWriterChanges(reporter, changes);
    }
    out.commit();
}

}  // namespace

std::string FormatDecimalComma(double value) {
    std::string text = FormatDegrees(value);
    if (const auto point = text.find('.'); point != std::string::npos) text[point] = ',';
    return JustifyLeft(text);
}

void WriteAutoRouteCsv(const PoiTable& table, OutputFile& out, const ConverterSettings& settings, Reporter& reporter) {
    WriteAutoRoute(table, out, settings, reporter, "Longitude, Latitude, Name, Information", ',', FormatDegrees);
}

void WriteAutoRouteTab(const PoiTable& table, OutputFile& out, const ConverterSettings& settings, Reporter& reporter) {
    WriteAutoRoute(table, out, settings, reporter, "Longitude\tLatitude\tName\tInformation", '\t', FormatDecimalComma);
}

}  // namespace wms
