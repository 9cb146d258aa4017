/*
 * Makes entries fit to be written: texts are stripped of bytes that would break a record,
 * converted to the run's code page where needed, and positions are checked before a save. Each
 * text function sets flags in an EntryChanges, which CountWriterChanges turns into totals on the
 * reporter. Coordinates outside the range are noted while reading, in a map kept with the table,
 * and looked up when TablePositionsWritable refuses the save. Noting and refusing share one range
 * test, so an in-range value never takes up room in the map.
 */
#include "formats/write_rules.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "core/file_io.hpp"
#include "core/reporter.hpp"
#include "core/state.hpp"
#include "core/text_encoding.hpp"
#include "toolkit/text.hpp"

namespace wms {

namespace {

constexpr char kFirstPrintable = ' ';

bool WithinRange(double value, double limit) { return std::fabs(value) <= limit; }  // false for NaN

// The value as briefly as it reads back exactly ("95", "1e+39", "nan").
std::string ShownValue(float value) {
    char text[32];
    // The shortest form of a float is far below 32 characters, so the conversion cannot run out of
    // room.
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// The texts out-of-range coordinates were read from, by coordinate and stored
// value. Two different texts read as the same value leave none (neither is
// shown). Past kMostValuesAsRead values no more are kept, so that a file of
// millions of such values costs no more memory than a few.
constexpr std::size_t kMostValuesAsRead = 1000;
constexpr std::size_t kLongestValueAsRead = 40;

// The float's bits fill the low 32 bits and bit 32 marks a latitude: latitude 95 gives
// 0x142BE0000, longitude 95 gives 0x42BE0000. Comparing bits also lets a NaN be found again,
// though it never equals itself.
std::uint64_t ValueKey(Coordinate coordinate, float value) {
    return (std::uint64_t{coordinate == Coordinate::Latitude} << 32) | std::bit_cast<std::uint32_t>(value);
}

// The coordinate as its input gave it where that is known, else as stored.
std::string ValueAsRead(const PoiTable& table, Coordinate coordinate, float value) {
    const auto found = table.valuesAsRead().find(ValueKey(coordinate, value));
    if (found != table.valuesAsRead().end() && !found->second.empty()) return found->second;
    return ShownValue(value);
}

}  // namespace

// Counts entries, not characters: however many bytes were replaced, one call adds at most one to
// each total. The flags are only ever set here, never reset, so each entry needs a fresh
// EntryChanges.
void CountWriterChanges(Reporter& reporter, const EntryChanges& changes) {
    if (changes.replaced) ++reporter.WriterChanges.replacedEntries;
    if (changes.cut) ++reporter.WriterChanges.cutEntries;
}

namespace {

// What WrittenText does, in place.
void MakeWritable(char* bytes, std::size_t size, Enclosure enclosure, EntryChanges& changes) {
    for (char* c = bytes; c != bytes + size; ++c) {
        // Compared as unsigned, since bytes from 0x80 up would be negative in a signed char and
        // letters outside ASCII would become blanks.
        if (static_cast<unsigned char>(*c) < static_cast<unsigned char>(kFirstPrintable)) {
            *c = ' ';
            changes.replaced = true;
        } else if (*c == '"' && enclosure == Enclosure::DoubleQuotes) {
            *c = '\'';
            changes.replaced = true;
        }
    }
}

}  // namespace

void AppendWrittenText(std::string& out, std::string_view text, Enclosure enclosure, EntryChanges& changes) {
    // Only the bytes from here on are rewritten, so quotes already in out, such as the field's
    // opening one, stay.
    const std::size_t start = out.size();
    out.append(text);
    MakeWritable(out.data() + start, text.size(), enclosure, changes);
}

std::string WrittenText(std::string_view text, Enclosure enclosure, EntryChanges& changes) {
    std::string written(text);
    MakeWritable(written.data(), written.size(), enclosure, changes);
    return written;
}

std::string_view NameOrIdent(const PoiEntry& entry) {
    const std::string_view name = entry.name.trimmed();
    return name.empty() ? entry.ident.trimmed() : name;
}

void ReportUnwritableEntry(const PoiTable& table, const OutputFile& out, int position, std::string_view what) {
    const std::string text = "Cannot save " + out.path() + "\rEntry " + std::to_string(position) + " \"" +
                             std::string(table.Poi(position).name.trimmed()) + "\": " + std::string(what) +
                             "\rNothing was written.";
    out.reporter().ReportFailure(FailureKind::UnwritableEntry, kIconExclamation, text, "Data Error");
}

// The result refers to either entry or scratch, so scratch must outlive its use, and the next call
// with the same scratch may overwrite it.
const PoiEntry& CodePageEntry(const PoiEntry& entry, PoiEntry& scratch, const ConverterSettings& settings,
                              bool commentsWritten, Reporter& reporter) {
    if (!entry.textIsUtf8 || CodePageIsUtf8(settings.TextCodePage)) return entry;
    scratch = entry;
    scratch.textIsUtf8 = false;
    const std::string_view utf8Name = entry.name.trimmed(), utf8Comment = entry.comment.trimmed();
    if (IsAscii(utf8Name) && IsAscii(utf8Comment)) return scratch;  // nothing to convert
    const Converted name = Utf8ToCodePage(utf8Name, settings.TextCodePage);
    const Converted comment = Utf8ToCodePage(utf8Comment, settings.TextCodePage);
    if (name.text == utf8Name && comment.text == utf8Comment) return scratch;  // ASCII
    scratch.name = name.text;
    scratch.comment = comment.text;
    const bool nameChanged = name.changed || name.text.size() > scratch.name.size();
    const bool commentChanged = comment.changed || comment.text.size() > scratch.comment.size();
    // One entry counts once even when both texts changed.
    if (nameChanged || (commentsWritten && commentChanged)) ++reporter.WriterChanges.changedTextEntries;
    return scratch;
}

bool TablePositionsWritable(const PoiTable& table, const OutputFile& out) {
    for (int i = 1; i <= table.PoiCount(); ++i) {
        const PoiEntry& entry = table.Poi(i);
        // Negating the test also refuses NaN; exactly 180 or -180 passes.
        if (!WithinRange(entry.longitude, 180.0f)) {
            ReportUnwritableEntry(table, out, i, "longitude " + ValueAsRead(table, Coordinate::Longitude, entry.longitude) +
                                         " is outside -180 to 180.");
            return false;
        }
        if (!WithinRange(entry.latitude, 90.0f)) {
            ReportUnwritableEntry(table, out, i, "latitude " + ValueAsRead(table, Coordinate::Latitude, entry.latitude) +
                                         " is outside -90 to 90.");
            return false;
        }
    }
    return true;
}

void NoteCoordinateAsRead(PoiTable& table, Coordinate coordinate, float value, std::string_view text) {
    auto& valuesAsRead = table.valuesAsRead();
    if (WithinRange(value, coordinate == Coordinate::Longitude ? 180.0f : 90.0f)) return;
    const std::uint64_t key = ValueKey(coordinate, value);
    text = Trim(text);
    // An empty text marks a value without a showable text, and ValueAsRead then falls back to the
    // stored number.
    if (text.size() > kLongestValueAsRead) text = {};  // not shown: the stored value is
    const auto found = valuesAsRead.find(key);
    if (found != valuesAsRead.end()) {
        // Once cleared, it stays empty: "-9999.99999" followed by "-10000" both store -10000, so
        // the stored value is shown. This runs before the size limit is checked, so a conflict is
        // noticed even when the map is full.
        if (found->second != text) found->second.clear();
        return;
    }
    if (valuesAsRead.size() < kMostValuesAsRead) valuesAsRead.emplace(key, text);
}

}  // namespace wms
