#include "formats/poi_loader.hpp"

#include <string>
#include <string_view>

#include "core/file_io.hpp"
#include "core/state.hpp"
#include "formats/write_rules.hpp"
#include "formats/xml_output.hpp"

namespace wms {

namespace {

// A text between double quotes as RFC 4180 writes it: a quote doubled. A line
// break or another control character would not read back as it is (the reader
// takes a line break inside quotes as a blank), so each becomes a blank and the
// change is counted.
void AppendQuoted(std::string& line, std::string_view text, EntryChanges& changes) {
    line += '"';
    for (char c : text) {
        if (c == '"') {
            line += "\"\"";
        } else if (static_cast<unsigned char>(c) < 0x20 || c == '\x7F') {
            line += ' ';
            changes.replaced = true;
        } else {
            line += c;
        }
    }
    line += '"';
}

}  // namespace

void WritePoiLoaderCsv(const PoiTable& table, OutputFile& out, const ConverterSettings& settings, Reporter& reporter) {
    if (!TablePositionsWritable(table, out)) return;
    if (!out.open()) return;
    std::string line;
    PoiEntry scratch;
    for (int i = 1; i <= table.PoiCount(); ++i) {
        const PoiEntry& entry = CodePageEntry(table.Poi(i), scratch, settings, true, reporter);
        line = DegreesText(static_cast<float>(entry.longitude));
        line += ',';
        line += DegreesText(static_cast<float>(entry.latitude));
        line += ',';
        EntryChanges changes;
        AppendQuoted(line, NameOrIdent(entry), changes);
        line += ',';
        AppendQuoted(line, entry.comment.trimmed(), changes);
        out.writeLine(line);
        CountWriterChanges(reporter, changes);
    }
    out.commit();
}

}  // namespace wms
