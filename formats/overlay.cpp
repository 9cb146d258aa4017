#include "formats/overlay.hpp"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/failure.hpp"
#include "core/file_io.hpp"
#include "core/number_format.hpp"
#include "core/paths.hpp"
#include "core/state.hpp"
#include "formats/binary_input.hpp"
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
// Only the first bytes of a text part are looked at for the name.
constexpr std::size_t kNameBuffer = 128;

constexpr double kUnitsPerDegree = 100000.0;
constexpr double kDegreesPerUnit = 0.00001;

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
Next ReadPoiRecord(RecordReader& reader, std::uint64_t start) {
    unsigned char fields[kTextOffset - kLengthOffset];
    if (!reader.read(fields, sizeof fields)) {
        reader.reportCutShort("a record", start);
        return Next::Stop;
    }
    const std::int32_t length = LittleEndianInt32(fields + (kLengthOffset - 1));
    const std::int32_t longitude = LittleEndianInt32(fields + (kLongitudeOffset - 1));
    const std::int32_t latitude = LittleEndianInt32(fields + (kLatitudeOffset - 1));
    if (PoiCount >= kPoiCapacity) {
        ReportStorageLimit();
        return Next::Stop;
    }

    const std::uint64_t textLength = BytesAfter(length, kTextOffset);
    const std::size_t kept = static_cast<std::size_t>(std::min<std::uint64_t>(textLength, kNameBuffer));
    char text[kNameBuffer];
    if (!reader.read(text, kept) || !reader.skip(textLength - kept)) {
        reader.reportCutShort("a record", start);
        return Next::Stop;
    }

    PoiEntry* entry = AddEntry();  // room was checked above
    entry->longitude = static_cast<float>(longitude * kDegreesPerUnit);
    entry->latitude = static_cast<float>(latitude * kDegreesPerUnit);
    entry->name = NameOfText({text, kept});
    return Next::Continue;
}

// Shows the unsupported type as a signed byte in two characters ("**" when wider).
void ReportUnsupportedRecord(std::int8_t type) {
    ReportFailure(FailureKind::DataError, kIconInformation,
                  "Unsupported record type:" + FormatWhole(type, 2) + "\rPlease inform the author", "Pinrex Error");
}

// ---------------------------------------------------------------- writing

// Degrees to 1e-5 degree units, truncated toward zero. Values beyond the 32-bit
// range are held at its ends and a value that is not a number gives 0, since the
// conversion of such values to an integer is undefined.
std::int32_t OverlayUnits(float degrees) {
    const double units = static_cast<double>(degrees) * kUnitsPerDegree;
    if (!(units == units)) return 0;
    if (units >= 2147483648.0) return INT32_MAX;
    if (units <= -2147483649.0) return INT32_MIN;
    return static_cast<std::int32_t>(units);
}

void AppendInt32(std::string& bytes, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>((bits >> shift) & 0xFF));
}

void AppendPoiRecord(std::string& bytes, const PoiEntry& entry) {
    const std::string_view name = entry.name.trimmed();
    bytes.push_back(static_cast<char>(kPoi));
    AppendInt32(bytes, static_cast<std::int32_t>(kTextOffset + name.size() + 1));
    AppendInt32(bytes, OverlayUnits(entry.longitude));
    AppendInt32(bytes, OverlayUnits(entry.latitude));
    bytes.append(name);
    bytes.push_back('\0');
}

// Copies the program's symbol bitmap beside the overlay, under the overlay's name
// with the extension bmp, unless something of that name is there already (a
// bitmap the user chose for this overlay is kept).
void PlaceSymbolBitmap() {
    const std::string bitmap = SplitExtension(OutputFileName.trimmed()).stem.str() + "bmp";
    std::error_code ignored;
    if (std::filesystem::exists(std::filesystem::symlink_status(bitmap, ignored))) return;
    std::string reason;
    if (!CopyToFile(ProgramFolder.str() + std::string(kSymbolBitmap), bitmap, &reason)) {
        ShowMessageBox(kButtonsOk, kIconExclamation, 1,
                       "Cannot place the symbol bitmap " + bitmap + "\r" + reason +
                           "\rThe overlay itself has been written.",
                       "File Error");
    }
}

}  // namespace

void ReadOverlay() {
    InputFile in;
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
            case kPoiWithExtra: next = ReadPoiRecord(reader, start); break;
            default:
                // What follows an unknown record cannot be found, and reading on
                // byte by byte would only raise one box per byte: stop here.
                ReportUnsupportedRecord(type);
                break;
        }
        if (next == Next::Stop) return;
    }
}

void WriteOverlay() {
    OutputFile out;
    if (!out.open()) return;
    std::string record;
    for (int i = 1; i <= PoiCount; ++i) {
        record.clear();
        AppendPoiRecord(record, Poi(i));
        out.write(record);
    }
    if (!out.commit()) return;
    PlaceSymbolBitmap();
}

}  // namespace wms
