#pragma once
// Overlay records built byte by byte, and overlays of random whole-unit
// positions for the tests that read and write them again.

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>

#include "tests/formats/binary_bytes.hpp"

namespace wms::test {

// A type 2 (or 3) record; the length field counts the text part as given.
inline std::string PoiRecord(std::int32_t longitude, std::int32_t latitude, const std::string& text, int type = 2) {
    return Byte(type) + Int32Bytes(static_cast<std::int32_t>(13 + text.size())) + Int32Bytes(longitude) +
           Int32Bytes(latitude) + text;
}

// A coordinate in whole units from -limit to limit, either sign: the ends, the
// units next to them, and beyond 128 degrees (where single precision holds
// fewer values than an overlay does) now and then; random ones in between.
inline std::int32_t RandomUnits(std::mt19937& random, std::int32_t limit) {
    const std::int32_t near[] = {0, 1, 12800000, 12800001, 16777216, 5150123, 8999999, 9000000, 17999999, 18000000};
    std::int32_t units = 0;
    if (random() % 3 == 0) {
        units = near[random() % std::size(near)] + static_cast<std::int32_t>(random() % 5) - 2;
    } else {
        units = static_cast<std::int32_t>(random() % (2u * static_cast<std::uint32_t>(limit) + 1u)) - limit;
    }
    units = std::clamp(units, -limit, limit);
    return random() % 2 == 0 ? units : -units;
}

// An overlay of `count` type 2 records named prefix0, prefix1, ... at random
// whole-unit positions.
inline std::string RandomOverlay(std::mt19937& random, std::size_t count, const std::string& prefix = "P") {
    std::string file;
    for (std::size_t i = 0; i < count; ++i) {
        file += PoiRecord(RandomUnits(random, 18000000), RandomUnits(random, 9000000), prefix + std::to_string(i) + '\0');
    }
    return file;
}

}  // namespace wms::test
