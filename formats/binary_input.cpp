/*
 * Assembles little-endian fields from single bytes by shifting, so the host's byte order does not
 * matter for integers. The typed reads all go through read(), which treats a partial read as a
 * failure, and they set the caller's value only after a full one. Both reports go to the reporter
 * held by the input file.
 */
#include "formats/binary_input.hpp"

#include <bit>
#include <string>

#include "core/failure.hpp"

namespace wms {

RecordReader::RecordReader(InputFile& in) : in_(in) {}

bool RecordReader::read(void* buffer, std::size_t n) { return in_.read(buffer, n) == n; }

bool RecordReader::readInt8(std::int8_t& value) {
    unsigned char byte = 0;
    if (!read(&byte, 1)) return false;
    value = static_cast<std::int8_t>(byte);
    return true;
}

bool RecordReader::readInt32(std::int32_t& value) {
    unsigned char bytes[4];
    if (!read(bytes, sizeof bytes)) return false;
    value = LittleEndianInt32(bytes);
    return true;
}

bool RecordReader::readDouble(double& value) {
    unsigned char bytes[8];
    if (!read(bytes, sizeof bytes)) return false;
    value = LittleEndianDouble(bytes);
    return true;
}

bool RecordReader::skip(std::uint64_t n) { return in_.skip(n); }

void RecordReader::reportCutShort(std::string_view part, std::uint64_t partStart) {
    // A failed read has its own "File Error" box already; one report is enough.
    if (in_.failed()) return;
    std::string text = "File ends inside ";
    text += part;
    text += ":\r";
    text += in_.path();
    text += "\rThe ";
    // Drops the article, so "a record" becomes "record". With no blank in part, find() gives npos,
    // npos + 1 wraps to 0 and the whole text is kept.
    text += part.substr(part.find(' ') + 1);
    text += " starting at byte offset ";
    text += std::to_string(partStart);
    text += " is cut short at byte offset ";
    text += std::to_string(in_.offset());
    text += " and is left out.";
    in_.reporter().ReportFailure(FailureKind::DataError, kIconExclamation, text, "Data Error");
}

bool RecordReader::checkPosition(std::string_view part, std::uint64_t partStart, double longitude, double latitude) {
    const bool longitudeOk = longitude >= -180.0 && longitude <= 180.0;
    const bool latitudeOk = latitude >= -90.0 && latitude <= 90.0;
    if (longitudeOk && latitudeOk) return true;
    const std::string noun(part.substr(part.find(' ') + 1));
    std::string text = "Position out of range in ";
    text += part;
    text += ":\r";
    text += in_.path();
    text += "\rThe " + noun + " starting at byte offset " + std::to_string(partStart) + " has ";
    // When both coordinates are out of range, only the longitude is named.
    text += longitudeOk ? "a latitude outside -90 to 90" : "a longitude outside -180 to 180";
    text += " and is left out.";
    in_.reporter().ReportFailure(FailureKind::DataError, kIconExclamation, text, "Data Error");
    return false;
}

std::int32_t LittleEndianInt32(const unsigned char* bytes) {
    // Each byte is widened to unsigned before its shift, since a top byte of 0x80 or more would
    // overflow a signed int. The bytes FE FF FF FF give 0xFFFFFFFE, which is -2.
    const std::uint32_t value = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                                static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    return static_cast<std::int32_t>(value);
}

double LittleEndianDouble(const unsigned char* bytes) {
    std::uint64_t value = 0;
    // Runs from the last byte down, as that one is the most significant: six zero bytes, then F0
    // 3F, give 0x3FF0000000000000, which is 1.0.
    for (int i = 7; i >= 0; --i) value = value << 8 | bytes[i];
    return std::bit_cast<double>(value);
}

}  // namespace wms
