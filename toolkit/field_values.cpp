#include "toolkit/field_values.hpp"

#include <charconv>
#include <cmath>

#include "toolkit/toolkit.hpp"

namespace wms {

namespace {

// A real field's text as from_chars reads it: trimmed, no leading "+", every
// exponent letter an "E".
std::string NormalisedRealText(std::string_view text) {
    std::string t(Trim(text));
    if (!t.empty() && t.front() == '+') t.erase(0, 1);
    for (char& c : t) {
        if (c == 'd' || c == 'D' || c == 'e') c = 'E';
    }
    return t;
}

template <typename Number>
std::optional<Number> ParseReal(std::string_view text) {
    const std::string t = NormalisedRealText(text);
    Number value{};
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

std::string IntegerFieldText(std::int32_t value) { return std::to_string(value); }

std::optional<std::int32_t> ParseIntegerField(std::string_view text) {
    std::string_view t = Trim(text);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return value;
}

std::int32_t IntegerFieldValue(std::string_view text) { return ParseIntegerField(text).value_or(kEmptyIntegerField); }

std::string RealFieldText(float value, std::string_view displayFormat) {
    int decimals = 1;
    const auto dot = displayFormat.find('.');
    if (dot != std::string_view::npos) {
        std::from_chars(displayFormat.data() + dot + 1, displayFormat.data() + displayFormat.size(), decimals);
    }
    char buffer[64];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::fixed, decimals);
    if (ec != std::errc()) return "*";
    return std::string(buffer, end);
}

std::optional<double> ParseRealField(std::string_view text) { return ParseReal<double>(text); }

// A number beyond the range of a 32-bit float reads like an unreadable one.
float RealFieldValue(std::string_view text) { return ParseReal<float>(text).value_or(kEmptyRealField); }

int ChoiceFieldValue(int selectedEntry, std::string_view typedText, const std::vector<std::string>& entries) {
    if (selectedEntry >= 1 && static_cast<std::size_t>(selectedEntry) <= entries.size()) return selectedEntry;
    const std::string typed = LowerCase(Trim(typedText));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (LowerCase(entries[i]) == typed) return static_cast<int>(i + 1);
    }
    return 0;
}

}  // namespace wms
