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

// A Windows BMP file of width by height pixels at 8 bits (a palette of 256
// colours) or 24 bits per pixel: every pixel magenta, the colour that icons
// take as transparent, but the first, which is dark grey.
inline std::string IconBmp(int width, int height, int bits = 24) {
    const auto u16 = [](unsigned value) { return Byte(static_cast<int>(value)) + Byte(static_cast<int>(value >> 8)); };
    const int rowBytes = (width * bits / 8 + 3) / 4 * 4;
    std::string palette, rows;
    if (bits == 8) {
        palette = std::string("\x30\x30\x30\0", 4);
        for (int i = 1; i < 256; ++i) palette += std::string("\xFF\x00\xFF\0", 4);
    }
    for (int y = 0; y < height; ++y) {
        std::string row;
        for (int x = 0; x < width; ++x) {
            const bool first = x == 0 && y == 0;
            row += bits == 8 ? Byte(first ? 0 : 1) : first ? std::string("\x30\x30\x30", 3) : std::string("\xFF\x00\xFF", 3);
        }
        row.resize(static_cast<std::size_t>(rowBytes), '\0');
        rows += row;
    }
    const auto pixelsAt = static_cast<std::int32_t>(14 + 40 + palette.size());
    const std::string info = Int32Bytes(40) + Int32Bytes(width) + Int32Bytes(height) + u16(1) +
                             u16(static_cast<unsigned>(bits)) + Int32Bytes(0) +
                             Int32Bytes(static_cast<std::int32_t>(rows.size())) + Int32Bytes(2835) + Int32Bytes(2835) +
                             Int32Bytes(bits == 8 ? 256 : 0) + Int32Bytes(0);
    return "BM" + Int32Bytes(pixelsAt + static_cast<std::int32_t>(rows.size())) + Int32Bytes(0) + Int32Bytes(pixelsAt) +
           info + palette + rows;
}

}  // namespace wms::test
