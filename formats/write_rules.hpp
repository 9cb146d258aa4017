#pragma once
// What every writer does so that the files it writes read back: texts that
// cannot break a record, positions its readers accept, and a count of what it
// had to change on the way, which the log then says.

#include <string>
#include <string_view>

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

// The entries the last save's writer changed on the way, by kind. The driver
// sets them to zero before a writer runs and logs them after its count line
// ("2 entries changed to fit the .asc file", "1 entries with a name cut to 39
// characters"); the converter then ends with status 4.
struct WriterChangeCounts {
    int replacedEntries = 0;
    int cutEntries = 0;
    std::string_view cutField;  // the field a writer cuts ("a name") ...
    int cutLength = 0;          // ... to this many characters
};
extern WriterChangeCounts WriterChanges;

// Adds one written entry's changes to WriterChanges.
void CountWriterChanges(const EntryChanges& changes);

// The text as a record may hold it: every control character (below 32: line
// breaks, tabs) becomes a blank, so that no text ends or splits a record, and
// inside double quotes a double quote becomes an apostrophe, so that no text
// ends its field early. A replacement is noted in changes.
std::string WrittenText(std::string_view text, Enclosure enclosure, EntryChanges& changes);

// The name a format without an identifier field writes: the entry's name, or
// its identifier where the name is blank (a waypoint known only by its
// identifier keeps it). Formats with both fields write both as they are.
std::string_view NameOrIdent(const PoiEntry& entry);

// Whether every entry of the table has a position the readers accept: a
// longitude within -180 to 180 and a latitude within -90 to 90. Otherwise the
// first entry that has not is reported as a "Data Error" naming the file, the
// entry and the value as its input gave it; the save is refused
// (FailureKind::UnwritableEntry) and the writer writes nothing.
bool TablePositionsWritable();

// Reports an entry whose field the file cannot hold (the writer then writes
// nothing): "Cannot save PATH", then "Entry N "Name": what".
void ReportUnwritableEntry(int position, std::string_view what);

// ---------------------------------------------------------------- values as read

// The coordinates of an entry.
enum class Coordinate { Longitude, Latitude };

// A reader that stores a coordinate without checking its range calls this with
// the text it read it from. Where the value lies outside the range every writer
// accepts, the text is kept, so that the save that refuses it shows the value as
// the file gave it: a single-precision value cannot hold every text
// (-9999.99999 is stored as -10000). Only the first texts read are kept.
void NoteCoordinateAsRead(Coordinate coordinate, float value, std::string_view text);

// Forgets the texts kept (a new table, the reset).
void ForgetCoordinatesAsRead();

// The number of texts kept (for the reset test).
std::size_t CoordinatesAsReadCount();

}  // namespace wms
