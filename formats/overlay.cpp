#include "formats/overlay.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/failure.hpp"
#include "core/file_io.hpp"
#include "core/number_format.hpp"
#include "core/paths.hpp"
#include "core/state.hpp"
#include "formats/binary_input.hpp"
#include "formats/write_rules.hpp"
#include "toolkit/toolkit.hpp"

namespace wms {

namespace {

// Record types, the first byte of every record.
enum RecordType : std::int8_t {
    kSkippedByLength = 0,  // length field, then contents not interpreted
    kSkippedFixed = 1,     // 20 bytes not interpreted, whatever they say
    kPoi = 2,
    kPoiWithExtra = 3,     // read like a POI; bytes after the name's zero are ignored
};

// Layout of a POI record, in bytes from the type byte. Type 0 records share the
// length field.
constexpr std::size_t kTypeOffset = 0;
constexpr std::size_t kLengthOffset = 1;     // int32: length of the whole record
constexpr std::size_t kLongitudeOffset = 5;  // int32: 1e-5 degree
constexpr std::size_t kLatitudeOffset = 9;   // int32: 1e-5 degree
constexpr std::size_t kTextOffset = 13;      // the name's bytes, then a zero byte
constexpr std::size_t kFieldSize = 4;
static_assert(kLengthOffset == kTypeOffset + 1);
static_assert(kLongitudeOffset == kLengthOffset + kFieldSize);
static_assert(kLatitudeOffset == kLongitudeOffset + kFieldSize);
static_assert(kTextOffset == kLatitudeOffset + kFieldSize);

// A type 1 record is 21 bytes in all.
constexpr std::uint64_t kFixedRecordRest = 20;
// Only the first bytes of a text part are looked at for the name: room for the
// longest name (128 bytes, as the writer writes it) and its zero byte.
constexpr std::size_t kLongestName = 128;
constexpr std::size_t kNameBuffer = kLongestName + 1;

constexpr double kUnitsPerDegree = 100000.0;

// The position a coordinate of `units` is stored as: the double nearest to
// units / 100000 (a division rounds once, so 18000000 units are 180 exactly).
double DegreesOfUnits(std::int32_t units) { return units / kUnitsPerDegree; }

constexpr std::string_view kSymbolBitmap = "default_symbol.bmp";

// ---------------------------------------------------------------- reading

enum class Next { Continue, Stop };

// The name is the text before the first zero byte among the bytes kept; without a
// zero byte there (a longer name or none at all) it is blank.
std::string_view NameOfText(std::string_view text) {
    const std::size_t zero = text.find('\0');
    return zero == std::string_view::npos ? std::string_view{} : text.substr(0, zero);
}

// How many bytes of a record whose length field says `length` follow its first
// `before` bytes: none when the length is that short, negative included.
std::uint64_t BytesAfter(std::int32_t length, std::size_t before) {
    const std::int64_t rest = std::int64_t{length} - static_cast<std::int64_t>(before);
    return rest > 0 ? static_cast<std::uint64_t>(rest) : 0;
}

// The contents of a type 0 record, as many as its length field says.
Next SkipByLength(RecordReader& reader, std::uint64_t start) {
    std::int32_t length = 0;
    if (!reader.readInt32(length) || !reader.skip(BytesAfter(length, kLengthOffset + kFieldSize))) {
        reader.reportCutShort("a record", start);
        return Next::Stop;
    }
    return Next::Continue;
}

Next SkipFixed(RecordReader& reader, std::uint64_t start) {
    if (!reader.skip(kFixedRecordRest)) {
        reader.reportCutShort("a record", start);
        return Next::Stop;
    }
    return Next::Continue;
}

// A type 2 or 3 record after its type byte. The entry is added only when the
// whole record was read.
Next ReadPoiRecord(PoiTable& table, Reporter& reporter, RecordReader& reader, std::uint64_t start) {
    unsigned char fields[kTextOffset - kLengthOffset];
    if (!reader.read(fields, sizeof fields)) {
        reader.reportCutShort("a record", start);
        return Next::Stop;
    }
    const std::int32_t length = LittleEndianInt32(fields + (kLengthOffset - 1));
    const std::int32_t longitude = LittleEndianInt32(fields + (kLongitudeOffset - 1));
    const std::int32_t latitude = LittleEndianInt32(fields + (kLatitudeOffset - 1));
    if (table.full()) {
        ReportStorageLimit(table, reporter);
        return Next::Stop;
    }

    const std::uint64_t textLength = BytesAfter(length, kTextOffset);
    const std::size_t kept = static_cast<std::size_t>(std::min<std::uint64_t>(textLength, kNameBuffer));
    char text[kNameBuffer];
    if (!reader.read(text, kept) || !reader.skip(textLength - kept)) {
        reader.reportCutShort("a record", start);
        return Next::Stop;
    }

    const double east = DegreesOfUnits(longitude), north = DegreesOfUnits(latitude);
    if (!reader.checkPosition("a record", start, east, north)) return Next::Stop;
    PoiEntry* entry = AddEntry(table, reporter);  // room was checked above
    entry->longitude = east;
    entry->latitude = north;
    entry->name = NameOfText({text, kept});
    return Next::Continue;
}

// Shows the unsupported type as a signed byte in two characters ("**" when wider).
void ReportUnsupportedRecord(Reporter& reporter, std::int8_t type) {
    reporter.ReportFailure(FailureKind::DataError, kIconInformation,
                           "Unsupported record type:" + FormatWhole(type, 2) + "\rPlease inform the author",
                           "Pinrex Error");
}

// ---------------------------------------------------------------- writing

// Degrees to 1e-5 degree units. A position read from an overlay (the stored
// value of a whole number of units) is written as that number, so that an
// overlay read and written again keeps every byte; any other value is truncated
// toward zero. Values beyond the 32-bit range are held at its ends and a value
// that is not a number gives 0, since the conversion of such values to an
// integer is undefined.
std::int32_t OverlayUnits(double degrees) {
    const double units = degrees * kUnitsPerDegree;
    if (!(units == units)) return 0;
    if (units >= 2147483648.0) return INT32_MAX;
    if (units <= -2147483649.0) return INT32_MIN;
    const double nearest = std::nearbyint(units);
    if (nearest >= INT32_MIN && nearest <= INT32_MAX && DegreesOfUnits(static_cast<std::int32_t>(nearest)) == degrees) {
        return static_cast<std::int32_t>(nearest);
    }
    return static_cast<std::int32_t>(units);
}

// A 32-bit field, least significant byte first.
void StoreInt32(char* at, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    at[0] = static_cast<char>(bits & 0xFF);
    at[1] = static_cast<char>((bits >> 8) & 0xFF);
    at[2] = static_cast<char>((bits >> 16) & 0xFF);
    at[3] = static_cast<char>(bits >> 24);
}

void AppendInt32(std::string& bytes, std::int32_t value) {
    char little[4];
    StoreInt32(little, value);
    bytes.append(little, sizeof little);
}

// The entry's record; what its name needed changed is noted in changes. The
// written name has as many bytes as the name, so the record's size is known first.
void AppendPoiRecord(std::string& bytes, const PoiEntry& entry, EntryChanges& changes) {
    const std::string_view name = NameOrIdent(entry);
    char fields[kTextOffset];
    fields[0] = static_cast<char>(kPoi);
    StoreInt32(fields + kLengthOffset, static_cast<std::int32_t>(kTextOffset + name.size() + 1));
    StoreInt32(fields + kLongitudeOffset, OverlayUnits(entry.longitude));
    StoreInt32(fields + kLatitudeOffset, OverlayUnits(entry.latitude));
    bytes.append(fields, sizeof fields);
    AppendWrittenText(bytes, name, Enclosure::None, changes);
    bytes.push_back('\0');
}

bool Exists(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

// ---------------------------------------------------------------- index

// With settings.OverlayIndex set, the writer groups the entries by position: it splits the
// set at its median, across longitude first and latitude next by turns, until a
// group holds at most kIndexGroup entries. Each group, and each pair of halves
// above one, opens with a type 1 record: the size in bytes of its block (the
// record itself and all the block encloses) and the block's corners, so that a
// device skips whole blocks that lie off its screen.
//
// Layout of an index record, in bytes from the type byte.
constexpr std::size_t kBlockSizeOffset = 1;  // int32: bytes of the whole block
constexpr std::size_t kEastOffset = 5;       // int32: greatest longitude, 1e-5 degree
constexpr std::size_t kNorthOffset = 9;      // int32: greatest latitude
constexpr std::size_t kWestOffset = 13;      // int32: least longitude
constexpr std::size_t kSouthOffset = 17;     // int32: least latitude
constexpr std::size_t kIndexRecordSize = 21;
static_assert(kEastOffset == kBlockSizeOffset + kFieldSize && kNorthOffset == kEastOffset + kFieldSize &&
              kWestOffset == kNorthOffset + kFieldSize && kSouthOffset == kWestOffset + kFieldSize &&
              kIndexRecordSize == kSouthOffset + kFieldSize && kIndexRecordSize == 1 + kFixedRecordRest);

constexpr std::size_t kIndexGroup = 20;  // the group size devices' own overlays use

// A block's size must fit its 32-bit field. Groups below a split hold at least
// kIndexGroup / 2 entries, so a table of n entries makes fewer than n / 5 blocks.
constexpr std::uint64_t kLargestRecord = kTextOffset + 128 + 1;
static_assert(std::uint64_t{kMaxPoiCapacity} * kLargestRecord + (kMaxPoiCapacity / 5 + 1) * kIndexRecordSize <= INT32_MAX,
              "an overlay of a full table must fit the 32-bit block size");

// An entry as the index sees it: the coordinates exactly as its record holds them,
// so that every block's corners enclose the positions written, not the table's
// values before truncation.
struct IndexedEntry {
    std::int32_t longitude;
    std::int32_t latitude;
    std::int32_t position;     // in the table
    std::uint32_t recordSize;  // bytes of its type 2 record
};

using EntryIterator = std::vector<IndexedEntry>::iterator;

// How many index records a block of n entries holds, its own included.
std::uint64_t IndexRecordsOfBlock(std::size_t n) {
    if (n <= kIndexGroup) return 1;
    return 1 + IndexRecordsOfBlock(n / 2) + IndexRecordsOfBlock(n - n / 2);
}

void AppendIndexRecord(std::string& bytes, EntryIterator first, EntryIterator last) {
    std::int32_t east = first->longitude, west = first->longitude;
    std::int32_t north = first->latitude, south = first->latitude;
    std::uint64_t size = IndexRecordsOfBlock(static_cast<std::size_t>(last - first)) * kIndexRecordSize;
    for (auto e = first; e != last; ++e) {
        east = std::max(east, e->longitude);
        west = std::min(west, e->longitude);
        north = std::max(north, e->latitude);
        south = std::min(south, e->latitude);
        size += e->recordSize;
    }
    bytes.push_back(static_cast<char>(kSkippedFixed));
    AppendInt32(bytes, static_cast<std::int32_t>(size));
    AppendInt32(bytes, east);
    AppendInt32(bytes, north);
    AppendInt32(bytes, west);
    AppendInt32(bytes, south);
}

// Writes the block of entries [first, last): its index record, then either its
// entries in table order or its two halves, split at the median of the axis.
// The entries' code-page texts were counted when the index was made: silent
// counts the second conversion of each.
void WriteIndexedBlock(const PoiTable& table, const ConverterSettings& settings, Reporter& silent, OutputFile& out,
                       std::string& bytes, EntryIterator first, EntryIterator last, bool acrossLongitude) {
    bytes.clear();
    AppendIndexRecord(bytes, first, last);
    out.write(bytes);
    if (last - first <= static_cast<std::ptrdiff_t>(kIndexGroup)) {
        std::sort(first, last, [](const IndexedEntry& a, const IndexedEntry& b) { return a.position < b.position; });
        for (auto e = first; e != last; ++e) {
            bytes.clear();
            EntryChanges counted;  // counted when the index was made
            PoiEntry scratch;
            AppendPoiRecord(bytes, CodePageEntry(table.Poi(e->position), scratch, settings, false, silent), counted);
            out.write(bytes);
        }
        return;
    }
    // Ties on the axis are ordered by table position, so the split is the same
    // on every platform.
    const auto middle = first + (last - first) / 2;
    std::nth_element(first, middle, last, [acrossLongitude](const IndexedEntry& a, const IndexedEntry& b) {
        const std::int32_t ka = acrossLongitude ? a.longitude : a.latitude;
        const std::int32_t kb = acrossLongitude ? b.longitude : b.latitude;
        return ka != kb ? ka < kb : a.position < b.position;
    });
    WriteIndexedBlock(table, settings, silent, out, bytes, first, middle, !acrossLongitude);
    WriteIndexedBlock(table, settings, silent, out, bytes, middle, last, !acrossLongitude);
}

void WriteIndexedOverlay(const PoiTable& table, const ConverterSettings& settings, Reporter& reporter,
                         OutputFile& out) {
    if (table.PoiCount() == 0) return;  // no entries, no blocks: an empty file
    std::vector<IndexedEntry> entries;
    entries.reserve(static_cast<std::size_t>(table.PoiCount()));
    std::string record;
    PoiEntry scratch;
    for (int i = 1; i <= table.PoiCount(); ++i) {
        const PoiEntry& entry = CodePageEntry(table.Poi(i), scratch, settings, false, reporter);
        // The record's size as the writer writes it, so that every block size is exact.
        record.clear();
        EntryChanges changes;
        AppendPoiRecord(record, entry, changes);
        CountWriterChanges(reporter, changes);
        entries.push_back({OverlayUnits(entry.longitude), OverlayUnits(entry.latitude), i,
                           static_cast<std::uint32_t>(record.size())});
    }
    std::string bytes;
    SilentReporter silent;
    WriteIndexedBlock(table, settings, silent, out, bytes, entries.begin(), entries.end(), true);
}

}  // namespace

// The bitmap is skipped where something of its name is there already (a bitmap
// the user chose for this overlay is kept). The copy is put in place only where
// no file is, so a file made meanwhile under that name is never replaced.
void PlaceSymbolBitmap(const OutputFile& out, Reporter& reporter) {
    const std::string bitmap = SplitExtension(out.path()).stem.str() + "bmp";
    if (Exists(bitmap)) return;
    std::string reason;
    if (!CopyToFile(ProgramFolder.str() + std::string(kSymbolBitmap), bitmap, &reason, Placement::KeepExisting) &&
        !Exists(bitmap)) {
        ReportOutputFailure(reporter, "Cannot place the symbol bitmap", bitmap, reason + "\rThe overlay itself has been written.");
    }
}

void ReadOverlay(InputFile& in, PoiTable& table, const ConverterSettings&, Reporter& reporter) {
    if (!in.open()) return;
    RecordReader reader(in);
    for (;;) {
        const std::uint64_t start = reader.offset();
        std::int8_t type = 0;
        if (!reader.readInt8(type)) return;  // the end of the last record: the only normal end
        reader.beginRecord();

        Next next = Next::Stop;
        switch (type) {
            case kSkippedByLength: next = SkipByLength(reader, start); break;
            case kSkippedFixed: next = SkipFixed(reader, start); break;
            case kPoi:
            case kPoiWithExtra: next = ReadPoiRecord(table, reporter, reader, start); break;
            default:
                // What follows an unknown record cannot be found, and reading on
                // byte by byte would only raise one box per byte: stop here.
                ReportUnsupportedRecord(reporter, type);
                break;
        }
        if (next == Next::Stop) return;
    }
}

void WriteOverlay(const PoiTable& table, OutputFile& out, const ConverterSettings& settings, Reporter& reporter) {
    if (!TablePositionsWritable(table, out)) return;
    if (!out.open()) return;
    if (settings.OverlayIndex) {
        WriteIndexedOverlay(table, settings, reporter, out);
    } else {
        std::string record;
        PoiEntry scratch;
        for (int i = 1; i <= table.PoiCount(); ++i) {
            record.clear();
            EntryChanges changes;
            AppendPoiRecord(record, CodePageEntry(table.Poi(i), scratch, settings, false, reporter), changes);
            CountWriterChanges(reporter, changes);
            out.write(record);
        }
    }
    out.commit();
}

}  // namespace wms
