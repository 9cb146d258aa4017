// Positions in GPX, KML and POI-Loader files are written as the shortest
// decimal that reads back to the same float. The writer finds it directly for
// the values positions take; it must give exactly the text std::to_chars gives,
// so files stay byte for byte what they were. Checked over every kind of float
// a position can be: whole 1e-5 degree units (what overlays hold), random bit
// patterns, powers of two and their neighbours, and values outside its range.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "formats/xml_output.hpp"

namespace wms {
namespace {

std::string LibraryText(float value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

// Counts the values whose text differs, showing the first few.
int CountDifferences(const std::vector<float>& values) {
    int differences = 0;
    for (const float value : values) {
        const std::string ours = DegreesText(value);
        const std::string library = LibraryText(value);
        if (ours == library) continue;
        if (++differences <= 5) {
            ADD_FAILURE() << "value " << std::hexfloat << value << ": wrote " << ours << ", the library writes "
                          << library;
        }
    }
    return differences;
}

TEST(DegreesText, WholeUnitsOfOneHundredThousandthOfADegree) {
    std::vector<float> values;
    for (std::int64_t units = -18'000'000; units <= 18'000'000; units += 29) {
        values.push_back(static_cast<float>(static_cast<double>(units) / 1e5));
    }
    for (const double degrees : {0.1, 0.5, 1.0, 51.5, -0.12462, 179.99999, -180.0, 90.0, -89.99999}) {
        values.push_back(static_cast<float>(degrees));
    }
    EXPECT_EQ(CountDifferences(values), 0);
}

TEST(DegreesText, RandomFloatsAcrossEveryMagnitude) {
    std::mt19937 random(20261218);
    std::uniform_int_distribution<std::uint32_t> bits;
    std::vector<float> values;
    while (values.size() < 1'000'000) {
        const std::uint32_t pattern = bits(random);
        float value = 0;
        std::memcpy(&value, &pattern, sizeof value);
        // Mostly the range positions take, some of every other float too.
        if (std::fabs(value) < 1e-4f || std::fabs(value) > 4096.0f) {
            if (values.size() % 16 != 0) continue;
        }
        values.push_back(value);
    }
    EXPECT_EQ(CountDifferences(values), 0);
}

TEST(DegreesText, PowersOfTwoTiesAndTheEndsOfTheRange) {
    std::vector<float> values;
    for (int exponent = -14; exponent <= 12; ++exponent) {
        const float power = std::ldexp(1.0f, exponent);
        for (const float value : {power, std::nextafter(power, 0.0f), std::nextafter(power, 1e9f)}) {
            values.push_back(value);
            values.push_back(-value);
        }
    }
    // Floats lying exactly half way between two decimals of the shortest length.
    values.push_back(100.015625f);
    values.push_back(-100.015625f);
    values.push_back(150.0078125f);
    values.push_back(0.0f);
    values.push_back(-0.0f);
    values.push_back(std::numeric_limits<float>::denorm_min());
    values.push_back(std::numeric_limits<float>::max());
    values.push_back(std::numeric_limits<float>::infinity());
    values.push_back(-std::numeric_limits<float>::infinity());
    values.push_back(1024.0f);
    values.push_back(std::nextafter(1024.0f, 0.0f));
    values.push_back(1.0f / 1024);
    values.push_back(std::nextafter(1.0f / 1024, 0.0f));
    EXPECT_EQ(CountDifferences(values), 0);
}

}  // namespace
}  // namespace wms
