#include "formats/pushpins.hpp"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/file_io.hpp"
#include "core/number_format.hpp"
#include "core/state.hpp"
#include "core/trace.hpp"
#include "formats/binary_input.hpp"
#include "formats/text_cuts.hpp"

namespace wms {

namespace {

// Header: 12 bytes not interpreted, the pin count, 16 bytes not interpreted.
constexpr std::size_t kPinCountOffset = 12;  // int32
constexpr std::size_t kHeaderSize = 32;
static_assert(kPinCountOffset + 4 + 16 == kHeaderSize);

// The fixed part of a pin, in bytes from its start; the texts follow it.
constexpr std::size_t kPinIdOffset = 0;        // int32, traced only
constexpr std::size_t kFlagOffset = 4;         // int8: 2 marks a pin west of Greenwich
constexpr std::size_t kLatitudeOffset = 5;     // double, radians
constexpr std::size_t kLongitudeOffset = 13;   // double, radians
constexpr std::size_t kLayoutOffset = 21;      // int32, traced only
constexpr std::size_t kSymbolOffset = 25;      // int32, traced only (not stored)
constexpr std::size_t kNameLengthOffset = 29;  // int8: 16-bit characters of the name
constexpr std::size_t kFixedPinSize = 30;
static_assert(kFlagOffset == kPinIdOffset + 4 && kLatitudeOffset == kFlagOffset + 1);
static_assert(kLongitudeOffset == kLatitudeOffset + 8 && kLayoutOffset == kLongitudeOffset + 8);
static_assert(kSymbolOffset == kLayoutOffset + 4 && kNameLengthOffset == kSymbolOffset + 4);
static_assert(kFixedPinSize == kNameLengthOffset + 1);

// The flag says where the pin lies; 2 is west of Greenwich, north of the equator.
// Files store that pin's longitude either as its size (positive) or already with
// its sign (negative), so the flag makes the longitude west, never east.
constexpr std::int8_t kWestFlag = 2;

// 180/pi rounded to single precision, applied in double precision.
constexpr double kDegreesPerRadian = 57.295780181884766;

// A text's length is a signed byte, so a text has at most 127 characters.
constexpr std::size_t kMaxTextChars = 127;

// One text, each 16-bit character kept as its low byte.
class PinText {
public:
    // Reads `length` characters (none when it is 0 or negative).
    bool read(RecordReader& reader, std::int8_t length) {
        size_ = 0;
        if (length <= 0) return true;
        unsigned char pairs[2 * kMaxTextChars];
        const std::size_t count = static_cast<std::size_t>(length);
        if (!reader.read(pairs, 2 * count)) return false;
        for (std::size_t i = 0; i < count; ++i) chars_[i] = static_cast<char>(pairs[2 * i]);
        size_ = count;
        return true;
    }
    std::string_view view() const { return {chars_, size_}; }

private:
    char chars_[kMaxTextChars];
    std::size_t size_ = 0;
};

struct Pin {
    std::int32_t id = 0;
    std::int8_t flag = 0;
    double latitude = 0.0;   // degrees
    double longitude = 0.0;  // degrees, west (negative) when the flag says so
    std::int32_t layout = 0;
    std::int32_t symbol = 0;
    std::int8_t nameLength = 0;
    PinText name;
    PinText second;
    PinText third;
};

// Where a pin stands in the file, for the trace.
struct PinPlace {
    std::int32_t pinCount;
    std::int64_t number;  // 1-based
};

std::string Number(std::int64_t value) { return std::to_string(value); }
std::string Degrees(double value) { return FormatFixed(value, 12, 6); }

// Trace lines are only built when the trace is on.
void TraceNumber(std::string_view label, std::int64_t value) {
    if (TraceOn()) TraceLog(std::string(label) + Number(value));
}
void TraceText(std::string_view text) {
    if (TraceOn()) TraceLog(text);
}

void TracePin(const Pin& pin, const PinPlace& place) {
    if (!TraceOn()) return;
    TraceLog("npins=" + Number(place.pinCount) + "  pin_id=" + Number(pin.id) + "  j=" + Number(place.number));
    TraceLog("flag=" + Number(pin.flag) + " coords=" + Degrees(pin.latitude) + Degrees(pin.longitude));
    TraceLog("layout=" + Number(pin.layout) + "  symbol=" + Number(pin.symbol) + " # chars=" + Number(pin.nameLength));
    TraceLog(pin.name.view());
}

// The selector and the further texts it announces:
//   0         a length m, then a second text of m characters; no third text
//   above 0   a second text of that many characters, a length k, a third text of k
//   below 0   one byte not interpreted; no further text
bool ReadFurtherTexts(RecordReader& reader, Pin& pin) {
    std::int8_t selector = 0;
    if (!reader.readInt8(selector)) return false;
    TraceNumber("1:nuc=", selector);
    if (selector < 0) return reader.skip(1);

    std::int8_t secondLength = selector;
    if (selector == 0) {
        if (!reader.readInt8(secondLength)) return false;
        TraceNumber("2:nuc=", secondLength);
    }
    if (!pin.second.read(reader, secondLength)) return false;
    if (secondLength > 0) TraceText(pin.second.view());
    if (selector == 0) return true;

    std::int8_t thirdLength = 0;
    if (!reader.readInt8(thirdLength)) return false;
    TraceNumber("3:nuc=", thirdLength);
    return pin.third.read(reader, thirdLength);
}

// Reads one pin; false when the file ends before or inside it.
bool ReadPin(RecordReader& reader, Pin& pin, const PinPlace& place) {
    unsigned char fixed[kFixedPinSize];
    if (!reader.read(fixed, sizeof fixed)) return false;
    pin.id = LittleEndianInt32(fixed + kPinIdOffset);
    pin.flag = static_cast<std::int8_t>(fixed[kFlagOffset]);
    pin.latitude = LittleEndianDouble(fixed + kLatitudeOffset) * kDegreesPerRadian;
    pin.longitude = LittleEndianDouble(fixed + kLongitudeOffset) * kDegreesPerRadian;
    if (pin.flag == kWestFlag) pin.longitude = -std::fabs(pin.longitude);
    pin.layout = LittleEndianInt32(fixed + kLayoutOffset);
    pin.symbol = LittleEndianInt32(fixed + kSymbolOffset);
    pin.nameLength = static_cast<std::int8_t>(fixed[kNameLengthOffset]);
    if (!pin.name.read(reader, pin.nameLength)) return false;
    TracePin(pin, place);
    return ReadFurtherTexts(reader, pin);
}

}  // namespace

namespace {

// Reads the pins after the header, as many as it says, until one cannot be read.
void ReadPins(PoiTable& table, Reporter& reporter, RecordReader& reader, std::int32_t pinCount, TextCuts& cuts) {
    for (std::int64_t number = 1; number <= pinCount; ++number) {
        const std::uint64_t start = reader.offset();
        reader.beginRecord();
        Pin pin;
        if (!ReadPin(reader, pin, {pinCount, number})) {
            // Ending where a pin would start is a normal end, whatever the count said.
            if (reader.offset() != start) reader.reportCutShort("a pin", start);
            return;
        }
        if (!reader.checkPosition("a pin", start, pin.longitude, pin.latitude)) return;
        PoiEntry* entry = AddEntry(table, reporter);
        if (entry == nullptr) return;
        entry->latitude = static_cast<float>(pin.latitude);
        entry->longitude = static_cast<float>(pin.longitude);
        cuts.set(entry->name, pin.name.view(), CutText::NameOrComment);
        cuts.set(entry->comment, std::string(pin.second.view()) + std::string(pin.third.view()),
                 CutText::NameOrComment);
        cuts.endEntry();
    }
}

}  // namespace

void ReadPushpins(InputFile& in, PoiTable& table, const ConverterSettings&, Reporter& reporter) {
    if (!in.open()) return;
    RecordReader reader(in);

    unsigned char header[kHeaderSize];
    if (!reader.read(header, sizeof header)) {
        // An empty file holds no pins; a shorter header is a cut-off file.
        if (reader.offset() > 0) reader.reportCutShort("the header", 0);
        return;
    }
    TextCuts cuts;
    ReadPins(table, reporter, reader, LittleEndianInt32(header + kPinCountOffset), cuts);
    cuts.log(reporter);
}

}  // namespace wms
