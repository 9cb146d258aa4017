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
void WriteAutoRoute(std::string_view header, char separator, std::string (*number)(double)) {
    if (!TablePositionsWritable()) return;
    OutputFile out;
    if (!out.open()) return;
    out.writeLine(header);
    const std::string nameOpen = std::string(1, separator) + (separator == ',' ? " \"" : "\"");
    const std::string commentOpen = "\"" + nameOpen;
    std::string line;
    for (int i = 1; i <= PoiCount; ++i) {
        const PoiEntry& entry = Poi(i);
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
        CountWriterChanges(changes);
    }
    out.commit();
}

}  // namespace

std::string FormatDecimalComma(double value) {
    std::string text = FormatDegrees(value);
    if (const auto point = text.find('.'); point != std::string::npos) text[point] = ',';
    return JustifyLeft(text);
}

void WriteAutoRouteCsv() { WriteAutoRoute("Longitude, Latitude, Name, Information", ',', FormatDegrees); }

void WriteAutoRouteTab() { WriteAutoRoute("Longitude\tLatitude\tName\tInformation", '\t', FormatDecimalComma); }

}  // namespace wms
