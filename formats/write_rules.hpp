#pragma once
// What every writer does so that the files it writes read back: texts that
// cannot break a record, positions its readers accept, and a count of what it
// had to change on the way, which the log then says.

#include <string>
#include <string_view>

#include "core/file_io.hpp"
#include "core/reporter.hpp"
#include "core/state.hpp"

namespace wms {

// How a text is enclosed in its record.
enum class Enclosure {
    None,          // a field of its own (an overlay name, a waypoint field)
    DoubleQuotes,  // between double quotes, which these formats cannot escape
};

// What a writer had to change in one entry so that its record reads back.
struct EntryChanges {
    bool replaced = false;  // a character replaced (a control character, a quote, a blank inside a word)
    bool cut = false;       // a text cut to the format's field
};

// Adds one written entry's changes to the run's count of what the writer changed.
void CountWriterChanges(Reporter& reporter, const EntryChanges& changes);

// The text as a record may hold it: every control character (below 32: line
// breaks, tabs) becomes a blank, so that no text ends or splits a record, and
// inside double quotes a double quote becomes an apostrophe, so that no text
// ends its field early. A replacement is noted in changes.
std::string WrittenText(std::string_view text, Enclosure enclosure, EntryChanges& changes);
// The same, added to the end of out: one byte for each byte of text.
void AppendWrittenText(std::string& out, std::string_view text, Enclosure enclosure, EntryChanges& changes);

// The name a format without an identifier field writes: the entry's name, or
// its identifier where the name is blank (a waypoint known only by its
// identifier keeps it). Formats with both fields write both as they are.
std::string_view NameOrIdent(const PoiEntry& entry);

// Whether every entry of the table has a position the readers accept: a
// longitude within -180 to 180 and a latitude within -90 to 90. Otherwise the
// first entry that has not is reported as a "Data Error" naming the file, the
// entry and the value as its input gave it; the save is refused
// (FailureKind::UnwritableEntry) and the writer writes nothing.
bool TablePositionsWritable(const PoiTable& table, const OutputFile& out);

// Reports an entry whose field the file cannot hold (the writer then writes
// nothing): "Cannot save PATH", then "Entry N "Name": what".
void ReportUnwritableEntry(const PoiTable& table, const OutputFile& out, int position, std::string_view what);

// The entry as a writer of an 8-bit format writes it. An entry read from a
// UTF-8 format holds its name and comment in UTF-8: the writer writes a copy
// (made in scratch) holding them in the run's code page, and the table keeps
// its own texts, so that a later save in a UTF-8 format loses nothing. Any
// other entry is returned as it is. An entry counts as changed to fit the code
// page (WriterChangeCounts::changedTextEntries) only for a text the writer
// writes: commentsWritten says whether it writes comments.
const PoiEntry& CodePageEntry(const PoiEntry& entry, PoiEntry& scratch, const ConverterSettings& settings,
                              bool commentsWritten, Reporter& reporter);

// ---------------------------------------------------------------- values as read

// The coordinates of an entry.
enum class Coordinate { Longitude, Latitude };

// A reader that stores a coordinate without checking its range calls this with
// the text it read it from. Where the value lies outside the range every writer
// accepts, the text is kept, so that the save that refuses it shows the value as
// the file gave it: a single-precision value cannot hold every text
// (-9999.99999 is stored as -10000). Only the first texts read are kept.
// The texts are kept with the table (PoiTable::clear forgets them).
void NoteCoordinateAsRead(PoiTable& table, Coordinate coordinate, float value, std::string_view text);

}  // namespace wms
