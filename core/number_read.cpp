#include "core/number_read.hpp"
#include "toolkit/text.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace wms {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Mantissa digits kept; further digits of an absurdly long mantissa are dropped
// (and counted in the exponent), far beyond what a double can tell apart.
constexpr std::size_t kMaxDigits = 80;

// The pieces of a decimal number, checked against the grammar.
struct DecimalParts {
    bool negative = false;
    char digits[kMaxDigits];  // mantissa digits without the point
    std::size_t digitCount = 0;
    long droppedDigits = 0;   // digits after the first kMaxDigits
    long leadingZeros = 0;    // zeros before the first other digit, not stored
    int pointPosition = -1;   // digits before the point, or -1 when there is no point
    long exponent = 0;
};

bool SplitDecimal(std::string_view text, DecimalParts& parts) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        parts.negative = text[i] == '-';
        ++i;
    }
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (IsDigit(c)) {
            if (c == '0' && parts.digitCount == 0) {
                ++parts.leadingZeros;
            } else if (parts.digitCount < kMaxDigits) {
                parts.digits[parts.digitCount++] = c;
            } else {
                ++parts.droppedDigits;
            }
        } else if (c == '.' && parts.pointPosition < 0) {
            parts.pointPosition = static_cast<int>(parts.leadingZeros + static_cast<long>(parts.digitCount) + parts.droppedDigits);
        } else {
            break;
        }
    }
    if (parts.digitCount == 0 && parts.leadingZeros == 0) return false;
    if (i < text.size()) {
        const char e = text[i];
        if (e != 'E' && e != 'e' && e != 'D' && e != 'd') return false;
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            negativeExponent = text[i] == '-';
            ++i;
        }
        if (i == text.size()) return false;
        long exponent = 0;
        for (; i < text.size(); ++i) {
            if (!IsDigit(text[i])) return false;
            // Saturate: any exponent this large overflows or underflows anyway.
            if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
        }
        parts.exponent = negativeExponent ? -exponent : exponent;
    }
    return true;
}

enum class Overflow { Fails, GivesInfinity };

// The mantissas and powers of ten that doubles hold exactly.
constexpr std::size_t kExactDigits = 15;
constexpr long kExactPower = 22;
constexpr double kPowersOfTen[kExactPower + 1] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

std::optional<double> ReadDecimal(std::string_view text, int impliedDecimals, Overflow overflow);

}  // namespace

std::optional<double> ParseDecimal(std::string_view text, int impliedDecimals) {
    return ReadDecimal(text, impliedDecimals, Overflow::Fails);
}

std::optional<double> ParseDecimalOrInfinity(std::string_view text) {
    return ReadDecimal(text, 0, Overflow::GivesInfinity);
}

namespace {

// The common form, [+-]digits[.digits] with at most 15 digits in all and a
// power of ten up to 10^22: read in one pass, to the value the general reading
// below gives (a mantissa below 2^53 and the power are exact doubles, and one
// multiplication or division rounds once). nullopt for any other text.
std::optional<double> ReadPlainDecimal(std::string_view text, int impliedDecimals) {
    std::size_t i = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        i = 1;
    }
    std::uint64_t mantissa = 0;
    long digits = 0;
    long point = -1;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (IsDigit(c)) {
            if (++digits > static_cast<long>(kExactDigits)) return std::nullopt;
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
        } else if (c == '.' && point < 0) {
            point = digits;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0) return std::nullopt;
    const long exponent = point >= 0 ? point - digits : -static_cast<long>(impliedDecimals);
    if (exponent < -kExactPower || exponent > kExactPower) return std::nullopt;
    const auto whole = static_cast<double>(mantissa);
    const double value = exponent >= 0 ? whole * kPowersOfTen[exponent] : whole / kPowersOfTen[-exponent];
    return negative ? -value : value;
}

