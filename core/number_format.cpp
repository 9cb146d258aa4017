#include "core/number_format.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace wms {

namespace {

std::string FitRight(std::string text, int width) {
    if (width <= 0) return {};
    if (static_cast<int>(text.size()) > width) return std::string(static_cast<std::size_t>(width), '*');
    return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

std::string Stars(int width) { return std::string(static_cast<std::size_t>(width > 0 ? width : 0), '*'); }

}  // namespace

std::string FormatWhole(std::int64_t value, int width) { return FitRight(std::to_string(value), width); }

std::string FormatWholeAtLeast(std::int64_t value, int width) {
    std::string text = std::to_string(value);
    return FitRight(text, std::max(width, static_cast<int>(text.size())));
}

std::string FormatFixed(double value, int width, int decimals) {
    if (!std::isfinite(value)) return Stars(width);
    char buffer[400];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (ec != std::errc()) return Stars(width);
    std::string text(buffer, end);
    // A negative value that rounds to zero is written without its sign.
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    return FitRight(text, width);
}

std::string FormatScientific(double value, int width, int decimals) {
    if (!std::isfinite(value) || decimals < 1) return Stars(width);
    std::string digits;
    int exponent = 0;
    if (value == 0.0) {
        digits.assign(static_cast<std::size_t>(decimals), '0');
    } else {
        // d.dddde+xx with decimals significant digits, then shift to 0.ddddd.
        char buffer[64];
        const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                             std::chars_format::scientific, decimals - 1);
        if (ec != std::errc()) return Stars(width);
        const std::string text(buffer, end);
        const auto e = text.find('e');
        for (std::size_t i = 0; i < e; ++i) {
            if (text[i] != '.') digits.push_back(text[i]);
        }
        exponent = std::atoi(text.c_str() + e + 1) + 1;
    }
    std::string result = value < 0.0 ? "-0." : "0.";
    result += digits;
    result += 'E';
    result += exponent < 0 ? '-' : '+';
    const int magnitude = std::abs(exponent);
    if (magnitude > 99) return Stars(width);
    result += static_cast<char>('0' + magnitude / 10);
    result += static_cast<char>('0' + magnitude % 10);
    return FitRight(result, width);
}

}  // namespace wms
