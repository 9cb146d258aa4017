#pragma once
// What every writer does so that the files it writes read back: texts that
// cannot break a record, and positions its readers accept.

#include <string>
#include <string_view>

namespace wms {

// How a text is enclosed in its record.
enum class Enclosure {
    None,          // a field of its own (an overlay name, a waypoint field)
    DoubleQuotes,  // between double quotes, which these formats cannot escape
};

// The text as a record may hold it: every control character (below 32: line
// breaks, tabs) becomes a blank, so that no text ends or splits a record, and
// inside double quotes a double quote becomes an apostrophe, so that no text
// ends its field early.
std::string WrittenText(std::string_view text, Enclosure enclosure);

// Whether every entry of the table has a position the readers accept: a
// longitude within -180 to 180 and a latitude within -90 to 90. Otherwise the
// first entry that has not is reported in a "File Error" box naming the file
// and the entry, the output failure is recorded, and the writer writes nothing.
bool TablePositionsWritable();

// Reports an entry whose field the file cannot hold (the writer then writes
// nothing): "Cannot save PATH", then "Entry N "Name": what".
void ReportUnwritableEntry(int position, std::string_view what);

}  // namespace wms