std::optional<double> ReadDecimal(std::string_view text, int impliedDecimals, Overflow overflow) {
    if (const std::optional<double> plain = ReadPlainDecimal(text, impliedDecimals)) return plain;
    DecimalParts split;
    if (!SplitDecimal(text, split)) return std::nullopt;
    const DecimalParts* parts = &split;
    const long totalDigits = parts->leadingZeros + static_cast<long>(parts->digitCount) + parts->droppedDigits;
    long exponent = parts->exponent + parts->droppedDigits;
    if (parts->pointPosition >= 0) {
        exponent -= totalDigits - parts->pointPosition;
    } else {
        exponent -= impliedDecimals;
    }
    if (parts->digitCount == 0) return parts->negative ? -0.0 : 0.0;
    // Most numbers have few digits: a mantissa below 2^53 and a power of ten up
    // to 10^22 are both exact doubles, so one multiplication or division rounds
    // once, to the same value the general conversion below gives.
    if (parts->digitCount <= kExactDigits && exponent >= -kExactPower && exponent <= kExactPower) {
        std::uint64_t mantissa = 0;
        for (std::size_t i = 0; i < parts->digitCount; ++i) {
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(parts->digits[i] - '0');
        }
        const auto whole = static_cast<double>(mantissa);
        const double value = exponent >= 0 ? whole * kPowersOfTen[exponent] : whole / kPowersOfTen[-exponent];
        return parts->negative ? -value : value;
    }
    // Read "digits e exponent" exactly: one correctly rounded conversion.
    char normal[kMaxDigits + 32];
    std::copy_n(parts->digits, parts->digitCount, normal);
    char* tail = normal + parts->digitCount;
    *tail++ = 'e';
    tail = std::to_chars(tail, normal + sizeof normal, exponent).ptr;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(normal, tail, value);
    if (ec == std::errc::result_out_of_range) {
        // Underflow reads as zero; overflow is not a number we can hold.
        if (exponent > 0 && overflow == Overflow::Fails) return std::nullopt;
        value = exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (ec != std::errc() || end != tail || !std::isfinite(value)) {
        return std::nullopt;
    }
    return parts->negative ? -value : value;
}

}  // namespace

std::optional<std::int32_t> ParseWhole(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size()) return std::nullopt;
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (!IsDigit(text[i])) return std::nullopt;
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(std::numeric_limits<std::int32_t>::max()) + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

std::string_view LeadingToken(std::string_view text, std::string_view terminators) {
    text = TrimLeft(text);
    // A plain loop: the terminators are few and the tokens short, where
    // find_first_of would search the terminators once for every character.
    std::size_t end = 0;
    while (end < text.size() && !detail::OneOf(text[end], terminators)) ++end;
    return text.substr(0, end);
}

namespace {
// LeadingToken with the free-form terminators known when compiling: each
// character costs a few comparisons and the call no set-up.
std::string_view FreeFormToken(std::string_view text) {
    static_assert(kFreeFormTerminators == " ,/", "the comparisons below test these three");
    text = TrimLeft(text);
    std::size_t end = 0;
    for (; end < text.size(); ++end) {
        const char c = text[end];
        if (c == ' ' || c == ',' || c == '/') break;
    }
    return text.substr(0, end);
}
}  // namespace

std::optional<double> ReadFreeDecimal(std::string_view text) {
    const std::string_view token = FreeFormToken(text);
    if (token.empty()) return std::nullopt;
    return ParseDecimal(token);
}

std::optional<std::int32_t> ReadFreeWhole(std::string_view text) {
    const std::string_view token = FreeFormToken(text);
    if (token.empty()) return std::nullopt;
    return ParseWhole(token);
}

namespace {
// Hands read the field without its blanks. Most fields hold none and are read
// where they stand; the others are packed on the stack (fixed fields are a few
// characters), and only a longer one into a string.
template <typename Read>
auto ReadWithoutBlanks(std::string_view field, Read read) {
    if (std::find(field.begin(), field.end(), ' ') == field.end()) return read(field);
    constexpr std::size_t kPackedOnStack = 64;
    if (field.size() <= kPackedOnStack) {
        std::array<char, kPackedOnStack> packed;
        std::size_t n = 0;
        for (const char c : field) {
            if (c != ' ') packed[n++] = c;
        }
        return read(std::string_view(packed.data(), n));
    }
    std::string packed;
    for (const char c : field) {
        if (c != ' ') packed.push_back(c);
    }
    return read(std::string_view(packed));
}
}  // namespace

