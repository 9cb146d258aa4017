#pragma once
// Building little-endian test files byte by byte.

#include <bit>
#include <cstdint>
#include <string>

namespace wms::test {

inline std::string Byte(int value) { return std::string(1, static_cast<char>(value & 0xFF)); }

inline std::string Int32Bytes(std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    std::string bytes;
    for (int shift = 0; shift < 32; shift += 8) bytes += Byte(static_cast<int>(bits >> shift));
    return bytes;
}

inline std::string DoubleBytes(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    std::string bytes;
    for (int shift = 0; shift < 64; shift += 8) bytes += Byte(static_cast<int>(bits >> shift));
    return bytes;
}

// The little-endian 32-bit integer at bytes[offset].
inline std::int32_t Int32At(const std::string& bytes, std::size_t offset) {
    std::uint32_t bits = 0;
    for (int i = 3; i >= 0; --i) bits = bits << 8 | static_cast<unsigned char>(bytes.at(offset + static_cast<std::size_t>(i)));
    return static_cast<std::int32_t>(bits);
}

}  // namespace wms::test