std::optional<double> ReadFixedDecimal(std::string_view field, int impliedDecimals) {
    return ReadWithoutBlanks(field, [impliedDecimals](std::string_view packed) -> std::optional<double> {
        if (packed.empty()) return 0.0;
        return ParseDecimal(packed, impliedDecimals);
    });
}

std::optional<std::int32_t> ReadFixedWhole(std::string_view field) {
    return ReadWithoutBlanks(field, [](std::string_view packed) -> std::optional<std::int32_t> {
        if (packed.empty()) return 0;
        return ParseWhole(packed);
    });
}

// ---------------------------------------------------------------- separated values

namespace {

// Walks a line of separated values one value at a time.
class ListCursor {
public:
    explicit ListCursor(std::string_view line) : line_(line) { skipBlanks(); }

    bool atEnd() const { return pos_ >= line_.size(); }
    char peek() const { return line_[pos_]; }

    // After a value: blanks, then at most one comma and the blanks after it. A
    // slash is left for the caller to see. False when the value runs straight
    // into something that is not a separator.
    bool skipSeparator() {
        const std::size_t start = pos_;
        skipBlanks();
        if (atEnd() || peek() == '/') return true;
        if (peek() == ',') {
            ++pos_;
            skipBlanks();
            return true;
        }
        return pos_ > start;
    }

    // A comma standing where a value should start: the value is empty.
    bool takeEmptyValue() {
        if (atEnd() || peek() != ',') return false;
        ++pos_;
        skipBlanks();
        return true;
    }

    // Digits followed by an asterisk: a repeat count.
    bool atRepeatCount() const {
        std::size_t i = pos_;
        while (i < line_.size() && IsDigit(line_[i])) ++i;
        return i > pos_ && i < line_.size() && line_[i] == '*';
    }

    // A text in quotes or apostrophes; false when the line ends inside it.
    bool takeQuoted(std::string& text) {
        const char quote = line_[pos_++];
        while (pos_ < line_.size()) {
            // The run up to the next quote is taken whole.
            const std::size_t close = std::min(line_.find(quote, pos_), line_.size());
            text.append(line_.substr(pos_, close - pos_));
            pos_ = close;
            if (pos_ == line_.size()) break;
            ++pos_;
            if (pos_ < line_.size() && line_[pos_] == quote) {
                text.push_back(quote);
                ++pos_;
            } else {
                return true;
            }
        }
        return false;
    }

    void takeUnquoted(std::string& text) {
        std::size_t end = pos_;
        while (end < line_.size() && !detail::OneOf(line_[end], kFreeFormTerminators)) ++end;
        text.assign(line_.substr(pos_, end - pos_));
        pos_ = end;
    }

private:
    void skipBlanks() {
        while (pos_ < line_.size() && line_[pos_] == ' ') ++pos_;
    }

    std::string_view line_;
    std::size_t pos_ = 0;
};

}  // namespace

bool ReadListValues(std::string_view line, std::span<ListValue> values) {
    // Emptied in place, so that a reader calling this line after line keeps the
    // texts' memory instead of taking it anew for every line.
    for (ListValue& value : values) {
        value.given = false;
        value.quoted = false;
        value.text.clear();
    }
    ListCursor cursor(line);
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (cursor.atEnd()) return false;
        if (cursor.peek() == '/') return true;
        if (cursor.takeEmptyValue()) continue;
        if (cursor.atRepeatCount()) return false;
        ListValue& value = values[i];
        value.quoted = cursor.peek() == '"' || cursor.peek() == '\'';
        if (value.quoted) {
            if (!cursor.takeQuoted(value.text)) return false;
        } else {
            cursor.takeUnquoted(value.text);
        }
        value.given = true;
        // Whatever follows the last value is not looked at.
        if (i + 1 < values.size() && !cursor.skipSeparator()) return false;
    }
    return true;
}

std::optional<float> ToSingle(long double value) {
    if (!(std::fabs(value) <= static_cast<long double>(std::numeric_limits<float>::max()))) return std::nullopt;
    return static_cast<float>(value);
}

}  // namespace wms
